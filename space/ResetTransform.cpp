/*
 * Holds the pose in world space, so a moving parent does not carry the object along while the
 * flags are set.
 */
#include "space/ResetTransform.h"

#include "platform/ClassInfo.h"

namespace space {

void ResetTransform::start() {
    // Must run before lateUpdate, which writes through mTrans.
    mTrans = &transform();
    mPos = mTrans->position();
    mRot = mTrans->rotation();
}

void ResetTransform::lateUpdate() {
    if (position) mTrans->setPosition(mPos);
    if (rotation) mTrans->setRotation(mRot);
}

void ResetTransform::describe(pf::ClassBuilder<ResetTransform>& c) {
    c.field("position", &ResetTransform::position).field("rotation", &ResetTransform::rotation);
}

}  // namespace space
