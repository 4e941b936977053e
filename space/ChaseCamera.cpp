#include "space/ChaseCamera.h"

#include "platform/ClassInfo.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "space/ChaseCameraShared.h"
#include "space/ChaseTarget.h"
#include "space/core/SGUpdateManager.h"

namespace space {

namespace {
constexpr float kMaxShakeRumble = 0.2f;   // rumble above this shakes no harder
constexpr float kShakeDegrees = 25;        // per unit of rumble: at most 5 degrees
constexpr float kShakeRetarget = 0.01f;    // seconds between new shake goals
constexpr float kShakeFollow = 20;         // rate the shake moves towards its goal
}  // namespace

// One set of shake values per world, shared with the collision reaction that raises them.
float& ChaseCamera::rumble(pf::World& world) { return ChaseCameraShared::of(world).rumble; }
float& ChaseCamera::followFactor(pf::World& world) { return ChaseCameraShared::of(world).followFactor; }
pf::Quat& ChaseCamera::rumbleRotation(pf::World& world) { return ChaseCameraShared::of(world).rumbleRotation; }

void ChaseCamera::start() {
    mTrans = &transform();
    mBaseRot = pf::euler(desiredPitch, 0, 0);
    move(1);  // snaps onto the target with the default rates
    SGUpdateManager::AddLateUpdate(kLevel, this, &ChaseCamera::follow);
}

bool ChaseCamera::follow() {
    const float dt = world().time.dt();
    move(dt);
    shake(dt);
    return true;
}

void ChaseCamera::move(float d) {
    pf::World& w = world();
    const pf::Vec3 targetPos = ChaseTarget::position(w);
    mTargetRot = pf::slerp(mTargetRot, ChaseTarget::rotation(w), followFactor(w));
    mCurrentVel = pf::lerp(mCurrentVel, ChaseTarget::velocity(w), pf::clamp01(followVelocitySpeed * d));
    mCurrentPos = targetPos - mCurrentVel * followVelocityLag;
    mCurrentRot = pf::slerp(mCurrentRot, mTargetRot, pf::clamp01(followRotationSpeed * d));

    const pf::Vec3 back = pf::rotate(mCurrentRot * mBaseRot, pf::vec::forward) * desiredDistance;
    pf::Vec3 camPos = mCurrentPos - back;
    // Whatever lies between the ship and the camera's place pulls the camera in to it.
    if (desiredDistance > 0)
        if (auto hit = w.physics().raycast(mCurrentPos, pf::normalize(-back), desiredDistance, kObstacleMask)) camPos = hit->point;

    const pf::Vec3 look = (mCurrentPos - camPos) + pf::rotate(mCurrentRot, mFarTarget);
    mTrans->setPositionAndRotation(camPos, pf::lookRotation(look, pf::rotate(mCurrentRot, pf::vec::up)));
}

void ChaseCamera::shake(float dt) {
    pf::World& w = world();
    ChaseCameraShared& s = ChaseCameraShared::of(w);
    if (s.rumble <= 0.001f) {
        s.rumbleRotation = pf::identity();
        return;
    }
    const float now = float(w.time.time);
    if (now > mRumbleUpdate) {
        mRumbleUpdate = now + kShakeRetarget;
        mTargetRumble = {w.random().range(-1.f, 1.f), w.random().range(-1.f, 1.f)};
    }
    mCurrentRumble += (mTargetRumble - mCurrentRumble) * pf::clamp01(dt * kShakeFollow);
    const float a = std::min(kMaxShakeRumble, s.rumble) * kShakeDegrees;
    s.rumbleRotation = pf::euler(mCurrentRumble.x * a, mCurrentRumble.y * a, 0);
    mTrans->setRotation(mTrans->rotation() * s.rumbleRotation);
    s.rumble -= dt;
}

void ChaseCamera::describe(pf::ClassBuilder<ChaseCamera>& c) {
    c.field("desiredPitch", &ChaseCamera::desiredPitch)
        .field("desiredDistance", &ChaseCamera::desiredDistance)
        .field("followRotationSpeed", &ChaseCamera::followRotationSpeed)
        .field("followVelocitySpeed", &ChaseCamera::followVelocitySpeed)
        .field("followVelocityLag", &ChaseCamera::followVelocityLag);
}

}  // namespace space
