#pragma once
// A launcher: checks its cool-down and generator, pays the shot's energy, creates the
// projectile over the network at the muzzle with the ship's velocity plus the muzzle
// velocity, and keeps it off the ship's own colliders for a moment. Only the local player's
// launchers fire; other shooters (drones) call launch() from their own rules.
#include <vector>

#include "platform/Ref.h"
#include "space/Weapon.h"

namespace pf {
class Collider;
class Rigidbody;
}  // namespace pf

namespace space {

class GameUnit;
class PowerGenerator;

class WeaponLauncher : public Weapon {
public:
    pf::Ref<PowerGenerator> generator;  // none: one on the muzzle, else the first under the ship's body

    pf::Ref<pf::Rigidbody> mRb;  // the ship's body
    pf::Ref<GameUnit> mUnit;     // the ship's unit
    bool mIsPlayerControlled = true;
    std::vector<pf::Ref<pf::Collider>> mCollidersToIgnore;  // every collider of the ship
    float mNextFire = 0;  // earliest time of the next shot
    int mShotsFired = 0;  // projectiles launched

    // Template, generator, enough energy and the cool-down past.
    bool canFire() override;
    void Fire() override;

    void start() final;
    // End of start; empty here.
    virtual void OnStart() {}
    // After each launch with the created object; empty here.
    virtual void OnFire(pf::GameObject* go) { (void)go; }

    static void describe(pf::ClassBuilder<WeaponLauncher>& c);

protected:
    bool mOutOfPower = false;  // the last shot failed for want of power

    // Pays and launches; false when the generator could not cover the shot (or nothing was
    // made).
    bool launch();
};

}  // namespace space
