#pragma once
// The main camera of the space scenes: follows the chased ship (ChaseTarget) from behind with
// lag and a look-ahead point, pulls in to what lies between it and the ship, and shakes after
// impacts. Runs at after-frame level 0, right after the target publishes.
//
//   space::ChaseCamera::rumble(world) += 0.3f;  // an impact
//
// rumble, followFactor and rumbleRotation are kept per world.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class ChaseCamera : public pf::Component {
public:
    static constexpr int kLevel = 0;
    static constexpr uint32_t kObstacleMask = 1;  // the first physics layer only

    // Remaining shake; grows on impacts and falls by the frame time each frame.
    static float& rumble(pf::World& world);
    // How much of the target's rotation is taken each frame (the ship's navigation).
    static float& followFactor(pf::World& world);
    // This frame's shake rotation, for the head-up camera.
    static pf::Quat& rumbleRotation(pf::World& world);

    float desiredPitch = 13;        // degrees of downward tilt
    float desiredDistance = 7;      // metres behind the target
    float followRotationSpeed = 10;
    float followVelocitySpeed = 7;
    float followVelocityLag = 0.05f;  // seconds behind the target the camera aims

    pf::Transform* mTrans = nullptr;
    pf::Quat mTargetRot = pf::identity();
    pf::Quat mCurrentRot = pf::identity();
    pf::Quat mBaseRot = pf::identity();
    pf::Vec3 mCurrentPos{0, 0, 0};
    pf::Vec3 mCurrentVel{0, 0, 0};
    pf::Vec2 mCurrentRumble{0, 0};
    pf::Vec2 mTargetRumble{0, 0};
    float mRumbleUpdate = 0;
    pf::Vec3 mFarTarget{0, 0, 50};

    void start() override;
    bool follow();

    static void describe(pf::ClassBuilder<ChaseCamera>& c);

private:
    void move(float d);
    void shake(float dt);
};

}  // namespace space
