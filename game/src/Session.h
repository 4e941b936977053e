#pragma once
// One run of the game: a world, its content, a level, frames and a closing summary.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/src/ArenaReport.h"
#include "game/src/Options.h"
#include "game/src/Presenter.h"
#include "game/src/RunReport.h"
#include "game/src/SampleReport.h"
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
    int screenshots = 0;
    bool loaded = false;
    // What the hero and the water did (see RunReport); empty or zero in levels without them.
    std::vector<std::string> statesVisited;
    double heroDistance = 0;
    int waterEntries = 0;
    int bodiesAfloat = 0;
    int buoyantBodies = 0;
    int slideSplashes = 0;
    // The sample levels (see SampleReport); empty elsewhere.
    std::vector<VehicleRace> races;
    std::vector<std::string> showcaseStates;
    // The space arena (see ArenaReport); nothing elsewhere.
    std::optional<ArenaSummary> arena;
};

class Session {
public:
    explicit Session(const Options& o);
    ~Session();
    // Loads the level; false when it could not be built (already logged).
    bool start();
    // Runs the requested frames (or seconds); `progress` gets a line now and then.
    Summary run(std::ostream* progress = nullptr);
    pf::World& world() { return world_; }
    const RunReport& report() const { return report_; }

private:
    Summary summarise();

    void loadContent();

    Options options_;
    pf::World world_;
    std::unique_ptr<Presenter> presenter_;
    long frames_ = 0;
    RunReport report_;
    SampleReport samples_;
};

void printSummary(std::ostream& out, const Summary& s);

// The content every level needs, from the world's content root: water textures and assets,
// the material library, text assets, sounds and the templates.
void loadContent(pf::World& world);

}  // namespace game
