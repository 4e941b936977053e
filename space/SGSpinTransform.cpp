#include "space/SGSpinTransform.h"

#include "platform/ClassInfo.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace space {

void SGSpinTransform::start() {
    mRb = getComponent<pf::Rigidbody>();
    mTrans = &transform();
}

float SGSpinTransform::sinceLastTurn() {
    const pf::Time& t = world().time;
    const float delta = mTurned ? float(t.time - mLastTime) : t.dt();
    mTurned = true;
    mLastTime = t.time;
    return delta;
}

void SGSpinTransform::turnBy(float seconds) {
    const pf::Quat turn = pf::euler(rpm * (360 * seconds));
    if (pf::Rigidbody* rb = mRb.get())
        rb->moveRotation(rb->rotation() * turn);
    else
        mTrans->setRotation(mTrans->rotation() * turn);
}

void SGSpinTransform::update() {
    if (!mRb) turnBy(sinceLastTurn());
}

void SGSpinTransform::fixedUpdate() {
    if (mRb) turnBy(sinceLastTurn());
}

void SGSpinTransform::describe(pf::ClassBuilder<SGSpinTransform>& c) { c.field("rpm", &SGSpinTransform::rpm); }

}  // namespace space
