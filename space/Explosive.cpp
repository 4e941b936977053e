/*
 * Sets off a single blast from a collision or an outside call to Explode, such as the one
 * FiredObject makes at the end of its life. The push, the effect and the removal all go through
 * the networking layer.
 */
#include "space/Explosive.h"

#include "platform/ClassInfo.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "space/Networking.h"
#include "space/core/Tools.h"

namespace space {

void Explosive::start() { mIsMine = networking::isMine(this); }

void Explosive::onCollisionEnter(const pf::Collision&) { Explode(); }

void Explosive::Explode() {
    // Several contacts in one step, or a bolt and a timeout together, make one explosion.
    if (mExploded || !(started() ? mIsMine : networking::isMine(this))) return;
    // Set before any of the effects, so a repeated call during them returns at once. Ownership is
    // asked for directly above when start hasn't yet filled mIsMine.
    mExploded = true;
    const pf::Vec3 p = transform().position();
    pf::Rigidbody* own = Tools::FindInParents<pf::Rigidbody>(&transform());
    std::vector<pf::Collider*> near = world().physics().overlapSphere(p, radius);
    // The charge's own body is left out of the push.
    for (pf::Rigidbody* body : Tools::GetRigidbodies(near))
        if (body != own) networking::addExplosionForce(body, force, p, radius, 0);
    if (explosionPrefab)
        networking::instantiate(world(), explosionPrefab, p, pf::identity(), networking::kGameChannel);
    networking::destroy(&gameObject());
}

void Explosive::describe(pf::ClassBuilder<Explosive>& c) {
    c.field("explosionPrefab", &Explosive::explosionPrefab);
    c.field("force", &Explosive::force);
    c.field("radius", &Explosive::radius);
}

}  // namespace space
