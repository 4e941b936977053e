/*
 * Keeps its own world position between frames and writes it over the one inherited from the
 * parent, which is what makes the child lag.
 */
#include "space/SGLagPosition.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

void SGLagPosition::start() {
    mTrans = &transform();
    mRelative = mTrans->localPosition();
    mAbsolute = mTrans->position();
}

void SGLagPosition::lateUpdate() {
    const pf::Transform* parent = mTrans->parent();
    if (!parent) return;
    const pf::Vec3 goal = parent->position() + pf::rotate(parent->rotation(), mRelative);
    // Covers a share of the remaining gap: at speed 5 and a 0.02 s frame, 10 percent.
    mAbsolute = pf::lerp(mAbsolute, goal, world().time.dt() * speed);
    mTrans->setPosition(mAbsolute);
}

void SGLagPosition::describe(pf::ClassBuilder<SGLagPosition>& c) { c.field("speed", &SGLagPosition::speed); }

}  // namespace space
