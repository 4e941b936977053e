#pragma once
// Timed input from a JSON list, for demos, the autopilot and tests. Times are seconds of
// unscaled time since the script was added to the input (so pausing the game does not stall
// it); an entry fires in the first frame at or after its time. Entries:
//   {"t":1.5, "down":"w"}            {"t":3, "up":"w"}         {"t":4, "tap":"space"}
//   {"t":1, "hold":"left shift", "for":0.5}
//   {"t":2, "mouse":[dx, dy]}        mouse movement of one frame (pixels, y up); moves the pointer
//   {"t":2, "pointer":[x, y]}        pointer position (pixels, bottom-left)
//   {"t":2, "scroll":1}              wheel steps
//   {"t":5, "type":"abc\n"}          typed characters
//   {"t":1, "touch":"began"|"moved"|"ended"|"canceled", "id":0, "pos":[x, y]}
//   {"t":1, "axis":"Look Up", "value":0.5}   controller analog value
//   {"t":6, "keyboard":"done"|"cancel"}      or {"t":6, "keyboard":"text", "text":"hi"}
// Key names are those of keyFromName ("w", "left shift", "mouse 0", "joystick button 3").
// A malformed entry is logged with the source and entry index and skipped.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Input.h"

namespace pf {

class InputScript : public InputDevice {
public:
    // Nothing when the file cannot be read or is not a JSON list (logged).
    static std::unique_ptr<InputScript> load(const std::string& path);
    static std::unique_ptr<InputScript> parse(std::string_view json,
                                              std::string_view source = "input script");
    // As above; each malformed entry is reported here (its index in the list and what is wrong)
    // instead of the log.
    struct Problem {
        size_t entry = 0;
        std::string why;
    };
    static std::unique_ptr<InputScript> parse(std::string_view json, std::string_view source,
                                              std::vector<Problem>* problems);

    void attached(Input& in) override;
    void poll(Input& in) override;

    bool finished() const { return next_ >= steps_.size(); }
    size_t size() const { return steps_.size(); }
    size_t skipped() const { return skipped_; }
    double duration() const { return steps_.empty() ? 0 : steps_.back().t; }

private:
    enum class Kind { Down, Up, Tap, Mouse, Pointer, Scroll, Type, TouchBegan, TouchMoved,
                      TouchEnded, TouchCanceled, Axis, KbText, KbDone, KbCancel };
    struct Step {
        double t = 0;
        Kind kind = Kind::Down;
        Key key = Key::None;
        int id = 0;
        Vec2 v{0, 0};
        float value = 0;
        std::string text;
        size_t order = 0;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    size_t skipped_ = 0;
    double start_ = 0;
};

}  // namespace pf
