/*
 * Plays the click through a source on the main camera's object, so the sound does not hang on the
 * clicked object.
 */
#include "ui/SGClickSound.h"

#include "platform/Audio.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace ui {

void SGClickSound::OnClick() {
    pf::Camera* cam = pf::Camera::main(world());
    // Tested before any component is added, so a click without a clip leaves the camera untouched.
    if (!clip || !cam) return;
    pf::GameObject& o = cam->gameObject();
    if (!o.getComponent<pf::AudioListener>()) o.addComponent<pf::AudioListener>();
    pf::AudioSource* source = o.getComponent<pf::AudioSource>();
    if (!source) {
        source = o.addComponent<pf::AudioSource>();
        // Set just on a source created here; one already on the camera keeps its settings.
        source->playOnAwake = false;
    }
    source->playOneShot(clip, volume);
}

void SGClickSound::describe(pf::ClassBuilder<SGClickSound>& c) {
    c.field("clip", &SGClickSound::clip);
    c.field("volume", &SGClickSound::volume);
    c.message("OnClick", &SGClickSound::OnClick);
}

}  // namespace ui
