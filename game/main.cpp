// The game executable: plays a level in a window, or headless under an autopilot, and tells
// what happened.
#include <iostream>
#include <sstream>

#include "game/src/Classes.h"
#include "game/src/Console.h"
#include "game/src/NetSession.h"
#include "game/src/Options.h"
#include "game/src/Session.h"

namespace {
// Each line of a (possibly multi-line) problem, said by the game.
void say(game::Console& console, const std::string& problem) {
    std::istringstream lines(problem);
    for (std::string line; std::getline(lines, line);) console.line("game: " + line);
}
}  // namespace

int main(int argc, char** argv) {
    game::registerClasses();
    std::string error;
    auto options = game::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "game: " << error << "\n" << "game: run game --help for the options and the controls\n";
        return game::kExitUsage;
    }
    if (options->help) {
        std::cout << game::usage();
        return game::kExitOk;
    }
    if (options->net.active()) return game::runNetGame(*options, std::cout, std::cerr);
    game::Console console(std::cerr, game::Console::stderrIsTerminal(), options->verbose);
    game::Session session(*options, &console);
    if (!session.start()) {
        say(console, session.error());
        return session.exitCode();
    }
    const game::Summary s = session.run();
    game::printSummary(std::cout, s, options->verbose);
    if (session.failed()) say(console, session.error());
    return session.exitCode();
}
