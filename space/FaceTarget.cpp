/*
 * Rotates towards the target each late update, keeping the current rotation when there is no
 * target.
 */
#include "space/FaceTarget.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

void FaceTarget::start() { mTrans = &transform(); }

void FaceTarget::lateUpdate() {
    pf::GameObject* t = target.get();
    if (!t) return;
    const pf::Vec3 d = t->transform().position() - mTrans->position();
    // Too short a vector gives no usable direction.
    if (pf::magnitude(d) <= 0.001f) return;
    const pf::Quat look = pf::lookRotation(d);
    // At speed 5 and a 0.02 s frame, a tenth of the remaining turn is made.
    mTrans->setRotation(speed > 0 ? pf::slerp(mTrans->rotation(), look, world().time.dt() * speed) : look);
}

void FaceTarget::describe(pf::ClassBuilder<FaceTarget>& c) {
    c.field("target", &FaceTarget::target).field("speed", &FaceTarget::speed);
}

}  // namespace space
