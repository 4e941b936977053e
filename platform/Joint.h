#pragma once
// Joints: constraints between the rigid body on a joint's object and a connected body (or the
// world when none is set). Anchors and axes are given in the owning body's local space; the
// connected side's anchor is taken from the current poses when the joint is first made, so
// a rig built in its rest pose keeps that pose as the joint's neutral position.
//
//   CharacterJoint  a ball joint with a twist range about `axis` and two swing limits (about
//                   `swingAxis` and about the axis normal to both): limbs, spines, heads
//   FixedJoint      holds the two bodies in their relative pose
//   HingeJoint      one rotational freedom about `axis`, optionally limited
//
// A joint acts only while it is enabled on an active object and both bodies exist; it is made
// again when either body's simulated shape is rebuilt. Between two kinematic bodies it has no
// effect, so a ragdoll can sit animated (kinematic) inside its joints and go limp at once.
#include <memory>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {

class Rigidbody;

namespace detail {
struct JointState;
}

class Joint : public Component {
public:
    Joint();
    ~Joint() override;

    Ref<Rigidbody> connectedBody;  // null: held to the world
    Vec3 anchor{0, 0, 0};          // in the own body's local space
    Vec3 axis{1, 0, 0};            // in the own body's local space
    bool autoConfigureConnectedAnchor = true;
    Vec3 connectedAnchor{0, 0, 0};  // connected body's local space (world space without one)
    bool enableCollision = false;   // whether the two bodies still collide with each other

    // Whether the constraint is in the simulation now.
    bool active() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void fixedUpdate() override;
    void update() override;

    static void describe(ClassBuilder<Joint>& c);

protected:
    enum class Kind { Character, Fixed, Hinge };
    virtual Kind kind() const = 0;
    void release();
    void takeOut();
    void sync();
    friend struct detail::JointState;
    std::unique_ptr<detail::JointState> state_;
};

class CharacterJoint : public Joint {
public:
    Vec3 swingAxis{0, 1, 0};  // own local space
    float lowTwistLimit = -20;  // degrees about `axis`
    float highTwistLimit = 70;
    float swing1Limit = 40;  // degrees either way about `swingAxis`
    float swing2Limit = 40;  // degrees either way about the third axis

    static void describe(ClassBuilder<CharacterJoint>& c);

protected:
    Kind kind() const override { return Kind::Character; }
};

class FixedJoint : public Joint {
public:
    static void describe(ClassBuilder<FixedJoint>&) {}

protected:
    Kind kind() const override { return Kind::Fixed; }
};

class HingeJoint : public Joint {
public:
    bool useLimits = false;
    float minLimit = -45;  // degrees about `axis`
    float maxLimit = 45;

    static void describe(ClassBuilder<HingeJoint>& c);

protected:
    Kind kind() const override { return Kind::Hinge; }
};

}  // namespace pf
