#pragma once
// What the sample levels did, for the closing summary: the showcase's creatures, clips, skins and
// weapons in the order they were first shown, and every vehicle's race.
#include <string>
#include <vector>

namespace pf {
class World;
}

namespace game {

struct VehicleRace {
    std::string name;
    int laps = 0;
    float bestLapTime = -1;  // seconds; -1 without a finished lap
    float topSpeed = 0;      // km/h
    float skidTime = 0;      // seconds
    int respawns = 0;
};

class SampleReport {
public:
    // Call once after every frame.
    void observe(pf::World& w);
    // "creature:OrcWrrior", "clip:walk", "skin:Color02", "weapon:Staff01", ...
    const std::vector<std::string>& showcaseStates() const { return showcase_; }
    // Every vehicle with a lap counter, in scene order.
    static std::vector<VehicleRace> races(const pf::World& w);

private:
    void visit(std::string state);
    std::vector<std::string> showcase_;
};

}  // namespace game
