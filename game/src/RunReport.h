#pragma once
// Watches a running level frame by frame and keeps what the closing summary tells: the hero's
// states in order of first visit and where each was first seen, the distance it covered, its
// water entries, and the splashes that slide ends threw. Bodies afloat are counted when asked,
// from the state at that moment.
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class World;
class GameObject;
}  // namespace pf

namespace game {

class RunReport {
public:
    // A body counts as afloat when its centre is this close to the water surface above it (m).
    static constexpr float kAfloatBand = 0.75f;
    // Per-frame hero moves longer than this are teleports, not walking (m).
    static constexpr float kTeleport = 2.f;

    // Call once after every frame.
    void observe(pf::World& w);

    // "motor:Walking", "anim:Balance", "climb:Edge", "swim:Diving", "attack:DrawSword", ...
    const std::vector<std::string>& statesVisited() const { return states_; }
    bool visited(const std::string& state) const;
    // Names of the object where a state was first seen (what the hero climbed, stood on or swam
    // over) and of its ancestors, nearest first; empty when nothing was there.
    const std::vector<std::string>& placeOf(const std::string& state) const;
    bool sawHero() const { return hero_ || havePos_; }
    double distance() const { return distance_; }
    int waterEntries() const { return waterEntries_; }
    int slideSplashes() const { return slideSplashes_; }

    struct Afloat {
        int afloat = 0;
        int buoyant = 0;  // bodies carrying buoyancy points
    };
    static Afloat bodiesAfloat(const pf::World& w);

private:
    void visit(std::string state, const pf::GameObject* place);

    std::vector<std::string> states_;
    std::vector<std::vector<std::string>> places_;  // one per state
    pf::Ref<pf::GameObject> hero_;
    pf::Vec3 lastPos_{0, 0, 0};
    bool havePos_ = false;
    bool swimming_ = false;
    double distance_ = 0;
    int waterEntries_ = 0;
    int slideSplashes_ = 0;
    std::vector<pf::Ref<pf::GameObject>> seenSplashes_;
};

}  // namespace game
