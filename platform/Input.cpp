/*
 * Turns queued input events into a state that holds still for a frame. The feeding calls, from a
 * device's poll or elsewhere, mostly just append events; beginFrame polls the devices, keeps the
 * old key state as prev_, applies events in order until one has to wait, and then moves the key
 * axes. Queries read the result, with key and button edges found by comparing held_ with prev_. A
 * key changes at most once per frame and a touch takes at most one new phase, so quick input is
 * spread over several frames instead of being lost.
 */
#include "platform/Input.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

namespace {

const std::array<std::string_view, kKeyCount>& nameTable() {
    static const std::array<std::string_view, kKeyCount> table = [] {
        // The array starts out with empty views, so a key that gets no name below has an empty
        // one.
        std::array<std::string_view, kKeyCount> t{};
        static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                        "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                        "s", "t", "u", "v", "w", "x", "y", "z"};
        static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static const char* keypad[] = {"[0]", "[1]", "[2]", "[3]", "[4]",
                                       "[5]", "[6]", "[7]", "[8]", "[9]"};
        static const char* fkeys[] = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                      "f7", "f8", "f9", "f10", "f11", "f12"};
        static const char* mouse[] = {"mouse 0", "mouse 1", "mouse 2", "mouse 3", "mouse 4"};
        static const char* pads[] = {
            "joystick button 0",  "joystick button 1",  "joystick button 2",  "joystick button 3",
            "joystick button 4",  "joystick button 5",  "joystick button 6",  "joystick button 7",
            "joystick button 8",  "joystick button 9",  "joystick button 10", "joystick button 11",
            "joystick button 12", "joystick button 13", "joystick button 14", "joystick button 15",
            "joystick button 16", "joystick button 17", "joystick button 18", "joystick button 19"};
        t[size_t(Key::None)] = "none";
        // These loops rely on the enum numbering each run without gaps and in the order of the
        // arrays: i = 2 writes "c" at Key::A + 2.
        for (int i = 0; i < 26; ++i) t[size_t(Key::A) + size_t(i)] = letters[i];
        for (int i = 0; i < 10; ++i) t[size_t(Key::Alpha0) + size_t(i)] = digits[i];
        for (int i = 0; i < 10; ++i) t[size_t(Key::Keypad0) + size_t(i)] = keypad[i];
        for (int i = 0; i < 12; ++i) t[size_t(Key::F1) + size_t(i)] = fkeys[i];
        for (int i = 0; i < kMouseButtons; ++i) t[size_t(Key::Mouse0) + size_t(i)] = mouse[i];
        for (int i = 0; i < kControllerButtons; ++i)
            t[size_t(Key::JoystickButton0) + size_t(i)] = pads[i];
        auto set = [&](Key k, const char* n) { t[size_t(k)] = n; };
        set(Key::UpArrow, "up");
        set(Key::DownArrow, "down");
        set(Key::LeftArrow, "left");
        set(Key::RightArrow, "right");
        set(Key::LeftShift, "left shift");
        set(Key::RightShift, "right shift");
        set(Key::LeftControl, "left ctrl");
        set(Key::RightControl, "right ctrl");
        set(Key::LeftAlt, "left alt");
        set(Key::RightAlt, "right alt");
        set(Key::Space, "space");
        set(Key::Escape, "escape");
        set(Key::Return, "return");
        set(Key::Backspace, "backspace");
        set(Key::Tab, "tab");
        set(Key::Delete, "delete");
        set(Key::Insert, "insert");
        set(Key::Home, "home");
        set(Key::End, "end");
        set(Key::PageUp, "page up");
        set(Key::PageDown, "page down");
        set(Key::CapsLock, "caps lock");
        set(Key::KeypadPlus, "[+]");
        set(Key::KeypadMinus, "[-]");
        set(Key::KeypadMultiply, "[*]");
        set(Key::KeypadDivide, "[/]");
        set(Key::KeypadPeriod, "[.]");
        set(Key::KeypadEnter, "enter");
        set(Key::Comma, ",");
        set(Key::Period, ".");
        set(Key::Slash, "/");
        set(Key::Backslash, "\\");
        set(Key::Semicolon, ";");
        set(Key::Quote, "'");
        set(Key::LeftBracket, "[");
        set(Key::RightBracket, "]");
        set(Key::Minus, "-");
        set(Key::Equals, "=");
        set(Key::BackQuote, "`");
        return t;
    }();
    return table;
}

const std::unordered_map<std::string, Key>& nameLookup() {
    static const std::unordered_map<std::string, Key> map = [] {
        std::unordered_map<std::string, Key> m;
        const auto& t = nameTable();
        // Starting at 1 leaves Key::None out, so "none" is looked up in vain like an unknown name.
        for (int i = 1; i < kKeyCount; ++i) m.emplace(std::string(t[size_t(i)]), Key(i));
        const std::pair<const char*, Key> aliases[] = {
            {"left control", Key::LeftControl}, {"right control", Key::RightControl},
            {"esc", Key::Escape},               {"spacebar", Key::Space},
            {"up arrow", Key::UpArrow},         {"down arrow", Key::DownArrow},
            {"left arrow", Key::LeftArrow},     {"right arrow", Key::RightArrow},
            {"keypad +", Key::KeypadPlus},      {"keypad -", Key::KeypadMinus},
            {"keypad *", Key::KeypadMultiply},  {"keypad /", Key::KeypadDivide},
            {"keypad .", Key::KeypadPeriod},    {"keypad enter", Key::KeypadEnter},
            {"keypad 0", Key::Keypad0},         {"keypad 1", Key::Keypad1},
            {"keypad 2", Key::Keypad2},         {"keypad 3", Key::Keypad3},
            {"keypad 4", Key::Keypad4},         {"keypad 5", Key::Keypad5},
            {"keypad 6", Key::Keypad6},         {"keypad 7", Key::Keypad7},
            {"keypad 8", Key::Keypad8},         {"keypad 9", Key::Keypad9},
        };
        // emplace keeps an existing entry, so an alias cannot take over a name that the table
        // already gave to a key.
        for (auto& [n, k] : aliases) m.emplace(n, k);
        return m;
    }();
    return map;
}

// The check to make before indexing held_ or prev_ with a key from outside; it also turns down
// Key::None.
bool validKey(Key k) { return int(k) > 0 && int(k) < kKeyCount; }

}  // namespace

std::string_view keyName(Key k) {
    if (int(k) >= kKeyCount) return "none";
    return nameTable()[size_t(k)];
}

// Trims spaces and tabs at both ends and lowers ASCII letters, so " Left Shift " finds "left
// shift". Spaces inside the name must match exactly. Key::None means not found.
Key keyFromName(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && (name[b] == ' ' || name[b] == '\t')) ++b;
    while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t')) --e;
    std::string low(name.substr(b, e - b));
    for (char& c : low)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const auto& m = nameLookup();
    auto it = m.find(low);
    return it == m.end() ? Key::None : it->second;
}

// ---------------------------------------------------------------------------------------------

Input::Input(World& w) : world_(w) { defineDefaults(); }
Input::~Input() = default;

void Input::defineDefaults() {
    // The order is positive, negative, then the alternatives. An alternative left out is
    // Key::None, which never counts as held.
    auto keys = [](Key p, Key n, Key ap = Key::None, Key an = Key::None) {
        AxisBinding b;
        b.positive = p;
        b.negative = n;
        b.altPositive = ap;
        b.altNegative = an;
        return b;
    };
    defineAxis("Horizontal", keys(Key::D, Key::A, Key::RightArrow, Key::LeftArrow));
    defineAxis("Vertical", keys(Key::W, Key::S, Key::UpArrow, Key::DownArrow));
    defineAxis("Right", keys(Key::D, Key::A));
    defineAxis("Up", keys(Key::R, Key::F));
    defineAxis("Forward", keys(Key::W, Key::S));
    defineAxis("Roll", keys(Key::E, Key::Q));
    defineAxis("Look Up", keys(Key::UpArrow, Key::DownArrow));
    defineAxis("Look Right", keys(Key::RightArrow, Key::LeftArrow));
    // One binding is reused for the three mouse axes; defineAxis stores a copy, so changing the
    // source afterwards does not touch those already defined.
    AxisBinding mx;
    mx.source = AxisSource::MouseX;
    defineAxis("Mouse X", mx);
    mx.source = AxisSource::MouseY;
    defineAxis("Mouse Y", mx);
    mx.source = AxisSource::ScrollWheel;
    defineAxis("Mouse ScrollWheel", mx);

    defineButton("Jump", {Key::Space});
    defineButton("Fire1", {Key::LeftControl, Key::Mouse0});
    defineButton("Fire2", {Key::LeftAlt, Key::Mouse1});
    defineButton("Fire3", {Key::RightControl, Key::Mouse2});
    defineButton("Submit", {Key::Return, Key::KeypadEnter, Key::JoystickButton0});
    defineButton("Cancel", {Key::Escape, Key::JoystickButton1});
}

// Queries may ask for the same bad name in every frame, so each pair of kind and name is logged
// once. The kind is part of the key: an unknown "fire" warns separately as a key and as a button.
void Input::warnOnce(std::string_view what, std::string_view name) const {
    std::string k = std::string(what) + ":" + std::string(name);
    if (warned_.insert(k).second)
        log::warning("input: unknown " + std::string(what) + " \"" + std::string(name) + "\"");
}

// ---- frame ----

void Input::beginFrame(double dt) {
    // While this is set, removeDevice only notes the device, so one that asks for its own removal
    // is not destroyed in the middle of its poll.
    polling_ = true;
    // Going by index, with the size read again each time, keeps the loop valid when a poll adds a
    // device; the new one is polled in the same pass.
    for (size_t i = 0; i < devices_.size(); ++i) devices_[i]->poll(*this);
    polling_ = false;
    // polling_ must be false by now, or removeDevice would append to the very list being walked.
    for (const InputDevice* d : removeLater_) removeDevice(d);
    removeLater_.clear();

    // The copy must be taken before any event is applied. A key pressed now is then in held_ but
    // not in prev_, and the next copy ends that edge.
    prev_ = held_;
    changed_.fill(false);
    touchChanged_.clear();
    // A touch that ended or was cancelled stays listed for the rest of that frame so it can be
    // seen, and goes here. This comes before the events so that the same finger id can begin
    // again.
    std::erase_if(touches_, [&](const Touch& t) {
        bool gone = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (gone) touchStamp_.erase(t.fingerId);
        return gone;
    });
    double t = now();
    for (Touch& tc : touches_) {
        // Touches without an event this frame stay Stationary, with deltaTime running since their
        // last begin or move.
        tc.phase = TouchPhase::Stationary;
        tc.deltaPosition = {0, 0};
        tc.deltaTime = float(t - touchStamp_[tc.fingerId]);
    }
    // Mouse movement, scroll and typed text are totals for one frame, while the pointer position
    // carries over.
    mouseDelta_ = {0, 0};
    scroll_ = 0;
    inputString_.clear();

    while (!queue_.empty() && apply(queue_.front())) queue_.pop_front();

    // This runs after the events, so a key pressed this frame already moves its axis. A negative
    // or non-finite dt counts as 0, which leaves the axes where they are.
    updateAxes(float(std::isfinite(dt) && dt > 0 ? dt : 0));
}

// The rollover happens in beginFrame, so the frame's state can still be read after this call.
void Input::endFrame() {}

// Applies one event and returns true when it is used up. On false, beginFrame stops with the event
// still at the front, so later ones never overtake it. After press, release and typed text in one
// go, the first frame gets the press and the second gets the release and the text.
bool Input::apply(const Event& e) {
    auto findTouchMut = [&](int id) -> Touch* {
        for (Touch& t : touches_)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    const double t = now();
    switch (e.type) {
    case Ev::KeyDown:
    case Ev::KeyUp: {
        size_t k = size_t(e.key);
        bool down = e.type == Ev::KeyDown;
        // This test comes first so that a repeated press of a held key is used up at once instead
        // of holding back the queue for a frame.
        if (held_[k] == down) return true;  // already in that state
        // Taking a press and its release in one frame would leave held_ equal to prev_, and
        // neither edge would be seen.
        if (changed_[k]) return false;       // second change this frame: next frame
        held_[k] = down;
        changed_[k] = true;
        return true;
    }
    // Replaces the total so far and leaves the pointer alone, while MouseMove adds to both. A move
    // of 3, a set to 5 and a move of 2 give a delta of 7.
    case Ev::MouseDeltaSet: mouseDelta_ = e.v; return true;
    case Ev::MouseMove:
        mouseDelta_ += e.v;
        pointer_ += e.v;
        return true;
    // Placing the pointer does not count as movement, so the mouse axes stay unchanged.
    case Ev::Pointer: pointer_ = e.v; return true;
    case Ev::Scroll: scroll_ += e.v.y; return true;
    case Ev::Text: inputString_ += e.text; return true;
    case Ev::TouchBegin: {
        // A finger that lifted this frame is still listed, so its new touch waits until beginFrame
        // has removed the old one. Tested after the duplicate check, the new touch would be
        // dropped.
        if (touchChanged_.count(e.finger)) return false;
        if (findTouchMut(e.finger)) {
            log::warning("input: touch " + std::to_string(e.finger) + " began twice; ignored");
            return true;
        }
        Touch tc;
        tc.fingerId = e.finger;
        tc.phase = TouchPhase::Began;
        tc.position = e.v;
        touches_.push_back(tc);
        touchStamp_[e.finger] = t;
        touchChanged_.insert(e.finger);
        return true;
    }
    case Ev::TouchMove: {
        Touch* tc = findTouchMut(e.finger);
        // An event for an unknown finger is used up with a warning; returning false would block
        // the queue behind it.
        if (!tc) {
            warnOnce("touch", std::to_string(e.finger));
            return true;
        }
        // Several moves in a frame merge, but a touch that began in this frame keeps its Began
        // phase until the next.
        if (touchChanged_.count(e.finger) && tc->phase != TouchPhase::Moved) return false;
        // The difference must be taken before the position is overwritten. Going from x 10 to 14
        // and then to 20 in one frame adds 4 and 6, so deltaPosition.x is 10.
        tc->deltaPosition += e.v - tc->position;
        tc->position = e.v;
        tc->phase = TouchPhase::Moved;
        tc->deltaTime = float(t - touchStamp_[e.finger]);
        touchStamp_[e.finger] = t;
        touchChanged_.insert(e.finger);
        return true;
    }
    case Ev::TouchEnd:
    case Ev::TouchCancel: {
        Touch* tc = findTouchMut(e.finger);
        if (!tc) {
            warnOnce("touch", std::to_string(e.finger));
            return true;
        }
        // The end waits a frame when the touch began or moved in this one, so that the earlier
        // phase is not hidden.
        if (touchChanged_.count(e.finger)) return false;
        tc->phase = e.type == Ev::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
        tc->deltaTime = float(t - touchStamp_[e.finger]);
        touchStamp_[e.finger] = t;
        touchChanged_.insert(e.finger);
        return true;
    }
    case Ev::ControllerAxis: {
        auto it = axes_.find(e.text);
        // A controller may feed an axis that was never defined; it is created here and can be
        // given a binding later.
        if (it == axes_.end()) {
            AxisBinding b;  // a controller-only axis
            it = axes_.emplace(e.text, AxisState{b, 0, 0}).first;
        }
        // The value stays until another event or releaseAll changes it, so a controller need only
        // report changes.
        it->second.controller = std::clamp(e.v.x, -1.f, 1.f);
        return true;
    }
    case Ev::KbText:
        // Without an open keyboard the text is dropped, not kept for the next one.
        if (keyboard_) keyboard_->text = e.text;
        return true;
    case Ev::KbDone:
        if (keyboard_) {
            keyboard_->done = true;
            keyboard_->canceled = e.flag;
            keyboard_->active = false;
        }
        return true;
    }
    return true;
}

// Moves each key axis towards -1, 0 or 1. The step is sensitivity * dt while the keys give a
// direction and gravity * dt when they don't, so a sensitivity of 3 and a dt of 0.1 give a step of
// 0.3.
void Input::updateAxes(float dt) {
    for (auto& [name, a] : axes_) {
        const AxisBinding& b = a.binding;
        if (b.source != AxisSource::Keys) continue;
        auto h = [&](Key k) { return validKey(k) && held_[size_t(k)]; };
        // A main key and its alternative together count as 1, not 2. Opposite keys held together
        // give 1 - 1 = 0, and the axis falls back as if released.
        float target = float(int(h(b.positive) || h(b.altPositive)) -
                             int(h(b.negative) || h(b.altNegative)));
        // A negative product means that the value is on the other side of zero. With snap, a value
        // of 0.6 and a target of -1 start again from 0 instead of first running down from 0.6.
        if (b.snap && target != 0 && a.value * target < 0) a.value = 0;
        if (target != 0)
            a.value = moveTowards(a.value, target, b.sensitivity * dt);
        else
            a.value = moveTowards(a.value, 0.f, b.gravity * dt);
    }
}

// ---- keys ----

bool Input::getKey(Key k) const { return validKey(k) && held_[size_t(k)]; }
// True only in the frame whose events pressed the key, because the next beginFrame copies held_
// into prev_.
bool Input::getKeyDown(Key k) const { return validKey(k) && held_[size_t(k)] && !prev_[size_t(k)]; }
bool Input::getKeyUp(Key k) const { return validKey(k) && !held_[size_t(k)] && prev_[size_t(k)]; }

bool Input::getKey(std::string_view name) const {
    Key k = keyFromName(name);
    // An unknown name goes on as Key::None, so after the warning the answer is simply false.
    if (k == Key::None) warnOnce("key", name);
    return getKey(k);
}
bool Input::getKeyDown(std::string_view name) const {
    Key k = keyFromName(name);
    if (k == Key::None) warnOnce("key", name);
    return getKeyDown(k);
}
bool Input::getKeyUp(std::string_view name) const {
    Key k = keyFromName(name);
    if (k == Key::None) warnOnce("key", name);
    return getKeyUp(k);
}

// Mouse and controller buttons are keys in the same array, so they count here too.
bool Input::anyKeyDown() const {
    for (int i = 1; i < kKeyCount; ++i)
        if (held_[size_t(i)] && !prev_[size_t(i)]) return true;
    return false;
}
bool Input::anyKey() const {
    for (int i = 1; i < kKeyCount; ++i)
        if (held_[size_t(i)]) return true;
    return false;
}

// ---- buttons ----

void Input::defineButton(std::string name, std::vector<Key> keys) {
    // Dropping invalid keys here is what lets buttonHeld index the arrays without a check.
    std::erase_if(keys, [](Key k) { return !validKey(k); });
    buttons_[std::move(name)] = std::move(keys);
}
bool Input::hasButton(std::string_view name) const { return buttons_.find(name) != buttons_.end(); }

// Sets whether at least one of the button's keys is held now and whether one was before this
// frame's events. The return value only tells whether the button exists; both flags are false when
// it doesn't.
bool Input::buttonHeld(std::string_view name, bool& now, bool& before) const {
    now = before = false;
    auto it = buttons_.find(name);
    if (it == buttons_.end()) {
        warnOnce("button", name);
        return false;
    }
    for (Key k : it->second) {
        now = now || held_[size_t(k)];
        before = before || prev_[size_t(k)];
    }
    return true;
}

bool Input::getButton(std::string_view name) const {
    bool now, before;
    return buttonHeld(name, now, before) && now;
}
bool Input::getButtonDown(std::string_view name) const {
    bool now, before;
    // The keys act as one button: with left ctrl already held, pressing mouse 0 gives no second
    // "Fire1" down. In the same way, getButtonUp waits until the last of the keys is let go.
    return buttonHeld(name, now, before) && now && !before;
}
bool Input::getButtonUp(std::string_view name) const {
    bool now, before;
    return buttonHeld(name, now, before) && !now && before;
}

// ---- mouse and controller ----

bool Input::getMouseButton(int b) const {
    // The range is checked first so that mouseKey is never asked for a button beyond the mouse's
    // own keys.
    return b >= 0 && b < kMouseButtons && getKey(mouseKey(b));
}
bool Input::getMouseButtonDown(int b) const {
    return b >= 0 && b < kMouseButtons && getKeyDown(mouseKey(b));
}
bool Input::getMouseButtonUp(int b) const {
    return b >= 0 && b < kMouseButtons && getKeyUp(mouseKey(b));
}
bool Input::getControllerButton(int b) const {
    return b >= 0 && b < kControllerButtons && getKey(controllerKey(b));
}
bool Input::getControllerButtonDown(int b) const {
    return b >= 0 && b < kControllerButtons && getKeyDown(controllerKey(b));
}
bool Input::getControllerButtonUp(int b) const {
    return b >= 0 && b < kControllerButtons && getKeyUp(controllerKey(b));
}
bool Input::anyControllerButtonDown() const {
    for (int b = 0; b < kControllerButtons; ++b)
        if (getKeyDown(controllerKey(b))) return true;
    return false;
}

// ---- axes ----

void Input::defineAxis(std::string name, AxisBinding binding) {
    auto it = axes_.find(name);
    if (it != axes_.end()) {
        // Only the binding is replaced; the current value and the controller's share stay, so
        // redefining an axis in use does not make it jump.
        it->second.binding = binding;
        return;
    }
    axes_.emplace(std::move(name), AxisState{binding, 0, 0});
}
bool Input::hasAxis(std::string_view name) const { return axes_.find(name) != axes_.end(); }
// Clears only the part built up from keys. A key still held starts building it again in the next
// frame, and the controller's part is untouched.
void Input::resetAxes() {
    for (auto& [n, a] : axes_) a.value = 0;
}

// The lookup behind both axis queries; on null, after the warning, they answer 0.
const Input::AxisState* Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) {
        warnOnce("axis", name);
        return nullptr;
    }
    return &it->second;
}

namespace {
// Compares sizes without sign and returns the value with its sign: 0.4 and -0.7 give -0.7. On a
// tie the first argument wins, which is the keys' side in both callers.
float larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }
}  // namespace

float Input::getAxis(std::string_view name) const {
    const AxisState* a = axis(name);
    if (!a) return 0;
    // Mouse sources return the frame's total as it is, neither eased nor limited to -1..1, and
    // leave out any controller value.
    switch (a->binding.source) {
    case AxisSource::MouseX: return mouseDelta_.x;
    case AxisSource::MouseY: return mouseDelta_.y;
    case AxisSource::ScrollWheel: return scroll_;
    case AxisSource::Keys: break;
    }
    return larger(a->value, a->controller);
}

float Input::getAxisRaw(std::string_view name) const {
    const AxisState* a = axis(name);
    if (!a) return 0;
    const AxisBinding& b = a->binding;
    switch (b.source) {
    case AxisSource::MouseX: return mouseDelta_.x;
    case AxisSource::MouseY: return mouseDelta_.y;
    case AxisSource::ScrollWheel: return scroll_;
    case AxisSource::Keys: break;
    }
    // Read straight from the held keys, so it is a full 1 in the frame of the press, while getAxis
    // may still be on its way up.
    float raw = float(int(getKey(b.positive) || getKey(b.altPositive)) -
                      int(getKey(b.negative) || getKey(b.altNegative)));
    return larger(raw, a->controller);
}

// ---- touches, text, screen ----

const Touch* Input::findTouch(int fingerId) const {
    for (const Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

ScreenKeyboardHandle Input::openKeyboard(std::string text) {
    // Each opening makes a new object. An older handle stays valid for its holder, but later text
    // and done events go to the new one.
    keyboard_ = std::make_shared<ScreenKeyboard>();
    keyboard_->text = std::move(text);
    return keyboard_;
}
void Input::hideKeyboard() {
    // The handle is kept after hiding, so queued keyboard events still reach it.
    if (keyboard_) keyboard_->hide();
}

void Input::setScreenSize(int w, int h) {
    // One bad dimension rejects both, and the earlier size stays in force.
    if (w <= 0 || h <= 0) {
        log::warning("input: screen size " + std::to_string(w) + "x" + std::to_string(h) +
                     " ignored");
        return;
    }
    screenW_ = w;
    screenH_ = h;
}

// ---- feeding ----

Input::Event Input::make(Ev t, Key k, int finger, Vec2 v) {
    Event e;
    e.type = t;
    e.key = k;
    e.finger = finger;
    e.v = v;
    return e;
}

void Input::press(Key k) {
    // Checked before queueing because apply indexes held_ with the event's key directly.
    if (!validKey(k)) {
        log::warning("input: press of an invalid key ignored");
        return;
    }
    queue_.push_back(make(Ev::KeyDown, k));
}
void Input::release(Key k) {
    if (!validKey(k)) {
        log::warning("input: release of an invalid key ignored");
        return;
    }
    queue_.push_back(make(Ev::KeyUp, k));
}
// Both events are queued at once, but the release waits for the next frame: a key that was up
// reads as down in the first frame and as up in the second.
void Input::tap(Key k) {
    press(k);
    release(k);
}
void Input::setMouseDelta(float dx, float dy) {
    queue_.push_back(make(Ev::MouseDeltaSet, Key::None, 0, {dx, dy}));
}
void Input::moveMouse(float dx, float dy) {
    queue_.push_back(make(Ev::MouseMove, Key::None, 0, {dx, dy}));
}
void Input::setPointer(float x, float y) {
    queue_.push_back(make(Ev::Pointer, Key::None, 0, {x, y}));
}
// The steps travel in y, which is the part that apply adds to the scroll total.
void Input::scroll(float steps) { queue_.push_back(make(Ev::Scroll, Key::None, 0, {0, steps})); }
void Input::typeText(std::string_view chars) {
    Event e = make(Ev::Text);
    e.text = std::string(chars);
    queue_.push_back(std::move(e));
}
void Input::addTouch(int fingerId, Vec2 position) {
    queue_.push_back(make(Ev::TouchBegin, Key::None, fingerId, position));
}
void Input::moveTouch(int fingerId, Vec2 position) {
    queue_.push_back(make(Ev::TouchMove, Key::None, fingerId, position));
}
void Input::endTouch(int fingerId) { queue_.push_back(make(Ev::TouchEnd, Key::None, fingerId)); }
void Input::cancelTouch(int fingerId) {
    queue_.push_back(make(Ev::TouchCancel, Key::None, fingerId));
}
void Input::setControllerAxis(std::string_view axisName, float value) {
    Event e = make(Ev::ControllerAxis);
    // NaN would pass through the clamp in apply, so it becomes 0 here. Infinity becomes 0 as well
    // instead of full deflection.
    e.v.x = std::isfinite(value) ? value : 0.f;
    e.text = std::string(axisName);
    queue_.push_back(std::move(e));
}
void Input::keyboardSetText(std::string text) {
    Event e = make(Ev::KbText);
    e.text = std::move(text);
    queue_.push_back(std::move(e));
}
void Input::keyboardDone(bool canceled) {
    Event e = make(Ev::KbDone);
    e.flag = canceled;
    queue_.push_back(std::move(e));
}

// Lets go of everything through the queue, so the next frame still sees key-up edges and cancelled
// touches. The queue is emptied first; otherwise a waiting press could take effect after the
// reset.
void Input::releaseAll() {
    queue_.clear();
    for (int i = 1; i < kKeyCount; ++i)
        if (held_[size_t(i)]) queue_.push_back(make(Ev::KeyUp, Key(i)));
    // Touches that are already over are skipped: the next beginFrame removes them, and a cancel
    // would then find no such finger and log a warning.
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            cancelTouch(t.fingerId);
    // Controller values do not fade by themselves, so they are zeroed directly, at once and not in
    // the next frame.
    for (auto& [n, a] : axes_) a.controller = 0;
}

// ---- devices ----

InputDevice& Input::addDevice(std::unique_ptr<InputDevice> d) {
    // The device is owned by the list before attached runs. The returned reference points to the
    // device itself, so it survives growth of the vector and ends with removeDevice.
    devices_.push_back(std::move(d));
    InputDevice& ref = *devices_.back();
    ref.attached(*this);
    return ref;
}

void Input::removeDevice(const InputDevice* d) {
    // Erasing now would shift the list under beginFrame's loop and could destroy the device whose
    // poll is running.
    if (polling_) {
        removeLater_.push_back(d);
        return;
    }
    // Only the address is compared, so a pointer that is not in the list removes nothing.
    std::erase_if(devices_, [d](const std::unique_ptr<InputDevice>& p) { return p.get() == d; });
}

double Input::now() const { return world_.time.unscaledTime; }

// Lists the axes that a controller currently holds away from 0; those at rest are left out.
std::vector<std::pair<std::string, float>> Input::controllerAxes() const {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& [name, a] : axes_)
        if (a.controller != 0) out.emplace_back(name, a.controller);
    return out;
}

}  // namespace pf
