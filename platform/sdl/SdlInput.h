#pragma once
// SDL's events as an input device: every poll drains SDL's queue into the Input feeding calls,
// so window input gets the same frame-latched edges as scripted input.
//   keys       by scancode (layout-independent position: WASD stays WASD on any layout)
//   mouse      buttons 0..4; motion as pixel deltas, y up; the pointer in pixels, bottom-left;
//              relative mode while Input's cursor is locked; wheel steps
//   touch      fingers as touches in pixels, origin bottom-left, with small reusable ids
//   controller buttons (A B X Y, shoulders = 0..5, back, start, sticks, guide, d-pad, ...);
//              sticks to "Horizontal"/"Vertical" and "Look Right"/"Look Up" (up is +),
//              triggers to "Left Trigger"/"Right Trigger" (0..1)
//   text       typed characters; backspace as '\b', return as '\r'
//   window     size changes to Input's screen size; losing focus releases everything held
//   quit       (window closed, Ctrl-C) sets quitRequested() and calls World::quit()
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/Input.h"

namespace pf::sdl {

class SdlWindow;

// The key a scancode stands for; Key::None for one the game has no name for.
Key keyFromScancode(int scancode);
// The controller button index (0..19) for an SDL game-controller button; -1 when unmapped.
int controllerButtonIndex(int sdlButton);

class SdlInput : public InputDevice {
public:
    // With a window its pixel size scales pointer and touches; without one (tests, a headless
    // run that still wants devices) Input's screen size does. Null (logged) when SDL's event
    // subsystem cannot start. The window must outlive the device.
    static std::unique_ptr<SdlInput> create(SdlWindow* window = nullptr);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void attached(Input& in) override;
    void poll(Input& in) override;

    bool quitRequested() const { return quit_; }
    bool relativeMouse() const { return relative_; }
    int controllersOpen() const { return int(controllers_.size()); }

private:
    SdlInput() = default;
    struct Size {
        int w = 0, h = 0;     // pixels
        float scale = 1;      // pixels per window unit
    };
    Size size(const Input& in) const;
    void syncCursor(Input& in);
    int fingerIndex(int64_t touchId, int64_t fingerId, bool create);

    SdlWindow* window_ = nullptr;
    bool controllerInit_ = false;
    bool quit_ = false;
    bool relative_ = false;
    bool lockApplied_ = false;   // the lock state last asked of SDL
    bool visibleApplied_ = true;
    bool lockFailed_ = false;    // logged once
    std::map<int32_t, void*> controllers_;  // instance id -> SDL_GameController*
    std::map<std::pair<int64_t, int64_t>, int> fingers_;  // (device, finger) -> touch id
};

}  // namespace pf::sdl
