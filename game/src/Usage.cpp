// The --help text: the options, the exit codes and the game's controls.
#include <iomanip>
#include <sstream>

#include "flow/ControlsHelp.h"
#include "game/src/Options.h"

namespace game {

// Builds the whole text as one string and prints nothing itself, so the caller chooses where it
// goes.
std::string usage() {
    std::ostringstream u;
    // The limits and defaults are typed into the text and not taken from constants, so a change
    // elsewhere has to be repeated here. They must also agree among themselves: 86400 seconds at
    // 60 frames each give the 5184000 of --frames, and the 10 seconds headless match
    // Session::kDefaultSeconds.
    u << "usage: game [--level NAME] [--headless] [--seconds S | --frames N] [--autopilot FILE]\n"
         "            [--record FILE] [--screenshot FILE] [--screenshot-every S] [--screenshot-at T,...]\n"
         "            [--size WxH] [--verbose] [--help]\n"
         "            [--host [PORT] | --join ADDR[:PORT]] [--name NAME] [--health-port PORT]\n"
         "\n"
         "  --level NAME          level to play (default demo; MainMenu starts with the menus)\n"
         "  --headless            no window, even with a display\n"
         "  --seconds S           game seconds to run, 0 to 86400 (default: until quit in a window,\n"
         "                        10 headless, or as long as the recording played with --autopilot)\n"
         "  --frames N            frames to run, 0 to 5184000, at 60 frames a game second\n"
         "  --autopilot FILE      play a timed input script (or a recording) instead of the devices\n"
         "  --record FILE         write this session's input as an autopilot script when it ends\n"
         "  --screenshot FILE     write the last frame as a PNG\n"
         "  --screenshot-every S  write out/shot-NNN.png every S game seconds (0.1 to 86400)\n"
         "  --screenshot-at T,... write out/shot-NNN.png at these game seconds\n"
         "  --size WxH            window or frame size, 16 to 8192 each (default 1280x720)\n"
         "  --verbose             also show the engine's notes (ads, audio device, files written)\n"
         "  --help                this text\n"
      << netUsage()
      << "\n"
         "Exit status: 0 when the run did its job, 1 when it failed (a level, autopilot, screenshot or\n"
         "recording), 2 when the command line was refused.\n"
         "\n"
         "Controls:\n";
    // The width holds for just the next field, so it is set again for each line, whereas left
    // alignment would stay. An action longer than 38 characters is not cut; it pushes its keys to
    // the right.
    for (const flow::ControlLine& c : flow::controls())
        u << "  " << std::left << std::setw(38) << c.action << c.keys << "\n";
    return u.str();
}

}  // namespace game
