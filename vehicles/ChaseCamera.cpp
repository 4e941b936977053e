/*
 * Places the camera behind and above its target: start() jumps to the spot that place() works out,
 * and lateUpdate() closes a follow * dt share of the remaining gap, so the camera trails and does
 * not snap.
 */
#include "vehicles/ChaseCamera.h"

#include "platform/World.h"

namespace vehicles {

pf::Vec3 ChaseCamera::place() const {
    const pf::Transform& t = target->transform();
    pf::Vec3 back = t.forward();
    back.y = 0;
    back = pf::normalize(back);
    // A target pointing straight up or down has no level heading, so the world's forward axis is
    // used.
    if (back == pf::Vec3(0)) back = pf::vec::forward;
    return t.position() - back * distance + pf::vec::up * height;
}

void ChaseCamera::start() {
    if (!target) return;
    transform().setPosition(place());
    transform().lookAt(target->transform().position() + pf::vec::up * lookHeight);
}

void ChaseCamera::lateUpdate() {
    if (!target) return;
    const float dt = world().time.dt();
    transform().setPosition(pf::lerp(transform().position(), place(), follow * dt));
    transform().lookAt(target->transform().position() + pf::vec::up * lookHeight);
}

void ChaseCamera::describe(pf::ClassBuilder<ChaseCamera>& c) {
    c.field("target", &ChaseCamera::target);
    c.field("distance", &ChaseCamera::distance);
    c.field("height", &ChaseCamera::height);
    c.field("lookHeight", &ChaseCamera::lookHeight);
    c.field("follow", &ChaseCamera::follow);
}

}  // namespace vehicles
