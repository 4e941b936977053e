/*
 * Keeps the menu's visibility and the time scale in step with isPaused by applying both every
 * frame. The key, the pause button and Resume only change the flag, and the next apply() carries
 * it out.
 */
#include "flow/pause.h"

#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace flow {

bool pause::apply() {
    pf::GameObject* menu = pausecanvas.get();
    // Without a menu the time scale is left alone and both toggles are refused, so the game cannot
    // be paused with no menu to resume from.
    if (!missing_.check(*this, "pausecanvas", menu != nullptr)) return false;
    menu->setActive(isPaused);
    world().setTimeScale(isPaused ? kPausedTimeScale : kNormalTimeScale);
    return true;
}

void pause::update() {
    if (!apply()) return;
    // Read after apply(), so a press takes effect on the next update.
    if (world().input().getKeyDown(pf::Key::Escape)) isPaused = !isPaused;
}

void pause::pasue() {
    // Called for its check; it applies the state from before the flip.
    if (!apply()) return;
    isPaused = !isPaused;
}

void pause::Resume() { isPaused = false; }

void pause::LevelSelect() { loadScene(*this, missing_, levelSelect, "levelSelect"); }

void pause::Quit() { loadScene(*this, missing_, mainMenu, "mainMenu"); }

void pause::Mute() {
    // The flag flips on each call, so calls alternate between pausing and resuming the audio.
    if (CanMute) {
        pf::Audio::setPaused(true);
        CanMute = false;
    } else {
        pf::Audio::setPaused(false);
        CanMute = true;
    }
}

void pause::VolumeControl(float volume) { pf::Audio::setVolume(volume); }

void pause::describe(pf::ClassBuilder<pause>& c) {
    c.field("levelSelect", &pause::levelSelect);
    c.field("mainMenu", &pause::mainMenu);
    c.field("isPaused", &pause::isPaused);
    c.field("CanMute", &pause::CanMute);
    c.field("pausecanvas", &pause::pausecanvas);
    c.message("Resume", &pause::Resume);
    c.message("LevelSelect", &pause::LevelSelect);
    c.message("Quit", &pause::Quit);
    c.message("pasue", &pause::pasue);
    c.message("Mute", &pause::Mute);
    c.message("VolumeControl", &pause::VolumeControl);
}

}  // namespace flow
