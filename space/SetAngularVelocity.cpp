/*
 * Gives the body one initial spin and leaves it to the physics from then on.
 */
#include "space/SetAngularVelocity.h"

#include "platform/ClassInfo.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace space {

// For example, 60 revolutions per minute becomes about 6.28 radians per second.
pf::Vec3 SetAngularVelocity::radiansPerSecond(const pf::Vec3& rpm) {
    // A revolution is 2 pi radians and a minute 60 seconds.
    return rpm * (2 * pf::kPi / 60);
}

void SetAngularVelocity::start() {
    if (pf::Rigidbody* rb = getComponent<pf::Rigidbody>()) rb->setAngularVelocity(radiansPerSecond(rotationsPerMinute));
    // Removes only this component, with or without a body; the object stays.
    world().destroy(this);
}

void SetAngularVelocity::describe(pf::ClassBuilder<SetAngularVelocity>& c) {
    c.field("rotationsPerMinute", &SetAngularVelocity::rotationsPerMinute);
}

}  // namespace space
