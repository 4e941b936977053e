/*
 * Keeps the local player's running tally for a world. awake() subscribes handlers to the world's
 * combat events, and these look up the player's current unit and the shared tally on each event,
 * so they hold no pointer to the component. update() adds energy use separately, by polling the
 * generator.
 */
#include "space/arena/ArenaScore.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/CombatEvents.h"
#include "space/GameUnit.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"

namespace space::arena {

ArenaTally& ArenaTally::of(pf::World& w) { return w.shared<ArenaTally>(); }
const ArenaTally* ArenaTally::find(const pf::World& w) { return w.findShared<ArenaTally>(); }

void ArenaScore::awake() {
    pf::World& w = world();
    ArenaTally& tally = ArenaTally::of(w);
    // The flag lives in the shared tally, so a second ArenaScore in the same world adds no second
    // set of handlers, which would double every count.
    if (tally.listening) return;
    tally.listening = true;
    CombatEvents& events = CombatEvents::of(w);
    pf::World* world = &w;
    auto isPlayer = [world](const GameUnit* u) { return u && u == Player::of(*world).unit.get(); };
    events.onShot.push_back([world, isPlayer](GameUnit* shooter, pf::GameObject&) {
        if (isPlayer(shooter)) ++ArenaTally::of(*world).shotsFired;
    });
    events.onHit.push_back([world, isPlayer](const CombatEvents::Hit& h) {
        GameUnit* target = h.target.get();
        if (!isPlayer(h.shooter.get()) || !target || isPlayer(target)) return;
        ArenaTally& t = ArenaTally::of(*world);
        ++t.hits;
        t.damageDealt += h.damage;
        t.hitByPlayer.insert(pf::Ref<GameUnit>(target).key());
    });
    events.onDamage.push_back([world, isPlayer](GameUnit& u, float amount) {
        if (!isPlayer(&u)) return;
        ArenaTally& t = ArenaTally::of(*world);
        if (amount > 0) t.damageTaken += amount;
        else t.healed += -amount;
    });
    events.onDeath.push_back([world](GameUnit& u) {
        ArenaTally& t = ArenaTally::of(*world);
        // erase returns 1 only when the player has hit this unit, so an earlier hit earns the kill
        // whoever struck last, and a repeated death event counts nothing.
        if (t.hitByPlayer.erase(pf::Ref<GameUnit>(&u).key())) ++t.kills;
    });
}

void ArenaScore::update() {
    // Energy is read off the player's generator as it goes, so a ship that dies keeps its count.
    GameUnit* unit = Player::of(world()).unit.get();
    PowerGenerator* g = unit ? unit->getComponent<PowerGenerator>() : nullptr;
    if (g != mGenerator.get()) {
        mGenerator = g;
        // A newly seen generator's drain so far becomes the baseline: first seen at 40 and then at
        // 55, it adds 15.
        mSeen = g ? g->mDrained : 0;
    }
    if (!g) return;
    ArenaTally::of(world()).powerUsed += g->mDrained - mSeen;
    mSeen = g->mDrained;
}

}  // namespace space::arena
