#pragma once
// A faction member with health. Damage aimed at it goes to the peer that owns it, passes the
// protection layers (shields first, by layer), and what is left lowers health; the owner tells
// the other peers the new health. At zero the unit explodes and is removed on every peer, once.
//
//   if (auto* unit = space::Tools::FindInParents<space::GameUnit>(&hit)) unit->ApplyDamage(10);
//   bar.fill = unit->healthPercent();
//
// Remote calls: "ApplyDamageRPC"(damage) to the owner; "SetHealthRPC"(current, max) from the
// owner to the others. What arrives must be finite and in range, and "SetHealthRPC" counts
// only from the unit's owner (or the server).
#include <vector>

#include "platform/Ref.h"
#include "platform/Scenes.h"
#include "space/GameFaction.h"

namespace space {

class DamageReduction;

class GameUnit : public GameFaction {
public:
    // The most damage (or healing) one remote call may carry.
    static constexpr float kMaxRemoteDamage = 1e6f;
    // The highest maximum health a peer may announce.
    static constexpr float kMaxRemoteHealth = 1e7f;

    float currentHealth = 100;
    float maxHealth = 100;
    pf::TemplateRef explosionPrefab;  // made where the unit dies; none for nothing

    // Protection layers found at start, lowest layer first.
    std::vector<pf::Ref<DamageReduction>> mProtection;

    // currentHealth / maxHealth in 0..1.
    float healthPercent() const;
    bool alive() const { return currentHealth > 0; }

    // Any peer; negative heals. Alone or on the owner it is resolved here, elsewhere it is
    // sent to the owner.
    void ApplyDamage(float damage);

    // Remote: damage sent to the owner (ignored anywhere else).
    void ApplyDamageRPC(float damage);
    // Remote, owner or server only: the owner's new health.
    void SetHealthRPC(float current, float max);

    void OnStart() override;
    static void describe(pf::ClassBuilder<GameUnit>& c);

private:
    void resolveDamage(float damage);
};

}  // namespace space
