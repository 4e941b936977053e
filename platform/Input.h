#pragma once
// Keys, buttons, axes, pointer and touches as one device-independent state. Backends (the
// scripted feed below, timed scripts, a window backend) push events; beginFrame applies them, so
// every edge ("went down / went up this frame") holds for the whole frame: physics steps, frame
// updates and after-frame updates all see the same values. The state stays readable after the
// frame until the next beginFrame.
//
// Built-in axes (keyboard axes move to their target at 3/s, fall back to 0 at 3/s, snap to 0
// when the target reverses):
//   "Horizontal"  D / right arrow (+), A / left arrow (-)
//   "Vertical"    W / up arrow (+),    S / down arrow (-)
//   "Right"       D (+), A (-)             strafe
//   "Up"          R (+), F (-)             rise / sink
//   "Forward"     W (+), S (-)             thrust
//   "Roll"        E (+), Q (-)
//   "Look Up"     up arrow (+), down arrow (-)
//   "Look Right"  right arrow (+), left arrow (-)
//   "Mouse X", "Mouse Y"   raw pixel deltas of the frame, y up (no smoothing)
//   "Mouse ScrollWheel"    wheel steps of the frame
// A controller's analog value for an axis (setControllerAxis) is used when it is larger in
// magnitude than the keyboard value.
//
// Built-in buttons:
//   "Jump" Space; "Fire1" left ctrl / mouse 0; "Fire2" left alt / mouse 1;
//   "Fire3" right ctrl / mouse 2; "Submit" return / keypad enter / controller 0;
//   "Cancel" escape / controller 1.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace pf {
class World;
class Input;

enum class Key : uint16_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Space, Escape, Return, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown, CapsLock,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide, KeypadPeriod, KeypadEnter,
    Comma, Period, Slash, Backslash, Semicolon, Quote, LeftBracket, RightBracket, Minus, Equals,
    BackQuote,
    // Mouse and controller buttons share the key state so edges and scripts treat them alike.
    Mouse0, Mouse1, Mouse2, Mouse3, Mouse4,
    JoystickButton0, JoystickButton1, JoystickButton2, JoystickButton3, JoystickButton4,
    JoystickButton5, JoystickButton6, JoystickButton7, JoystickButton8, JoystickButton9,
    JoystickButton10, JoystickButton11, JoystickButton12, JoystickButton13, JoystickButton14,
    JoystickButton15, JoystickButton16, JoystickButton17, JoystickButton18, JoystickButton19,
    Count
};

constexpr int kKeyCount = int(Key::Count);
constexpr int kMouseButtons = 5;
constexpr int kControllerButtons = 20;

// Lower-case names: "a", "0", "up", "left shift", "left ctrl", "space", "escape", "return",
// "backspace", "tab", "f1", "[0]", "[+]", "[-]", "enter" (keypad), "mouse 0",
// "joystick button 0". keyFromName is case-insensitive and also takes a few aliases
// ("left control", "esc", "up arrow", "keypad +", ...); Key::None for an unknown name.
std::string_view keyName(Key k);
Key keyFromName(std::string_view name);
inline Key mouseKey(int button) { return Key(int(Key::Mouse0) + button); }
inline Key controllerKey(int button) { return Key(int(Key::JoystickButton0) + button); }

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0, 0};       // pixels, origin bottom-left
    Vec2 deltaPosition{0, 0};  // movement since the last frame
    float deltaTime = 0;       // seconds since the touch last changed
};

// The on-screen keyboard of touch devices; on desktop nothing types into it unless a backend
// (or a test) does.
struct ScreenKeyboard {
    std::string text;
    bool active = true;  // shown
    bool done = false;   // the user confirmed
    bool canceled = false;
    void hide() { active = false; }
};
using ScreenKeyboardHandle = std::shared_ptr<ScreenKeyboard>;

// A source of input events, polled at the start of every frame before events are applied.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    virtual void attached(Input&) {}
    virtual void poll(Input& in) = 0;
};

enum class AxisSource { Keys, MouseX, MouseY, ScrollWheel };

struct AxisBinding {
    AxisSource source = AxisSource::Keys;
    Key positive = Key::None, negative = Key::None;
    Key altPositive = Key::None, altNegative = Key::None;
    float gravity = 3;      // per second back to 0
    float sensitivity = 3;  // per second towards the target
    bool snap = true;       // reversing jumps to 0 first
};

class Input {
public:
    explicit Input(World& w);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    void beginFrame(double dt);
    void endFrame();

    // ---- keys ----
    bool getKey(Key k) const;
    bool getKeyDown(Key k) const;
    bool getKeyUp(Key k) const;
    // By name ("w", "left shift", "mouse 0"); an unknown name logs once and reads false.
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    // Any key, mouse button or controller button went down this frame.
    bool anyKeyDown() const;
    bool anyKey() const;

    // ---- named buttons ----
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    bool hasButton(std::string_view name) const;
    void defineButton(std::string name, std::vector<Key> keys);

    // ---- mouse ----
    bool getMouseButton(int b) const;
    bool getMouseButtonDown(int b) const;
    bool getMouseButtonUp(int b) const;
    Vec3 mousePosition() const { return {pointer_.x, pointer_.y, 0}; }  // pixels, bottom-left
    Vec2 mouseDelta() const { return mouseDelta_; }                      // pixels, y up
    Vec2 mouseScrollDelta() const { return {0, scroll_}; }               // wheel steps
    bool mousePresent() const { return mousePresent_; }
    void setMousePresent(bool on) { mousePresent_ = on; }

    // ---- controller ----
    bool getControllerButton(int b) const;
    bool getControllerButtonDown(int b) const;
    bool getControllerButtonUp(int b) const;
    bool anyControllerButtonDown() const;

    // ---- axes ----
    float getAxis(std::string_view name) const;     // smoothed, -1..1 for keyboard axes
    float getAxisRaw(std::string_view name) const;  // -1, 0 or 1 for keyboard axes
    bool hasAxis(std::string_view name) const;
    void defineAxis(std::string name, AxisBinding binding);
    void resetAxes();  // all smoothed values to 0

    // ---- touches ----
    int touchCount() const { return int(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(size_t(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* findTouch(int fingerId) const;
    bool touchSupported() const { return touchSupported_; }
    void setTouchSupported(bool on) { touchSupported_ = on; }

    // ---- text ----
    // Characters typed this frame; '\b' backspace, '\n' line feed, '\r' return.
    const std::string& inputString() const { return inputString_; }
    ScreenKeyboardHandle openKeyboard(std::string text);
    void hideKeyboard();
    bool keyboardVisible() const { return keyboard_ && keyboard_->active; }
    const ScreenKeyboardHandle& keyboard() const { return keyboard_; }

    // ---- screen and cursor ----
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void setScreenSize(int w, int h);
    bool cursorLocked() const { return cursorLocked_; }
    void setCursorLocked(bool on) { cursorLocked_ = on; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool on) { cursorVisible_ = on; }

    // ---- feeding (backends, scripts and tests); applied at the next beginFrame ----
    // Events apply in order. An event that would change something that already changed this
    // frame (a key released in the frame it went down, a touch ending as it begins) waits for
    // the next frame together with everything queued after it, so no edge is ever lost.
    void press(Key k);
    void release(Key k);
    void tap(Key k);  // press, then release in the following frame
    void pressMouse(int b) { press(mouseKey(b)); }
    void releaseMouse(int b) { release(mouseKey(b)); }
    void pressController(int b) { press(controllerKey(b)); }
    void releaseController(int b) { release(controllerKey(b)); }
    void setMouseDelta(float dx, float dy);  // the next frame's delta, replacing any pending
    void moveMouse(float dx, float dy);      // adds to the delta and moves the pointer
    void setPointer(float x, float y);
    void scroll(float steps);
    void typeText(std::string_view chars);
    void addTouch(int fingerId, Vec2 position);
    void moveTouch(int fingerId, Vec2 position);
    void endTouch(int fingerId);
    void cancelTouch(int fingerId);
    // An analog controller value for an axis (sticks, triggers); held until changed.
    void setControllerAxis(std::string_view axis, float value);
    // The analog controller value of every axis that has one set (non-zero), by axis name.
    std::vector<std::pair<std::string, float>> controllerAxes() const;
    // Drives the open on-screen keyboard.
    void keyboardSetText(std::string text);
    void keyboardDone(bool canceled = false);
    // Drops queued events and releases everything held (keys up in the next frame).
    void releaseAll();

    // ---- devices ----
    InputDevice& addDevice(std::unique_ptr<InputDevice> d);
    void removeDevice(const InputDevice* d);
    // Unscaled seconds since the world started, as of this frame (the clock scripts run on).
    double now() const;
    World& world() { return world_; }

private:
    enum class Ev {
        KeyDown, KeyUp, MouseDeltaSet, MouseMove, Pointer, Scroll, Text, TouchBegin, TouchMove,
        TouchEnd, TouchCancel, ControllerAxis, KbText, KbDone
    };
    struct Event {
        Ev type;
        Key key = Key::None;
        int finger = 0;
        Vec2 v{0, 0};
        bool flag = false;
        std::string text;
    };
    struct AxisState {
        AxisBinding binding;
        float value = 0;
        float controller = 0;
    };
    static Event make(Ev t, Key k = Key::None, int finger = 0, Vec2 v = {0, 0});
    // Applies one event unless it conflicts with a change already made this frame.
    bool apply(const Event& e);
    void updateAxes(float dt);
    const AxisState* axis(std::string_view name) const;
    void warnOnce(std::string_view what, std::string_view name) const;
    // Whether any key of a button is held this frame and was the frame before; false (and a
    // warning) for an unknown button.
    bool buttonHeld(std::string_view name, bool& now, bool& before) const;
    void defineDefaults();

    World& world_;
    std::array<bool, kKeyCount> held_{}, prev_{}, changed_{};
    std::map<std::string, std::vector<Key>, std::less<>> buttons_;
    std::map<std::string, AxisState, std::less<>> axes_;
    std::deque<Event> queue_;
    std::vector<std::unique_ptr<InputDevice>> devices_;
    std::vector<Touch> touches_;
    std::set<int> touchChanged_;
    std::map<int, double> touchStamp_;  // finger -> time of its last change
    std::vector<const InputDevice*> removeLater_;
    bool polling_ = false;
    Vec2 pointer_{0, 0};
    Vec2 mouseDelta_{0, 0};
    float scroll_ = 0;
    std::string inputString_;
    ScreenKeyboardHandle keyboard_;
    int screenW_ = 1280, screenH_ = 720;
    bool cursorLocked_ = false, cursorVisible_ = true;
    bool touchSupported_ = false, mousePresent_ = true;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace pf
