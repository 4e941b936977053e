/*
 * Runs a projectile's life on the owning peer: it ignores the shooter's colliders, goes live,
 * restores those collisions after a short delay and ends when its time is up. mIgnoredColliders
 * has to be filled before start for the first step to work.
 */
#include "space/FiredObject.h"

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/Layers.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "space/Explosive.h"
#include "space/Networking.h"

namespace space {

float FiredObject::lifetime() const {
    // Spawned at 10 with timeToLive 4, this gives 0.25 at time 11. It isn't clamped and can exceed
    // 1.
    return timeToLive > 0 ? (float(world().time.time) - mSpawnTime) / timeToLive : 1.f;
}

void FiredObject::start() {
    mIsMine = networking::isMine(this);
    mSpawnTime = float(world().time.time);
    mDestroyTime = mSpawnTime + timeToLive;
    if (!mIsMine) {
        // The times are set before this, so lifetime() works on other peers too.
        setEnabled(false);
        return;
    }
    mColliders.clear();
    for (auto* c : gameObject().getComponentsInChildren<pf::Collider>(true)) mColliders.emplace_back(c);
    // Must come before the layer change below, which makes the projectile able to hit things.
    ignoreShooter(true);
    const int quiet = pf::LayerMask::nameToLayer("No Collisions");
    const int live = pf::LayerMask::nameToLayer("Projectile");
    if (quiet < 0 || live < 0) return;
    std::vector<pf::GameObject*> all;
    transform().descendants(all);
    for (pf::GameObject* o : all)
        if (o->layer() == quiet) o->setLayer(live);
}

void FiredObject::ignoreShooter(bool ignore) {
    pf::Physics& physics = world().physics();
    for (auto& own : mColliders) {
        pf::Collider* a = own.get();
        if (!a || !a->enabled()) continue;
        for (auto& theirs : mIgnoredColliders)
            if (pf::Collider* b = theirs.get(); b && b->enabled()) physics.ignoreCollision(*a, *b, ignore);
    }
}

void FiredObject::update() {
    const float now = float(world().time.time);
    if (!mIgnoredColliders.empty() && now - mSpawnTime > kIgnoreShooterFor) {
        ignoreShooter(false);
        // Emptying the list makes the restore happen once.
        mIgnoredColliders.clear();
    }
    if (now <= mDestroyTime || gameObject().destroyRequested()) return;
    // Explode removes the object itself, so a plain destroy is needed only without a charge.
    if (auto* charge = gameObject().getComponentInChildren<Explosive>()) charge->Explode();
    else networking::destroy(&gameObject());
}

void FiredObject::describe(pf::ClassBuilder<FiredObject>& c) {
    c.field("timeToLive", &FiredObject::timeToLive);
    c.field("firingVelocity", &FiredObject::firingVelocity);
    c.field("firingFrequency", &FiredObject::firingFrequency);
    c.field("energyCost", &FiredObject::energyCost);
}

}  // namespace space
