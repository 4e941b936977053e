#pragma once
// One run of the game: a world, its content, a level, frames and a closing summary.
#include <iosfwd>
#include <string>

#include "game/src/Options.h"
#include "platform/World.h"

namespace game {

struct Summary {
    std::string level;
    long frames = 0;
    long physicsSteps = 0;
    double simulatedSeconds = 0;
    int bodies = 0;
    int bodiesAtRest = 0;
    int triggerEnters = 0;
    int triggerExits = 0;
    bool loaded = false;
};

class Session {
public:
    explicit Session(const Options& o);
    // Loads the level; false when it could not be built (already logged).
    bool start();
    // Runs the requested frames (or seconds); `progress` gets a line now and then.
    Summary run(std::ostream* progress = nullptr);
    pf::World& world() { return world_; }

private:
    Summary summarise();

    Options options_;
    pf::World world_;
    long frames_ = 0;
};

void printSummary(std::ostream& out, const Summary& s);

}  // namespace game
