#pragma once
// The closing summary of a run, told in a player's words: what the hero did and where, the
// water, the crates, and where the screenshots went.
#include <iosfwd>
#include <string>
#include <vector>

#include "game/src/SampleReport.h"
#include "platform/ClassInfo.h"

namespace pf {
class World;
}

namespace game {

class RunReport;

struct Summary {
    std::string level;  // the registry's name
    std::string title;  // the level's own ("Water Park"); the name when it has none
    bool loaded = false;
    long frames = 0;
    long physicsSteps = 0;
    double simulatedSeconds = 0;
    int bodies = 0;
    int bodiesAtRest = 0;
    int triggerEnters = 0;
    int triggerExits = 0;
    // What the hero and the water did (see RunReport); empty or zero in levels without them.
    bool hero = false;
    std::vector<std::string> statesVisited;
    std::vector<std::string> activities;  // "balanced on the balance beam", in the order done
    std::vector<std::string> climbMoves;  // what the climbing consisted of: "hung from the edge", ...
    double heroDistance = 0;
    int waterEntries = 0;
    int bodiesAfloat = 0;
    int buoyantBodies = 0;
    int slideSplashes = 0;
    // The sample levels (see SampleReport); empty elsewhere.
    std::vector<VehicleRace> races;
    std::vector<std::string> showcaseStates;  // "creature:OrcWrrior", "clip:walk", ...
    std::vector<std::string> screenshots;  // paths, in the order written
    // A fingerprint of where everything ended (every object's pose, every body's velocity): two
    // runs that repeat each other end with the same one.
    std::string state;
};

std::string stateFingerprint(pf::World& w);

// What the hero did, in order, each with the place it happened when the level names that place,
// and the moves its climbing was made of. `places` is the level's settings "places": object names
// to what players call them ({"Beam": "the balance beam"}); unnamed places are left out rather
// than shown as object names.
struct Activities {
    std::vector<std::string> deeds;
    std::vector<std::string> climbMoves;
};
Activities describeActivities(const RunReport& r, const pf::Json& places);

// With `withState`, a last line gives the state fingerprint.
void printSummary(std::ostream& out, const Summary& s, bool withState = false);

}  // namespace game
