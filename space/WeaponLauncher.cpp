/*
 * Turns a trigger into a networked projectile: start() resolves the body, unit, colliders and
 * generator, Fire() lets the local player's launchers through canFire(), and launch() pays, spawns
 * and hands over shooter and velocity. launch() tests neither the cool-down nor who is in control,
 * so a caller that bypasses Fire() has to ask canFire() itself.
 */
#include "space/WeaponLauncher.h"

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/CombatEvents.h"
#include "space/FiredObject.h"
#include "space/GameUnit.h"
#include "space/Networking.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "space/core/Tools.h"

namespace space {

void WeaponLauncher::start() {
    mRb = Tools::FindInParents<pf::Rigidbody>(&transform());
    mUnit = Tools::FindInParents<GameUnit>(&transform());
    mCollidersToIgnore.clear();
    if (pf::Rigidbody* rb = mRb.get())
        for (auto* c : rb->gameObject().getComponentsInChildren<pf::Collider>()) mCollidersToIgnore.emplace_back(c);
    // Decided once here, so the player's unit has to be set before this start runs.
    mIsPlayerControlled = mUnit && mUnit == Player::of(world()).unit;
    if (!generator) generator = getComponent<PowerGenerator>();
    if (!generator && mRb) generator = mRb->gameObject().getComponentInChildren<PowerGenerator>();
    if (!generator) pf::log::warning("No generator powering " + Tools::GetHierarchy(&gameObject()));
    OnStart();
}

bool WeaponLauncher::canFire() {
    FiredObject* fo = firedObject();
    PowerGenerator* g = generator.get();
    return fo && g && g->currentReserve >= fo->energyCost && float(world().time.time) > mNextFire;
}

void WeaponLauncher::Fire() {
    if (!mIsPlayerControlled || !canFire()) return;
    launch();
}

bool WeaponLauncher::launch() {
    FiredObject* fo = firedObject();
    PowerGenerator* g = generator.get();
    if (!fo || !g) return false;
    // A result above zero means the cost was not covered; the cool-down is then left untouched, so
    // a retry need not wait.
    if (g->DrainPower(fo->energyCost) > 0) {
        // Once per spell without power, not once per try.
        if (!mOutOfPower) pf::log::info("TODO: Some kind of 'out of power' message");
        mOutOfPower = true;
        return false;
    }
    mOutOfPower = false;
    // firingFrequency is an interval, not a rate: 0.5 at time 10 allows the next shot just after
    // 10.5.
    mNextFire = float(world().time.time) + fo->firingFrequency;
    const pf::Quat rot = transform().rotation();
    // Dividing by 3.6 turns km/h into m/s: 360 becomes 100.
    const float muzzleSpeed = fo->firingVelocity / 3.6f;
    pf::GameObject* go = networking::instantiate(world(), prefab, transform().position(), rot);
    if (!go) return false;
    ++mShotsFired;
    // Listeners run before the shooter, the ignored colliders and the velocity are set below, so
    // they cannot rely on those yet.
    if (CombatEvents* events = CombatEvents::find(world()))
        for (auto& f : events->onShot) f(mUnit.get(), *go);
    if (auto* shot = go->getComponent<FiredObject>()) {
        shot->mShooter = mUnit;
        if (!mCollidersToIgnore.empty()) shot->setIgnoreColliders(mCollidersToIgnore);
    }
    const pf::Vec3 base = mRb ? mRb->velocity() : pf::vec::zero;
    if (!networking::setVelocity(go, base + pf::rotate(rot, pf::vec::forward) * muzzleSpeed))
        pf::log::error("No NetworkRigidbody found on " + Tools::GetHierarchy(go));
    OnFire(go);
    return true;
}

void WeaponLauncher::describe(pf::ClassBuilder<WeaponLauncher>& c) { c.field("generator", &WeaponLauncher::generator); }

}  // namespace space
