/*
 * Tracks the input source and the interface mode in one State per world, while a hidden component
 * watches the input. The static calls read and write that State directly; awake makes the first
 * choice from the hardware, and update then follows whichever device was last pressed.
 */
#include "space/ControlScheme.h"

#include "platform/Input.h"
#include "platform/World.h"
#include "space/core/HiddenHost.h"

namespace space {

namespace {
constexpr const char* kHostName = "_ControlScheme";

struct State {
    ControlScheme::InputSource input = ControlScheme::InputSource::Controller;
    bool uiMode = false;
};
}  // namespace

ControlScheme* ControlScheme::mInstance(pf::World& w) {
    return detail::findHiddenHost<ControlScheme>(w, kHostName, [](ControlScheme&) { return true; });
}

ControlScheme::InputSource ControlScheme::current(pf::World& w) {
    if (!mInstance(w)) detail::makeHiddenHost<ControlScheme>(w, kHostName);
    return w.shared<State>().input;
}

// The host is made before the source is written, because its awake may choose Touchpad and would
// otherwise overwrite the caller's choice.
void ControlScheme::setCurrent(pf::World& w, InputSource s) {
    if (!mInstance(w)) detail::makeHiddenHost<ControlScheme>(w, kHostName);
    w.shared<State>().input = s;
}

bool ControlScheme::uiMode(pf::World& w) { return w.shared<State>().uiMode; }
void ControlScheme::setUIMode(pf::World& w, bool on) { w.shared<State>().uiMode = on; }

void ControlScheme::awake() {
    const pf::Input& in = world().input();
    if (in.touchSupported() && !in.mousePresent()) world().shared<State>().input = InputSource::Touchpad;
}

void ControlScheme::update() {
    State& s = world().shared<State>();
    // Touchpad is left only through setCurrent; key and button presses are ignored until then.
    if (s.input == InputSource::Touchpad) return;
    const pf::Input& in = world().input();
    bool controller = false;
    for (int b = 0; b < kSourceButtons; ++b) controller = controller || in.getControllerButtonDown(b);
    // The controller wins when both kinds of press arrive in the same frame.
    if (controller) s.input = InputSource::Controller;
    else if (in.anyKeyDown()) s.input = InputSource::MouseKeyboard;
}

}  // namespace space
