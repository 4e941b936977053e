/*
 * Feeds SDL's events into the platform's Input. create starts the SDL subsystems, attached passes
 * on the screen size and touch support, and each poll first applies the cursor state Input asks
 * for and then drains the event queue. Positions leave here in drawable pixels with y growing
 * upwards, while SDL gives window points or fractions with y growing downwards. The object
 * remembers what it changed in SDL, such as the cursor, the mouse lock and open controllers, so
 * that the destructor can undo it.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/sdl/SdlWindow.h"

namespace pf::sdl {

namespace {

// Sticks rest a little off centre; below this they read as 0 and the rest is rescaled to 0..1.
constexpr float kStickDeadZone = 0.2f;

// The clamp matters for -32768, which would come out just below -1. The rescaling avoids a jump at
// the edge of the dead zone: a raw value near 19660 is about 0.6, and (0.6 - 0.2) / 0.8 gives
// about 0.5. copysign puts the side back after the work on the magnitude.
float stickValue(Sint16 raw) {
    float v = std::clamp(float(raw) / 32767.f, -1.f, 1.f);
    float a = std::fabs(v);
    if (a < kStickDeadZone) return 0;
    return std::copysign((a - kStickDeadZone) / (1 - kStickDeadZone), v);
}

// SDL counts the middle button before the right one; here right is 1 and middle is 2. The caller
// drops -1.
int mouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

}  // namespace

// Scancodes name a key's place on the keyboard, not the letter the user's layout prints there. The
// range lines add an offset, so Key must keep its letters, digits, function keys and keypad digits
// in unbroken runs: the scancode for C is two past A and becomes Key::A + 2.
Key keyFromScancode(int scancode) {
    const int sc = scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(int(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
    // Keypad 0 follows 9 in SDL, as on the digit row, so both zeros have cases of their own below.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return Key(int(Key::Keypad1) + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_KP_0: return Key::Keypad0;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_CAPSLOCK: return Key::CapsLock;
        case SDL_SCANCODE_KP_PLUS: return Key::KeypadPlus;
        case SDL_SCANCODE_KP_MINUS: return Key::KeypadMinus;
        case SDL_SCANCODE_KP_MULTIPLY: return Key::KeypadMultiply;
        case SDL_SCANCODE_KP_DIVIDE: return Key::KeypadDivide;
        case SDL_SCANCODE_KP_PERIOD: return Key::KeypadPeriod;
        case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_GRAVE: return Key::BackQuote;
        default: return Key::None;
    }
}

// These numbers are the platform's own and differ from SDL's order: SDL's left shoulder is 9 and
// becomes 4. Changing one moves whatever is bound to it. Unknown buttons give -1, which poll
// skips.
int controllerButtonIndex(int b) {
    switch (b) {
        // Face buttons and shoulders first: 0 confirms, 1 cancels.
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        case SDL_CONTROLLER_BUTTON_GUIDE: return 10;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 11;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 12;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 13;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 14;
        case SDL_CONTROLLER_BUTTON_MISC1: return 15;
        case SDL_CONTROLLER_BUTTON_PADDLE1: return 16;
        case SDL_CONTROLLER_BUTTON_PADDLE2: return 17;
        case SDL_CONTROLLER_BUTTON_PADDLE3: return 18;
        case SDL_CONTROLLER_BUTTON_PADDLE4: return 19;
        default: return -1;
    }
}

// Without events there is nothing to read, so that failure gives null. Missing controller support
// is only logged, and keyboard, mouse and touch go on working. window may be null; sizes then come
// from Input.
std::unique_ptr<SdlInput> SdlInput::create(SdlWindow* window) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        log::error(std::string("input: SDL events unavailable (") + SDL_GetError() + "); no window input");
        return nullptr;
    }
    std::unique_ptr<SdlInput> d(new SdlInput());
    d->window_ = window;
    // Remembered because SDL counts subsystem starts, and only a successful one may be matched by
    // a quit in the destructor.
    d->controllerInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!d->controllerInit_)
        log::info(std::string("input: no game controllers (") + SDL_GetError() + ")");
    return d;
}

SdlInput::~SdlInput() {
    // Controllers must be closed while their subsystem is still running, so this comes before the
    // quits.
    for (auto& [id, gc] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(gc));
    // relative_ tells what SDL granted, not what was asked for, so a lock that failed is not
    // undone.
    if (relative_) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (!visibleApplied_) SDL_ShowCursor(SDL_ENABLE);
    if (controllerInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Gives the screen in pixels and the pixels per window point. A drawable 2880 wide in a window
// 1440 wide has a scale of 2. With no window, or a drawable of zero size, it falls back to the
// size Input already has and a scale of 1.
SdlInput::Size SdlInput::size(const Input& in) const {
    Size s{in.screenWidth(), in.screenHeight(), 1};
    if (!window_) return s;
    WindowSize px = window_->drawableSize(), pt = window_->windowSize();
    if (px.width > 0 && px.height > 0) {
        s.w = px.width;
        s.h = px.height;
        if (pt.width > 0) s.scale = float(px.width) / float(pt.width);
    }
    return s;
}

// Sets the size up front, since poll only hears of it when it changes. A touch device not listed
// yet is noticed by poll at its first finger event.
void SdlInput::attached(Input& in) {
    if (window_) {
        Size s = size(in);
        in.setScreenSize(s.w, s.h);
    }
    if (SDL_GetNumTouchDevices() > 0) in.setTouchSupported(true);
}

void SdlInput::syncCursor(Input& in) {
    bool lock = in.cursorLocked();
    // lockApplied_ holds the last request, even one that failed, so SDL is not asked again on
    // every poll. A new attempt needs the request to change first.
    if (lock != lockApplied_) {
        lockApplied_ = lock;
        if (SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE) == 0) {
            relative_ = lock;
        } else {
            // With relative_ false, poll goes on setting the pointer from the mouse position.
            // lockFailed_ limits the warning to one for the life of this object.
            relative_ = false;
            if (!lockFailed_)
                log::warning(std::string("input: cannot lock the mouse (") + SDL_GetError() +
                             "); deltas still come from motion");
            lockFailed_ = true;
        }
    }
    bool visible = in.cursorVisible();
    if (visible != visibleApplied_) {
        visibleApplied_ = visible;
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

// Maps a finger to a small touch id. With create the finger must be new, otherwise it must be
// known; the wrong case gives -1. The key holds the device as well, because a finger id alone need
// not be unique across devices.
int SdlInput::fingerIndex(int64_t touchId, int64_t fingerId, bool create) {
    auto key = std::make_pair(touchId, fingerId);
    auto it = fingers_.find(key);
    if (it != fingers_.end()) return create ? -1 : it->second;
    if (!create) return -1;
    // The lowest id not in use, so ids stay small and are reused as fingers lift.
    int id = 0;
    for (bool taken = true; taken; ++id)
        taken = std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; });
    // The loop steps once more after finding a free id, and this takes that step back. With 0 and
    // 2 in use, 1 is found free, id ends at 2 and returns to 1.
    --id;
    fingers_.emplace(key, id);
    return id;
}

void SdlInput::poll(Input& in) {
    // Comes before the events because the mouse cases below depend on relative_.
    syncCursor(in);
    Size sz = size(in);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                SDL_Scancode sc = e.key.keysym.scancode;
                // Held keys repeat their key-down event; only the first one counts as a press.
                if (!e.key.repeat) {
                    Key k = keyFromScancode(int(sc));
                    if (k != Key::None) down ? in.press(k) : in.release(k);
                }
                // Text fields take these as characters, repeats included.
                if (down && sc == SDL_SCANCODE_BACKSPACE) in.typeText("\b");
                if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) in.typeText("\r");
                break;
            }
            // These are the characters the layout produced, in UTF-8, separate from the key events
            // above.
            case SDL_TEXTINPUT: in.typeText(e.text.text); break;

            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the touch itself arrives too
                in.moveMouse(float(e.motion.xrel) * sz.scale, -float(e.motion.yrel) * sz.scale);
                // While the mouse is locked its position says nothing useful, so only the movement
                // is passed on. In a drawable 1600 high with scale 2, an SDL y of 100 becomes 1600
                // - 200 = 1400.
                if (!relative_) in.setPointer(float(e.motion.x) * sz.scale, float(sz.h) - float(e.motion.y) * sz.scale);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int b = mouseButtonIndex(e.button.button);
                if (b < 0) break;
                // The pointer moves before the button changes, so a press is registered where the
                // click happened.
                if (!relative_) in.setPointer(float(e.button.x) * sz.scale, float(sz.h) - float(e.button.y) * sz.scale);
                e.type == SDL_MOUSEBUTTONDOWN ? in.pressMouse(b) : in.releaseMouse(b);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // preciseY carries fractions of a step from fine wheels and touchpads; when it is
                // 0 the whole steps are used.
                float steps = e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y);
                // SDL marks a wheel whose direction the system has reversed. Negating it makes the
                // same turn give the same sign on either setting.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                if (steps != 0) in.scroll(steps);
                break;
            }

            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // made up from the mouse
                in.setTouchSupported(true);
                // Finger positions are fractions of the window, so no scale is needed: y 0.25 in a
                // drawable 800 high becomes 600.
                Vec2 p{e.tfinger.x * float(sz.w), (1 - e.tfinger.y) * float(sz.h)};
                int id = fingerIndex(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;  // a finger we never saw go down, or one going down twice
                if (e.type == SDL_FINGERDOWN) {
                    in.addTouch(id, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    in.moveTouch(id, p);
                } else {
                    in.endTouch(id);
                    // Frees the id for the next finger, and further motion from this one is
                    // ignored until it goes down again.
                    fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
                }
                break;
            }

            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                int b = controllerButtonIndex(e.cbutton.button);
                if (b < 0) break;
                e.type == SDL_CONTROLLERBUTTONDOWN ? in.pressController(b) : in.releaseController(b);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                Sint16 v = e.caxis.value;
                switch (e.caxis.axis) {
                    case SDL_CONTROLLER_AXIS_LEFTX: in.setControllerAxis("Horizontal", stickValue(v)); break;
                    // SDL's stick y grows downwards; ours grows up.
                    case SDL_CONTROLLER_AXIS_LEFTY: in.setControllerAxis("Vertical", -stickValue(v)); break;
                    case SDL_CONTROLLER_AXIS_RIGHTX: in.setControllerAxis("Look Right", stickValue(v)); break;
                    case SDL_CONTROLLER_AXIS_RIGHTY: in.setControllerAxis("Look Up", -stickValue(v)); break;
                    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                        // Triggers rest at 0 and go one way only, so they get neither the dead
                        // zone nor a sign.
                        in.setControllerAxis("Left Trigger", std::clamp(float(v) / 32767.f, 0.f, 1.f));
                        break;
                    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                        in.setControllerAxis("Right Trigger", std::clamp(float(v) / 32767.f, 0.f, 1.f));
                        break;
                    default: break;
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED: {
                if (!controllerInit_) break;
                // On arrival which is a device index, while on removal it is an instance id. The
                // map is therefore keyed by the instance id asked for below.
                SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
                if (!gc) {
                    log::warning(std::string("input: cannot open controller ") + std::to_string(e.cdevice.which) +
                                 " (" + SDL_GetError() + ")");
                    break;
                }
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
                // Opening a controller twice gives the same one with its count raised, so closing
                // here only returns the extra reference.
                if (!controllers_.emplace(id, gc).second) SDL_GameControllerClose(gc);  // already open
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto it = controllers_.find(e.cdevice.which);
                if (it != controllers_.end()) {
                    SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                    controllers_.erase(it);
                }
                // Whatever it held would otherwise stay held.
                for (int b = 0; b < kControllerButtons; ++b)
                    if (in.getControllerButton(b)) in.releaseController(b);
                // An axis keeps its last value until the next motion event, and an unplugged stick
                // sends none.
                for (const char* a : {"Horizontal", "Vertical", "Look Right", "Look Up", "Left Trigger", "Right Trigger"})
                    in.setControllerAxis(a, 0);
                break;
            }

            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int w = e.window.data1, h = e.window.data2;
                    if (window_) {
                        // The event gives window points, so the pixel size is asked of the window
                        // when there is one.
                        WindowSize px = window_->drawableSize();
                        w = px.width;
                        h = px.height;
                    }
                    // A size with a zero side is ignored and the last usable one stays.
                    if (w > 0 && h > 0) {
                        in.setScreenSize(w, h);
                        // Later events in this same loop are converted with sz, so it must follow
                        // the new size at once.
                        sz = size(in);
                    }
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Key-ups while away never reach us.
                    in.releaseAll();
                }
                break;

            case SDL_QUIT:
                if (!quit_) log::info("input: quit requested by the window system");
                quit_ = true;
                // Repeated for each request, while the log line above appears once. The loop still
                // drains the events left in the queue.
                in.world().quit();
                break;
            default: break;
        }
    }
}

}  // namespace pf::sdl
