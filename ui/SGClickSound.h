#pragma once
// Plays a clip when its object is clicked, on the main camera (which gets a listener and a
// sound source when it lacks them); nothing without a clip or a main camera.
#include <memory>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
struct AudioClip;
}  // namespace pf

namespace ui {

class SGClickSound : public pf::Component {
public:
    std::shared_ptr<const pf::AudioClip> clip;
    float volume = 1;

    void OnClick();
    static void describe(pf::ClassBuilder<SGClickSound>& c);
};

}  // namespace ui
