#pragma once
// Which input source the player is using (mouse and keyboard, a game controller or a touch
// screen), and whether an interface mode is on in which flight input is ignored. Kept per
// world on a hidden object "_ControlScheme", made on first use and kept across loads.
//
//   if (space::ControlScheme::current(world()) == space::ControlScheme::InputSource::Touchpad) ...
//
// A touch device (touches and no mouse when the scheme is made) stays on the touch source;
// otherwise a controller button switches to the controller and any other key or mouse button
// to mouse and keyboard.
#include <array>

#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace pf {
class World;
}

namespace space {

class ControlScheme : public pf::Component {
public:
    enum class InputSource { MouseKeyboard = 0, Controller = 1, Touchpad = 2 };
    // Controller buttons 0..5 switch the source to the controller.
    static constexpr int kSourceButtons = 6;

    // The source in use, making the hidden instance first.
    static InputSource current(pf::World& w);
    // Chooses the source (a setting or a key of the level); the rules above apply from then on.
    static void setCurrent(pf::World& w, InputSource s);
    static bool uiMode(pf::World& w);
    static void setUIMode(pf::World& w, bool on);
    // The world's live instance, or null.
    static ControlScheme* mInstance(pf::World& w);

    void awake() override;
    void update() override;
};

}  // namespace space

template <>
inline constexpr std::array pf::enumNames<space::ControlScheme::InputSource> = {"MouseKeyboard", "Controller", "Touchpad"};
