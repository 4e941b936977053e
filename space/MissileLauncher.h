#pragma once
// A launcher of homing missiles: it fires only with a lock. Every frame the player's launcher
// locks on to the best heat source in its missile's sensor cone while it is ready to fire,
// and publishes the lock as the player's target; the missile starts with that target.
#include "platform/Ref.h"
#include "space/WeaponLauncher.h"

namespace space {

class HeatSource;
class Missile;

class MissileLauncher : public WeaponLauncher {
public:
    pf::Ref<Missile> mMissile;    // the template's missile
    pf::Ref<HeatSource> mTarget;  // the current lock, or none

    bool canFire() override;
    void OnStart() override;
    void OnFire(pf::GameObject* go) override;
    void update() override;
};

}  // namespace space
