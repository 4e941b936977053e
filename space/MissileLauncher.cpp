/*
 * Takes sensor range and angle from the template's missile, so a lock can be sought before any
 * missile exists, then hands the lock to the missile it fires.
 */
#include "space/MissileLauncher.h"

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "space/HeatSource.h"
#include "space/Missile.h"
#include "space/Player.h"

namespace space {

bool MissileLauncher::canFire() { return mTarget && WeaponLauncher::canFire(); }

void MissileLauncher::OnStart() {
    pf::GameObject* proto = prefab ? world().scenes().templatePrototype(prefab) : nullptr;
    mMissile = proto ? proto->getComponentInChildren<Missile>(true) : nullptr;
    if (!mMissile) pf::log::warning("No missile found");
}

void MissileLauncher::OnFire(pf::GameObject* go) {
    if (auto* m = go ? go->getComponentInChildren<Missile>() : nullptr) m->currentTarget = mTarget;
}

void MissileLauncher::update() {
    // Launchers the player does not control must stop here, or they would overwrite the player's
    // published target.
    if (!mIsPlayerControlled) return;
    const Missile* m = mMissile.get();
    // The base check is called on purpose: this class's own canFire needs a lock, so no first lock
    // could be found through it.
    if (m && WeaponLauncher::canFire())
        mTarget = HeatSource::Find(world(), transform().position(), transform().forward(), m->sensorRange, m->sensorAngle);
    else
        mTarget = nullptr;
    HeatSource* h = mTarget.get();
    Player::of(world()).target = h ? &h->gameObject() : nullptr;
}

}  // namespace space
