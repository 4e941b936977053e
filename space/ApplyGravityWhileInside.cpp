/*
 * Pushes the rigid bodies inside a volume along a direction fixed to that volume. start()
 * registers pull() with ProximityManager, which supplies the list of bodies.
 */
#include "space/ApplyGravityWhileInside.h"

#include "platform/ClassInfo.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace space {

void ApplyGravityWhileInside::start() { ProximityManager::AddOnUpdate(this, &ApplyGravityWhileInside::pull); }

bool ApplyGravityWhileInside::pull(const std::vector<ProximityManager::Entry>& inside) {
    const pf::Quat rot = transform().rotation();
    // With dt = 0.02 the factor is 2, so gravity -9.81 on a mass of 3 gives a force of -58.86.
    const pf::Vec3 base = pf::rotate(rot, gravity) * (world().time.dt() * 100);
    const pf::Vec3 up = transform().up();
    for (const auto& e : inside) {
        pf::Rigidbody* rb = e.rb.get();
        if (!rb) continue;
        pf::Vec3 f = base * rb->mass;
        // The dot product is 1 for a body aligned with the volume, 0 for one on its side and -1
        // upside down, which reverses the pull.
        if (twoSidedGravity) f *= pf::dot(rb->transform().up(), up);
        rb->addForce(f, pf::ForceMode::Force);
    }
    return true;
}

void ApplyGravityWhileInside::describe(pf::ClassBuilder<ApplyGravityWhileInside>& c) {
    c.field("gravity", &ApplyGravityWhileInside::gravity);
    c.field("twoSidedGravity", &ApplyGravityWhileInside::twoSidedGravity);
}

}  // namespace space
