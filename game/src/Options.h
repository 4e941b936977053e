#pragma once
// Command line of the game executable.
#include <optional>
#include <string>
#include <vector>

#include "game/src/NetOptions.h"

namespace game {

// What main returns: the run did its job, the run's job failed (a level, autopilot, screenshot or
// recording), or the command line was refused.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Limits of option values; beyond them a value is refused rather than silently misread.
inline constexpr double kMaxSeconds = 86400;          // a day of game time
inline constexpr long kMaxFrames = 86400L * 60;       // the same at 60 frames a second
inline constexpr int kMinSize = 16, kMaxSize = 8192;  // pixels per side

struct Options {
    std::string level = "demo";
    bool levelGiven = false;  // --level was on the command line (else a recording may name one)
    std::optional<double> seconds;
    std::optional<long> frames;
    bool headless = false;               // never open a window, even with a display
    std::string autopilot;               // timed input script played instead of devices
    std::string record;                  // where this session's input is written as a script
    std::string screenshot;              // PNG written at the end of the run
    std::optional<double> screenshotEvery;  // seconds between numbered screenshots
    std::vector<double> screenshotAt;    // game times of numbered screenshots
    std::string size = "1280x720";
    bool sizeGiven = false;
    bool verbose = false;                // engine chatter (ads, audio device, files) too
    bool help = false;
    NetOptions net;  // a network game (game/src/NetSession.h)

    int width() const;
    int height() const;
};

// Parses argv[1..]; on a bad argument returns nothing and sets `error` (one line, naming the
// option and the value).
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
// The options, the exit codes and the controls.
std::string usage();

}  // namespace game
