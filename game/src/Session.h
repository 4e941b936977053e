#pragma once
// One run of the game: a world, its content, a level, frames and a closing summary. Whatever
// keeps the run from doing its job (a level that cannot be built, an autopilot that cannot be
// played, a screenshot or recording that cannot be written) is kept as a sentence for the player
// with the exit code it deserves.
#include <memory>
#include <string>
#include <vector>

#include "game/src/Options.h"
#include "game/src/Presenter.h"
#include "game/src/Recorder.h"
#include "game/src/RunReport.h"
#include "game/src/SampleReport.h"
#include "game/src/Summary.h"
#include "platform/World.h"

namespace game {

class Console;

class Session {
public:
    static constexpr double kFrameTime = 1.0 / 60;
    static constexpr double kDefaultSeconds = 10;

    // `console`, when given, hears the progress and the notes meant for the player.
    explicit Session(const Options& o, Console* console = nullptr);
    ~Session();

    // Reads the autopilot, loads the level; false when the run cannot start (see error()).
    bool start();
    // Runs the requested frames (or seconds), writes the screenshots and the recording.
    Summary run();

    // Why the run failed, one sentence a line; empty while all is well.
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }
    int exitCode() const { return error_.empty() ? kExitOk : exitCode_; }

    pf::World& world() { return world_; }
    const RunReport& report() const { return report_; }
    const Options& options() const { return options_; }

private:
    Summary summarise();
    void fail(const std::string& why, int code = kExitFailed);
    std::string levelFile(const std::string& level) const;
    long plannedFrames(bool untilQuit) const;
    void writeRecording(long frames, const std::string& state);

    Options options_;
    Console* console_;
    pf::World world_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<Recorder> recorder_;
    std::optional<long> recordedFrames_;
    std::string recordedState_;  // a replay's recording ended so; checked when it ran as recorded
    long frames_ = 0;
    RunReport report_;
    SampleReport samples_;
    std::string error_;
    int exitCode_ = kExitFailed;
};

// The content every level needs, from the world's content root: water textures and assets,
// the material library, text assets, sounds and the templates.
void loadContent(pf::World& world);

}  // namespace game
