// The game executable: runs a level headless and prints what happened.
#include <iostream>

#include "game/src/NetSession.h"
#include "game/src/Options.h"
#include "game/src/Session.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = game::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "game: " << error << "\n" << game::usage();
        return 2;
    }
    if (options->help) {
        std::cout << game::usage();
        return 0;
    }
    if (options->net.active()) return game::runNetGame(*options, std::cout, std::cerr);
    game::Session session(*options);
    if (!session.start()) {
        std::cerr << "game: level \"" << options->level << "\" could not be loaded\n";
        return 1;
    }
    game::Summary s = session.run(&std::cerr);
    game::printSummary(std::cout, s);
    return 0;
}
