/*
 * Keeps a camera behind and above its target. start() jumps straight to the spot place() works
 * out, so the view does not sweep in from elsewhere; lateUpdate() then closes part of the gap each
 * frame and turns to the target.
 */
#include "vehicles/VehicleCamera.h"

#include "platform/World.h"

namespace vehicles {

pf::Vec3 VehicleCamera::place() const {
    const pf::Transform& t = target->transform();
    pf::Vec3 back = t.forward();
    // Only the heading counts, so a pitching target does not swing the camera up or down. One
    // pointing straight up or down has no heading, and world forward stands in.
    back.y = 0;
    back = pf::normalize(back);
    if (back == pf::Vec3(0)) back = pf::vec::forward;
    return t.position() - back * distance + pf::vec::up * height;
}

void VehicleCamera::start() {
    if (!target) return;
    transform().setPosition(place());
    transform().lookAt(target->transform().position() + pf::vec::up * lookHeight);
}

void VehicleCamera::lateUpdate() {
    if (!target) return;
    const float dt = world().time.dt();
    // Covers a share of the remaining gap: with follow 4 and a 0.02 s frame, 8% of it.
    transform().setPosition(pf::lerp(transform().position(), place(), follow * dt));
    transform().lookAt(target->transform().position() + pf::vec::up * lookHeight);
}

void VehicleCamera::describe(pf::ClassBuilder<VehicleCamera>& c) {
    c.field("target", &VehicleCamera::target);
    c.field("distance", &VehicleCamera::distance);
    c.field("height", &VehicleCamera::height);
    c.field("lookHeight", &VehicleCamera::lookHeight);
    c.field("follow", &VehicleCamera::follow);
}

}  // namespace vehicles
