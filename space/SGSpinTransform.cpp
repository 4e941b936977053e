/*
 * Whether mRb is set decides which callback does the turning: update without a body, fixedUpdate
 * with one. Both take their time from sinceLastTurn, so the two must not both consume it. Transit
 * delays arrive through turnBy, which turns a transform at once but only adds to mPending for a
 * body.
 */
#include "space/SGSpinTransform.h"

#include "net/NetworkRigidbodySync.h"
#include "platform/ClassInfo.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace space {

void SGSpinTransform::start() {
    mRb = getComponent<pf::Rigidbody>();
    mTrans = &transform();
}

// Each call uses up the interval it returns, so call it once per turn.
float SGSpinTransform::sinceLastTurn() {
    const pf::Time& t = world().time;
    const float delta = mTurned ? float(t.time - mLastTime) : t.dt();
    mTurned = true;
    mLastTime = t.time;
    return delta;
}

void SGSpinTransform::turnBy(float seconds) {
    // A body takes one move a step, so its turns gather until the next one.
    if (mRb)
        mPending += seconds;
    else
        mTrans->setRotation(mTrans->rotation() * pf::euler(rpm * (360 * seconds)));
}

void SGSpinTransform::update() {
    if (!mRb) turnBy(sinceLastTurn());
}

void SGSpinTransform::fixedUpdate() {
    pf::Rigidbody* rb = mRb.get();
    if (!rb) return;
    // Owed and elapsed seconds go into a single move: 0.1 pending plus a 0.02 s step turns by 0.12
    // s of spin.
    const float seconds = mPending + sinceLastTurn();
    mPending = 0;
    rb->moveRotation(rb->rotation() * pf::euler(rpm * (360 * seconds)));
}

void SGSpinTransform::OnStartClientRigidbody(pf::Component* sync) {
    start();
    // Forgets the old timestamp, so the time before the owner's state arrived is not turned
    // through.
    mTurned = false;
    mPending = 0;
    auto* body = dynamic_cast<net::NetworkRigidbodySync*>(sync);
    if (!body) return;
    body->unsubscribe(this);  // once, however often it announces itself
    body->subscribe(this, [this](float delay) { turnBy(delay); });
}

void SGSpinTransform::describe(pf::ClassBuilder<SGSpinTransform>& c) {
    c.field("rpm", &SGSpinTransform::rpm);
    c.message("OnStartClientRigidbody", &SGSpinTransform::OnStartClientRigidbody);
}

}  // namespace space
