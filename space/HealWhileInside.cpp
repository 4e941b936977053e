/*
 * Heals by passing negative damage to GameUnit::ApplyDamage for the units that ProximityManager
 * reports inside. start registers heal as the callback, and heal limits itself to one pass per
 * kTick.
 */
#include "space/HealWhileInside.h"

#include "platform/ClassInfo.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/GameUnit.h"
#include "space/Networking.h"
#include "space/core/Tools.h"

namespace space {

void HealWhileInside::start() {
    mFaction = Tools::FindInParents<GameFaction>(&transform());
    ProximityManager::AddOnUpdate(this, &HealWhileInside::heal);
}

bool HealWhileInside::heal(const std::vector<ProximityManager::Entry>& inside) {
    const float now = float(world().time.time);
    if (now <= mNextUpdate) return true;
    // Counted from now, not from the missed deadline, so a long frame gives one heal and no burst
    // of catch-up ticks.
    mNextUpdate = now + kTick;
    const GameFaction* faction = mFaction.get();
    for (const auto& e : inside) {
        pf::Rigidbody* rb = e.rb.get();
        GameUnit* unit = rb ? rb->getComponent<GameUnit>() : nullptr;
        if (!unit || (faction && unit->factionID != faction->factionID)) continue;
        // Every peer sees the unit inside; only its owner heals it.
        if (!networking::isMine(unit)) continue;
        // At rate 15 this is -7.5 damage.
        unit->ApplyDamage(rate * -kTick);
    }
    return true;
}

void HealWhileInside::describe(pf::ClassBuilder<HealWhileInside>& c) { c.field("rate", &HealWhileInside::rate); }

}  // namespace space
