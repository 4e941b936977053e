#pragma once
// Records what the input devices did, frame by frame, as an autopilot script: keys, mouse and
// buttons, the pointer, the wheel, typed text, touches and controller axes, each at the time of
// the frame that saw it. Played back headless with the same frame time, the script feeds every
// frame the same input, so the run repeats.
#include <map>
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Math.h"

namespace pf {
class Input;
}

namespace game {

class Recorder {
public:
    // Starts now: times are counted from the input's clock at this moment, as a script's are.
    explicit Recorder(const pf::Input& in);

    // After every frame.
    void capture(const pf::Input& in, long frame);
    size_t events() const { return events_.size(); }

    // The recording as the autopilot reads it, one event a line so that it reads (and diffs)
    // well in a bug report: {"t": 1.25, "frame": 75, "down": "w"}.
    std::string text(const std::string& level, const std::string& size, long frames, double frameTime,
                     const std::string& state) const;

private:
    struct Event {
        double t;
        long frame;
        pf::Json what;  // the action and its values
    };
    void add(pf::Json e, const pf::Input& in, long frame);

    double start_ = 0;
    std::vector<Event> events_;
    pf::Vec3 pointer_{0, 0, 0};
    std::map<std::string, float> axes_;
};

}  // namespace game
