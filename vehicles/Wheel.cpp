/*
 * Passes the wheel's level data to the suspension model and poses the drawn wheel. mount() gathers
 * the settings into a WheelMount; lateUpdate() does no physics, but turns the wheel by
 * angularVelocity and places it from the last contact and the steering.
 */
#include "vehicles/Wheel.h"

#include <cmath>

#include "platform/World.h"

namespace vehicles {

WheelMount Wheel::mount(const pf::Transform& car) const {
    WheelMount m;
    // The mount point comes from where the wheel object stands relative to the car, so moving that
    // object in the level moves the suspension.
    m.position = car.inverseTransformPoint(transform().position());
    m.radius = radius;
    m.restLength = suspensionRestLength;
    m.travel = suspensionTravel;
    m.stiffness = suspensionStiffness;
    m.compressionDamping = compressionDamping;
    m.reboundDamping = reboundDamping;
    m.grip = grip;
    m.rollInfluence = rollInfluence;
    return m;
}

void Wheel::lateUpdate() {
    // Turns rad/s into degrees for this frame: 10 rad/s over 0.02 s adds about 11.5. fmod keeps
    // the angle within one turn, with its sign, so it does not grow and lose precision. It
    // advances even when there is no drawn wheel.
    rotation = std::fmod(rotation + angularVelocity * pf::kRad2Deg * world().time.dt(), 360.f);
    pf::GameObject* drawn = model.get();
    if (!drawn) return;
    // The hub hangs below the mount by the suspension's length (its rest length in the air).
    const float hang = grounded ? lastContact.suspensionLength : suspensionRestLength;
    drawn->transform().setLocalPosition({0, -hang, 0});
    // Rolling goes about the x axis and steering about y, both relative to the wheel object.
    drawn->transform().setLocalRotation(pf::euler(rotation, steerAngle(), 0));
}

// The running state (angularVelocity, spinSpeed, rotation, grounded, lastContact) is not described
// here; slipVelo is.
void Wheel::describe(pf::ClassBuilder<Wheel>& c) {
    c.field("radius", &Wheel::radius);
    c.field("suspensionRestLength", &Wheel::suspensionRestLength);
    c.field("suspensionTravel", &Wheel::suspensionTravel);
    c.field("suspensionStiffness", &Wheel::suspensionStiffness);
    c.field("compressionDamping", &Wheel::compressionDamping);
    c.field("reboundDamping", &Wheel::reboundDamping);
    c.field("grip", &Wheel::grip);
    c.field("rollInfluence", &Wheel::rollInfluence);
    c.field("steeringLock", &Wheel::steeringLock);
    c.field("brakeForce", &Wheel::brakeForce);
    c.field("handbrakeForce", &Wheel::handbrakeForce);
    c.field("handbrakeGrip", &Wheel::handbrakeGrip);
    c.field("model", &Wheel::model);
    c.field("brake", &Wheel::brake);
    c.field("handbrake", &Wheel::handbrake);
    c.field("steering", &Wheel::steering);
    c.field("slipVelo", &Wheel::slipVelo);
}

}  // namespace vehicles
