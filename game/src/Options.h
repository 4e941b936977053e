#pragma once
// Command line of the game executable.
#include <optional>
#include <string>
#include <vector>

#include "game/src/NetOptions.h"

namespace game {

struct Options {
    std::string level = "demo";
    bool levelGiven = false;             // --level was on the command line
    std::optional<double> seconds;
    std::optional<long> frames;
    bool headless = false;               // never open a window, even with a display
    std::string autopilot;               // timed input script played instead of devices
    std::string screenshot;              // PNG written at the end of the run
    std::optional<double> screenshotEvery;  // seconds between numbered screenshots
    std::string size = "1280x720";
    bool help = false;
    NetOptions net;                      // a network game (game/src/NetSession.h)
};

// Parses argv[1..]; on a bad argument returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace game
