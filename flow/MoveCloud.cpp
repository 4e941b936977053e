/*
 * Drifts an object along its own axes and moves it to the opposite z limit once it passes one.
 */
#include "flow/MoveCloud.h"

#include "platform/World.h"

namespace flow {

void MoveCloud::start() { moveDir.z += world().random().range(0.f, random); }

void MoveCloud::update() {
    pf::Transform& t = transform();
    t.translate(moveDir * world().time.dt(), pf::Space::Self);
    pf::Vec3 p = t.localPosition();
    // Any overshoot is dropped: -1000.4 becomes exactly 1000. x and y are not wrapped.
    if (p.z < -kWrap) p.z = kWrap;
    else if (p.z > kWrap) p.z = -kWrap;
    else return;
    t.setLocalPosition(p);
}

void MoveCloud::describe(pf::ClassBuilder<MoveCloud>& c) {
    c.field("moveDir", &MoveCloud::moveDir);
    c.field("random", &MoveCloud::random);
}

}  // namespace flow
