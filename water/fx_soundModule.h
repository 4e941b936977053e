#pragma once
// Holder of the water sounds (on the object "_sound_effects"): the size of the module's splash
// sound pool, the two ambient clips and the splash clips.
#include <vector>

#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace water {

class fx_soundModule : public pf::Component {
public:
    int maxSounds = 10;
    pf::AudioClipPtr abovewaterSound;
    pf::AudioClipPtr underwaterSound;
    std::vector<pf::AudioClipPtr> defaultSplashSound;

    static void describe(pf::ClassBuilder<fx_soundModule>& c);
};

}  // namespace water
