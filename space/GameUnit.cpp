/*
 * Brings damage to one place, resolveDamage, on the peer that owns the unit, and carries the
 * result back out. ApplyDamage resolves directly or sends ApplyDamageRPC to the owner, which
 * checks range and ownership again. resolveDamage runs the listeners, the protection layers and
 * the health change in that order, then announces the new health through SetHealthRPC or plays out
 * the death. The layer list is built once in OnStart, so layers added later take no part.
 */
#include "space/GameUnit.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/net/NetworkView.h"
#include "space/CombatEvents.h"
#include "space/DamageReduction.h"
#include "space/Networking.h"

namespace space {

float GameUnit::healthPercent() const { return maxHealth > 0 ? pf::clamp01(currentHealth / maxHealth) : 0.f; }

void GameUnit::OnStart() {
    mProtection.clear();
    for (auto* d : gameObject().getComponentsInChildren<DamageReduction>()) mProtection.emplace_back(d);
    // A stable sort keeps layers with equal numbers in the order they were found.
    std::stable_sort(mProtection.begin(), mProtection.end(),
                     [](const pf::Ref<DamageReduction>& a, const pf::Ref<DamageReduction>& b) { return a->layer < b->layer; });
}

void GameUnit::ApplyDamage(float damage) {
    // Healing at full health stops here and costs no remote call. The exact comparison works
    // because resolveDamage clamps to maxHealth itself.
    if (damage < 0 && currentHealth == maxHealth) return;
    pf::net::NetworkView* view = mView.get();
    if (!networking::isConnected(world()) || !view || view->isMine()) {
        resolveDamage(damage);
        return;
    }
    if (networking::hasBeenDestroyed(view)) return;
    view->rpcTo(view->owner(), "ApplyDamageRPC", damage);
}

void GameUnit::ApplyDamageRPC(float damage) {
    if (!networking::inRange(damage, -kMaxRemoteDamage, kMaxRemoteDamage)) {
        pf::log::warning("ApplyDamageRPC for " + gameObject().name + " ignored: damage out of range");
        return;
    }
    // Only the owner resolves damage; a copy that is sent some does nothing with it.
    pf::net::NetworkView* view = mView.get();
    if (networking::isConnected(world()) && view && !view->isMine()) return;
    if (damage < 0 && currentHealth == maxHealth) return;
    resolveDamage(damage);
}

void GameUnit::SetHealthRPC(float current, float max) {
    // max is checked first because it is the upper bound for current. Zero lies inside the range,
    // so it is refused separately.
    if (!networking::inRange(max, 0, kMaxRemoteHealth) || max == 0 || !networking::inRange(current, 0, max)) {
        pf::log::warning("SetHealthRPC for " + gameObject().name + " ignored: health out of range");
        return;
    }
    currentHealth = current;
    maxHealth = max;
}

void GameUnit::resolveDamage(float damage) {
    // Zero health means the death below has already run; later hits must not explode or destroy
    // the unit again.
    if (currentHealth == 0) return;
    CombatEvents* events = CombatEvents::find(world());
    if (events && damage != 0)
        for (auto& f : events->onDamage) f(*this, damage);
    if (damage > 0) {
        // Walks from the highest layer down, each passing on what it did not absorb: if 30 comes
        // in and a layer returns 10, the next one sees 10. Going backwards also keeps the indices
        // still to visit valid when a dead entry is erased.
        for (size_t i = mProtection.size(); i-- > 0;) {
            DamageReduction* layer = mProtection[i].get();
            if (!layer) {
                mProtection.erase(mProtection.begin() + std::ptrdiff_t(i));
                continue;
            }
            damage = layer->OnAbsorbDamage(damage);
            if (damage == 0) break;
        }
    }
    // Healing is negative damage, so the upper bound matters too: 95 health and -7.5 damage would
    // give 102.5 and becomes 100.
    currentHealth = std::clamp(currentHealth - damage, 0.f, maxHealth);
    if (currentHealth > 0) {
        pf::net::NetworkView* view = mView.get();
        if (networking::isMultiplayer(world()) && view && !networking::hasBeenDestroyed(view))
            view->rpc("SetHealthRPC", pf::net::Target::Others, currentHealth, maxHealth);
        return;
    }
    // Listeners and the explosion come before the destroy call, while the unit and its position
    // can still be read.
    if (events)
        for (auto& f : events->onDeath) f(*this);
    if (explosionPrefab)
        networking::instantiate(world(), explosionPrefab, transform().position(), pf::identity(), networking::kGameChannel);
    networking::destroy(&gameObject());
}

void GameUnit::describe(pf::ClassBuilder<GameUnit>& c) {
    c.field("currentHealth", &GameUnit::currentHealth, pf::UsageConfig | pf::UsageState);
    c.field("maxHealth", &GameUnit::maxHealth);
    c.field("explosionPrefab", &GameUnit::explosionPrefab);
    c.remote("ApplyDamageRPC", &GameUnit::ApplyDamageRPC);
    c.remote("SetHealthRPC", &GameUnit::SetHealthRPC, pf::CallerRule::OwnerOrServer);
}

}  // namespace space
