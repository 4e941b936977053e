#pragma once
// The local player's score in the arena: shots fired, hits landed, damage dealt and taken,
// health healed, energy used and kills. Kept per world from the fight's events by the
// component on the level, and read by the game's summary.
#include <cstdint>
#include <set>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class World;
}

namespace space {
class PowerGenerator;
}

namespace space::arena {

struct ArenaTally {
    int shotsFired = 0;
    int hits = 0;
    float damageDealt = 0;
    float damageTaken = 0;
    float healed = 0;
    float powerUsed = 0;
    int kills = 0;
    bool listening = false;
    std::set<uint64_t> hitByPlayer;  // units the player has hit (handle keys)

    static ArenaTally& of(pf::World& w);
    static const ArenaTally* find(const pf::World& w);
};

class ArenaScore : public pf::Component {
public:
    void awake() override;
    void update() override;

private:
    pf::Ref<PowerGenerator> mGenerator;  // the player's, while it lives
    float mSeen = 0;                      // its energy drained when last looked at
};

}  // namespace space::arena
