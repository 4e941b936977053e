#pragma once
// Autopilot files: timed input scripts written by hand or recorded with --record. A recording is
// an object with what the replay needs ({"level", "size", "frames", "frameTime", "events"});
// a hand-written script may be the bare list of events.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {
class InputScript;
}

namespace game {

struct RecordingInfo {
    std::string level;
    std::string size;
    std::optional<long> frames;
    std::optional<double> frameTime;
    std::string state;  // the recorded session's closing state fingerprint
};

struct Autopilot {
    std::unique_ptr<pf::InputScript> script;
    RecordingInfo recorded;
    size_t entries = 0;
};

// Reads and checks the whole file before anything plays. On a problem returns nothing and sets
// `error`: one line per problem, each naming the file and the line ("autopilot FILE: line 4:
// entry 2: unknown key "ww"").
std::optional<Autopilot> loadAutopilot(const std::string& path, std::string& error);
std::optional<Autopilot> parseAutopilot(std::string_view text, const std::string& path, std::string& error);

// 1-based line of each item of the top-level list, or of the list under "events" when the top
// level is an object; comments and strings are skipped. Empty when there is no such list.
std::vector<size_t> listItemLines(std::string_view text);

}  // namespace game
