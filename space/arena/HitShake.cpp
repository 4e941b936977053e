/*
 * Adds camera rumble for damage to the local player's unit, through one damage handler per world
 * that reads its settings from shared state.
 */
#include "space/arena/HitShake.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/ChaseCameraShared.h"
#include "space/CombatEvents.h"
#include "space/GameUnit.h"
#include "space/Player.h"

namespace space::arena {

namespace {
struct Listening {
    bool on = false;
    float perDamage = 0;
    float most = 0;
};
}  // namespace

void HitShake::awake() {
    pf::World& w = world();
    Listening& l = w.shared<Listening>();
    // Copied before the check below, so the latest HitShake to wake sets the strength even though
    // the first one's handler does the work.
    l.perDamage = rumblePerDamage;
    l.most = mostPerHit;
    if (l.on) return;
    l.on = true;
    pf::World* world = &w;
    CombatEvents::of(w).onDamage.push_back([world](GameUnit& u, float amount) {
        if (amount <= 0 || &u != Player::of(*world).unit.get()) return;
        const Listening& l = world->shared<Listening>();
        // With the defaults, 10 damage adds 0.12, while 40 would add 0.48 and is held to 0.3.
        ChaseCameraShared::of(*world).rumble += std::min(l.most, amount * l.perDamage);
    });
}

void HitShake::describe(pf::ClassBuilder<HitShake>& c) {
    c.field("rumblePerDamage", &HitShake::rumblePerDamage).field("mostPerHit", &HitShake::mostPerHit);
}

}  // namespace space::arena
