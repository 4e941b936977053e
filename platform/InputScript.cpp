/*
 * Turns a JSON list of timed input events into a sequence of steps and plays it into an Input as
 * frames pass. Parsing checks one entry at a time, expands it into one or two steps, and sorts the
 * steps by time once the list is read. Playback keeps a start time and a cursor: attached must set
 * the start before the first poll, and each poll then pushes the steps that have come due into the
 * Input's queue. The cursor only moves forward, so a script plays once.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/DataLimits.h"
#include "platform/Files.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"

namespace pf {

namespace {

using Json = nlohmann::json;

// Thrown by the helpers below and by the entry loop in parse, which catches it per entry, so one
// malformed entry costs only itself and not the rest of the script.
struct BadEntry {
    std::string why;
};

// Finite and within kMaxDataMagnitude, so that it stays finite as a float and in sums.
double inRange(double v, const char* field) {
    // NaN has to be caught first: it compares false with the limit below and would slip through.
    if (!std::isfinite(v)) throw BadEntry{std::string("\"") + field + "\" is not finite"};
    if (std::abs(v) > kMaxDataMagnitude) throw BadEntry{std::string("\"") + field + "\" is out of range"};
    return v;
}

double number(const Json& e, const char* field) {
    auto it = e.find(field);
    if (it == e.end()) throw BadEntry{std::string("missing \"") + field + "\""};
    if (!it->is_number()) throw BadEntry{std::string("\"") + field + "\" is not a number"};
    return inRange(it->get<double>(), field);
}

// Mouse and controller buttons are Key values too, so "mouse 0" works here like any keyboard key.
Key key(const Json& v, const char* field) {
    if (!v.is_string()) throw BadEntry{std::string("\"") + field + "\" needs a key name"};
    Key k = keyFromName(v.get<std::string>());
    if (k == Key::None) throw BadEntry{"unknown key \"" + v.get<std::string>() + "\""};
    return k;
}

Vec2 pair(const Json& v, const char* field) {
    // The size is tested before the elements, because indexing past the end of a const JSON array
    // is undefined.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw BadEntry{std::string("\"") + field + "\" needs [x, y]"};
    double x = inRange(v[0].get<double>(), field), y = inRange(v[1].get<double>(), field);
    return {float(x), float(y)};
}

// Must match the branches in parse. The last branch there takes whatever is left as "keyboard", so
// a name added here alone would be read as a keyboard action.
const char* const kActions[] = {"down", "up", "tap", "hold", "mouse", "pointer",
                                "scroll", "type", "touch", "axis", "keyboard"};

}  // namespace

std::unique_ptr<InputScript> InputScript::load(const std::string& path) {
    auto text = readText(path);
    if (!text) return nullptr;
    return parse(*text, path);
}

std::unique_ptr<InputScript> InputScript::parse(std::string_view json, std::string_view source) {
    return parse(json, source, nullptr);
}

// Returns null only when the document as a whole is unusable, and logs that even if a problem list
// is given. Bad entries still yield a script, possibly an empty one.
std::unique_ptr<InputScript> InputScript::parse(std::string_view json, std::string_view source,
                                                std::vector<Problem>* problems) {
    const std::string src(source);
    Json root;
    std::string error;
    if (!parseJson(json, src, root, error)) {
        log::error("input script " + error);
        return nullptr;
    }
    // Accepts a bare list or an object holding the list under "events"; an object without that
    // member fails the array test next.
    if (root.is_object() && root.contains("events")) root = root["events"];
    if (!root.is_array()) {
        log::error("input script " + src + ": expected a list of timed events");
        return nullptr;
    }
    auto script = std::unique_ptr<InputScript>(new InputScript());
    size_t order = 0;
    for (size_t i = 0; i < root.size(); ++i) {
        const Json& e = root[i];
        try {
            if (!e.is_object()) throw BadEntry{"not an object"};
            Step s;
            s.t = number(e, "t");
            if (s.t < 0) throw BadEntry{"\"t\" is negative"};
            const char* action = nullptr;
            // An entry must name exactly one action: one with both "down" and "up" is rejected
            // rather than resolved by order.
            for (const char* a : kActions) {
                if (!e.contains(a)) continue;
                if (action)
                    throw BadEntry{std::string("both \"") + action + "\" and \"" + a + "\""};
                action = a;
            }
            if (!action) throw BadEntry{"no action (down, up, tap, hold, mouse, ...)"};
            const Json& v = e[action];
            std::string a = action;
            // Steps collect here and reach the script only after the whole entry has passed, so a
            // throw leaves nothing half added.
            std::vector<Step> out;
            if (a == "down" || a == "up" || a == "tap") {
                s.kind = a == "down" ? Kind::Down : a == "up" ? Kind::Up : Kind::Tap;
                s.key = key(v, action);
                out.push_back(s);
            } else if (a == "hold") {
                s.key = key(v, action);
                double len = number(e, "for");
                if (len <= 0) throw BadEntry{"\"for\" must be positive"};
                s.kind = Kind::Down;
                out.push_back(s);
                // One entry becomes two steps: "hold" at t 1 with "for" 0.5 gives Down at 1 and Up
                // at 1.5.
                s.kind = Kind::Up;
                s.t += len;
                out.push_back(s);
            } else if (a == "mouse" || a == "pointer") {
                s.kind = a == "mouse" ? Kind::Mouse : Kind::Pointer;
                s.v = pair(v, action);
                out.push_back(s);
            } else if (a == "scroll") {
                s.kind = Kind::Scroll;
                s.value = float(number(e, "scroll"));
                out.push_back(s);
            } else if (a == "type") {
                if (!v.is_string()) throw BadEntry{"\"type\" needs a string"};
                s.kind = Kind::Type;
                s.text = v.get<std::string>();
                out.push_back(s);
            } else if (a == "touch") {
                if (!v.is_string()) throw BadEntry{"\"touch\" needs a phase name"};
                std::string ph = v.get<std::string>();
                if (ph == "began") s.kind = Kind::TouchBegan;
                else if (ph == "moved") s.kind = Kind::TouchMoved;
                else if (ph == "ended") s.kind = Kind::TouchEnded;
                else if (ph == "canceled") s.kind = Kind::TouchCanceled;
                else throw BadEntry{"unknown touch phase \"" + ph + "\""};
                double id = e.contains("id") ? number(e, "id") : 0;
                // Whole numbers from 0 to 1000 only, checked while still a double so the cast to
                // int is exact.
                if (id != std::floor(id) || id < 0 || id > 1000) throw BadEntry{"bad touch \"id\""};
                s.id = int(id);
                // Ended and canceled touches need no position.
                if (s.kind == Kind::TouchBegan || s.kind == Kind::TouchMoved) {
                    if (!e.contains("pos")) throw BadEntry{"touch needs \"pos\""};
                    s.v = pair(e["pos"], "pos");
                }
                out.push_back(s);
            } else if (a == "axis") {
                if (!v.is_string()) throw BadEntry{"\"axis\" needs an axis name"};
                s.kind = Kind::Axis;
                s.text = v.get<std::string>();
                s.value = float(number(e, "value"));
                out.push_back(s);
            } else {  // keyboard
                if (!v.is_string()) throw BadEntry{"\"keyboard\" needs done, cancel or text"};
                std::string what = v.get<std::string>();
                if (what == "done") s.kind = Kind::KbDone;
                else if (what == "cancel") s.kind = Kind::KbCancel;
                else if (what == "text") {
                    auto it = e.find("text");
                    if (it == e.end() || !it->is_string())
                        throw BadEntry{"keyboard text needs \"text\""};
                    s.kind = Kind::KbText;
                    s.text = it->get<std::string>();
                } else {
                    throw BadEntry{"unknown keyboard action \"" + what + "\""};
                }
                out.push_back(s);
            }
            for (Step& st : out) {
                st.order = order++;
                script->steps_.push_back(std::move(st));
            }
        } catch (const BadEntry& b) {
            ++script->skipped_;
            // With a list, the caller gets the entry's index and reason instead of a log line; the
            // skipped count rises either way.
            if (problems)
                problems->push_back({i, b.why});
            else
                log::error("input script " + src + ": entry " + std::to_string(i) + ": " + b.why + "; skipped");
        }
    }
    // Needed even for a list written in time order, since the Up of a hold may fall after later
    // entries. Stability keeps equal times in file order.
    std::stable_sort(script->steps_.begin(), script->steps_.end(),
                     [](const Step& a, const Step& b) { return a.t < b.t; });
    return script;
}

// Script times count from attachment, not from the start of the world.
void InputScript::attached(Input& in) { start_ = in.now(); }

void InputScript::poll(Input& in) {
    // The small tolerance absorbs rounding in summed frame times: ten frames of 0.1 add up to just
    // under 1, and a step at t 1 would otherwise slip a frame.
    const double now = in.now() - start_ + 1e-9;
    // A long frame delivers all overdue steps at once, in order; Input defers conflicting ones to
    // later frames, so a press and release that fall together still both register.
    while (next_ < steps_.size() && steps_[next_].t <= now) {
        const Step& s = steps_[next_++];
        switch (s.kind) {
        case Kind::Down: in.press(s.key); break;
        case Kind::Up: in.release(s.key); break;
        case Kind::Tap: in.tap(s.key); break;
        case Kind::Mouse: in.moveMouse(s.v.x, s.v.y); break;
        case Kind::Pointer: in.setPointer(s.v.x, s.v.y); break;
        case Kind::Scroll: in.scroll(s.value); break;
        case Kind::Type: in.typeText(s.text); break;
        case Kind::TouchBegan: in.addTouch(s.id, s.v); break;
        case Kind::TouchMoved: in.moveTouch(s.id, s.v); break;
        case Kind::TouchEnded: in.endTouch(s.id); break;
        case Kind::TouchCanceled: in.cancelTouch(s.id); break;
        case Kind::Axis: in.setControllerAxis(s.text, s.value); break;
        case Kind::KbText: in.keyboardSetText(s.text); break;
        case Kind::KbDone: in.keyboardDone(false); break;
        case Kind::KbCancel: in.keyboardDone(true); break;
        }
    }
}

}  // namespace pf
