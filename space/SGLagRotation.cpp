/*
 * Carries its own world rotation from frame to frame, so the parent's turns reach the child only
 * through the slerp.
 */
#include "space/SGLagRotation.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

void SGLagRotation::start() {
    mTrans = &transform();
    mRelative = mTrans->localRotation();
    mAbsolute = mTrans->rotation();
}

void SGLagRotation::lateUpdate() {
    const pf::Transform* parent = mTrans->parent();
    if (!parent) return;
    // The order matters: the parent's rotation times the starting local one gives the unlagged
    // world rotation.
    mAbsolute = pf::slerp(mAbsolute, parent->rotation() * mRelative, world().time.dt() * speed);
    mTrans->setRotation(mAbsolute);
}

void SGLagRotation::describe(pf::ClassBuilder<SGLagRotation>& c) { c.field("speed", &SGLagRotation::speed); }

}  // namespace space
