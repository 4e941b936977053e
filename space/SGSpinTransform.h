#pragma once
// Turns its object by `rpm` x 360 degrees a second about each axis: through the transform every
// frame, or through the rigid body every physics step when the object has one. Each turn covers
// the time since the last, so the phase only depends on the clock. On a networked copy whose
// body follows its owner's state, it restarts when that state first arrives and also turns by
// each update's transit delay, so the copy stays in phase with the owner.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Rigidbody;
}  // namespace pf

namespace space {

class SGSpinTransform : public pf::Component {
public:
    pf::Vec3 rpm{0, 0, 1};

    pf::Ref<pf::Rigidbody> mRb;
    pf::Transform* mTrans = nullptr;
    double mLastTime = 0;

    void start() override;
    void update() override;
    void fixedUpdate() override;

    // Turns by `seconds` worth of spin at once (a network copy catching up); a body turns at its
    // next physics step.
    void turnBy(float seconds);
    // Sent by the networked body sync (the argument) when its copy first hears from its owner.
    void OnStartClientRigidbody(pf::Component* sync);

    static void describe(pf::ClassBuilder<SGSpinTransform>& c);

private:
    // Seconds since the last turn (the frame or step time the first time), and now the last.
    float sinceLastTurn();
    bool mTurned = false;
    float mPending = 0;  // seconds of turn a body still owes
};

}  // namespace space
