#pragma once
// What happens in a fight, for whoever keeps score (a level's summary, hit markers): each
// shot a launcher makes, each hit a bolt lands (who fired it, who was hit, how much), each
// unit's damage and healing as it reaches it, and each death. One set of listeners per world;
// events are raised on the peer where they happen (shots and hits on the shooter's, damage
// and deaths on the unit owner's).
//
//   space::CombatEvents::of(world).onHit.push_back([](const space::CombatEvents::Hit& h) { ... });
#include <functional>
#include <vector>

#include "platform/Ref.h"
#include "platform/World.h"

namespace space {

class GameUnit;

struct CombatEvents {
    struct Hit {
        pf::Ref<GameUnit> shooter;  // the unit that fired (none when it is gone or unknown)
        pf::Ref<GameUnit> target;   // the unit above what was hit (none for scenery)
        float damage = 0;
    };
    // A launcher made a projectile (the unit it belongs to, or none).
    std::vector<std::function<void(GameUnit*, pf::GameObject&)>> onShot;
    std::vector<std::function<void(const Hit&)>> onHit;
    // Damage as a unit resolves it, before protection; negative amounts are healing.
    std::vector<std::function<void(GameUnit&, float)>> onDamage;
    std::vector<std::function<void(GameUnit&)>> onDeath;

    static CombatEvents& of(pf::World& w) { return w.shared<CombatEvents>(); }
    static CombatEvents* find(pf::World& w) { return w.findShared<CombatEvents>(); }
};

}  // namespace space
