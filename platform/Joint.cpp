#include "platform/Joint.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/detail/PhysicsDetail.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace pf {

namespace detail {

// The constraint is in the Bullet world only from a joint's physics-step work until the frame
// updates that follow the steps. Objects are torn down at the end of a frame, parents before
// children, so a body can never disappear under a constraint still in the world.
struct JointState {
    std::unique_ptr<btTypedConstraint> constraint;
    btDynamicsWorld* world = nullptr;
    bool inWorld = false;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
    Ref<Rigidbody> ownBody, otherBody;
    Vec3 comA{0, 0, 0}, comB{0, 0, 0};
    // The joint's frame in the own object's space and in the connected object's space (world
    // space without one), fixed when the joint is first made.
    bool framesKnown = false;
    Mat4 frameOwn{1.f};
    Mat4 frameConnected{1.f};
    bool reported = false;
};

}  // namespace detail

namespace {

btTransform bt(const Mat4& m) {
    btTransform t;
    t.setFromOpenGLMatrix(&m[0][0]);
    return t;
}

// Rotation and translation of a transform, without its scale.
Mat4 poseOf(const Transform& t) { return trs(t.position(), t.rotation(), vec::one); }

// A frame at `origin` whose first axis is `primary` and second is `secondary` made normal to it.
Mat4 frame(const Vec3& origin, Vec3 primary, Vec3 secondary) {
    primary = normalize(primary);
    if (primary == vec::zero) primary = vec::right;
    secondary = normalize(secondary - primary * dot(secondary, primary));
    if (secondary == vec::zero) {
        secondary = normalize(cross(primary, std::abs(primary.y) < 0.9f ? vec::up : vec::right));
    }
    const Vec3 third = cross(primary, secondary);
    Mat4 m{1.f};
    m[0] = Vec4(primary, 0);
    m[1] = Vec4(secondary, 0);
    m[2] = Vec4(third, 0);
    m[3] = Vec4(origin, 1);
    return m;
}

// A frame at `origin` whose third axis is `hinge`.
Mat4 hingeFrame(const Vec3& origin, Vec3 hinge, const Vec3& secondary) {
    hinge = normalize(hinge);
    if (hinge == vec::zero) hinge = vec::forward;
    Vec3 y = normalize(secondary - hinge * dot(secondary, hinge));
    if (y == vec::zero) y = normalize(cross(hinge, std::abs(hinge.y) < 0.9f ? vec::up : vec::right));
    Mat4 m{1.f};
    m[0] = Vec4(cross(y, hinge), 0);
    m[1] = Vec4(y, 0);
    m[2] = Vec4(hinge, 0);
    m[3] = Vec4(origin, 1);
    return m;
}

// Degrees to radians, kept strictly inside the range Bullet's angular limits can take.
float limitRad(float deg, float cap) {
    float r = deg * kDeg2Rad;
    return std::clamp(r, -cap, cap);
}

}  // namespace

Joint::Joint() : state_(std::make_unique<detail::JointState>()) {}
Joint::~Joint() { release(); }

bool Joint::active() const { return state_ && state_->constraint && state_->inWorld; }

void Joint::onEnable() {}
void Joint::onDisable() { release(); }
void Joint::onDestroy() { release(); }

void Joint::takeOut() {
    detail::JointState& s = *state_;
    if (s.inWorld && s.world && s.constraint) s.world->removeConstraint(s.constraint.get());
    s.inWorld = false;
}

void Joint::release() {
    detail::JointState& s = *state_;
    takeOut();
    s.constraint.reset();
    s.world = nullptr;
    s.a = s.b = nullptr;
}

void Joint::fixedUpdate() { sync(); }
void Joint::update() { takeOut(); }

namespace {
detail::BodyState* bodyState(Rigidbody* r) {
    if (!r || !r->isActiveAndEnabled()) return nullptr;
    detail::PhysicsImpl* p = detail::PhysicsImpl::of(r->world());
    detail::BodyState* b = p->findBody(r->gameObject());
    if (!b || &b->self != r) return nullptr;
    p->ensureBody(*b);
    return b->rb ? b : nullptr;
}
}  // namespace

void Joint::sync() {
    detail::JointState& s = *state_;
    Rigidbody* own = getComponent<Rigidbody>();
    Rigidbody* other = connectedBody.get();
    btDynamicsWorld* dw = &world().physics().bulletWorld();
    detail::BodyState* bodyA = bodyState(own);
    detail::BodyState* bodyB = bodyState(other);
    btRigidBody* a = bodyA ? bodyA->rb : nullptr;
    btRigidBody* b = bodyB ? bodyB->rb : nullptr;
    // Bullet keeps bodies at their centre of mass, which moves when colliders change.
    const Vec3 comA = bodyA ? bodyA->com : Vec3(0), comB = bodyB ? bodyB->com : Vec3(0);
    if (!a || !dw || (other && !b)) {
        release();
        if (!own && !s.reported) {
            s.reported = true;
            log::error(std::string(classInfo().name) + " on \"" + gameObject().name +
                       "\": no rigid body on the object; the joint does nothing");
        }
        return;
    }
    if (s.constraint && s.a == a && s.b == b && s.world == dw && s.ownBody == own && s.otherBody == other &&
        s.comA == comA && s.comB == comB) {
        if (!s.inWorld) {
            dw->addConstraint(s.constraint.get(), !enableCollision);
            s.inWorld = true;
        }
        return;
    }
    release();

    if (!s.framesKnown) {
        const Vec3 sec = kind() == Kind::Character ? static_cast<CharacterJoint*>(this)->swingAxis
                                                   : Vec3(0, 1, 0);
        // Hinges turn about the frame's third axis; the others twist about the first.
        const Mat4 localFrame = kind() == Kind::Hinge ? hingeFrame(anchor, axis, sec) : frame(anchor, axis, sec);
        // Anchor positions follow the object's scale; the frame's axes do not.
        const Transform& t = transform();
        Mat4 world = poseOf(t) * localFrame;
        world[3] = Vec4(t.transformPoint(anchor), 1);
        s.frameOwn = glm::inverse(poseOf(t)) * world;
        if (other) {
            const Transform& ot = other->transform();
            Mat4 connected = glm::inverse(poseOf(ot)) * world;
            if (!autoConfigureConnectedAnchor) connected[3] = Vec4(connectedAnchor, 1);
            s.frameConnected = connected;
        } else {
            s.frameConnected = world;
            if (!autoConfigureConnectedAnchor) s.frameConnected[3] = Vec4(connectedAnchor, 1);
        }
        s.framesKnown = true;
    }

    // Frames relative to the bodies' centres of mass (turned like their objects).
    auto bodyLocal = [](const Vec3& com, const Mat4& objectFrame) {
        return bt(glm::translate(Mat4(1.f), -com) * objectFrame);
    };
    const btTransform fa = bodyLocal(comA, s.frameOwn);
    const btTransform fb = other ? bodyLocal(comB, s.frameConnected) : bt(s.frameConnected);

    btTypedConstraint* c = nullptr;
    switch (kind()) {
        case Kind::Character: {
            auto* cj = static_cast<CharacterJoint*>(this);
            btGeneric6DofSpring2Constraint* g =
                b ? new btGeneric6DofSpring2Constraint(*a, *b, fa, fb) : new btGeneric6DofSpring2Constraint(*a, fa);
            g->setLinearLowerLimit(btVector3(0, 0, 0));
            g->setLinearUpperLimit(btVector3(0, 0, 0));
            const float lo = limitRad(std::min(cj->lowTwistLimit, cj->highTwistLimit), SIMD_PI * 0.99f);
            const float hi = limitRad(std::max(cj->lowTwistLimit, cj->highTwistLimit), SIMD_PI * 0.99f);
            const float s1 = limitRad(std::abs(cj->swing1Limit), SIMD_HALF_PI * 0.95f);
            const float s2 = limitRad(std::abs(cj->swing2Limit), SIMD_PI * 0.99f);
            g->setAngularLowerLimit(btVector3(lo, -s1, -s2));
            g->setAngularUpperLimit(btVector3(hi, s1, s2));
            c = g;
            break;
        }
        case Kind::Fixed:
            if (b) {
                c = new btFixedConstraint(*a, *b, fa, fb);
            } else {
                auto* g = new btGeneric6DofSpring2Constraint(*a, fa);
                g->setLinearLowerLimit(btVector3(0, 0, 0));
                g->setLinearUpperLimit(btVector3(0, 0, 0));
                g->setAngularLowerLimit(btVector3(0, 0, 0));
                g->setAngularUpperLimit(btVector3(0, 0, 0));
                c = g;
            }
            break;
        case Kind::Hinge: {
            auto* hj = static_cast<HingeJoint*>(this);
            btHingeConstraint* h = b ? new btHingeConstraint(*a, *b, fa, fb) : new btHingeConstraint(*a, fa);
            if (hj->useLimits)
                h->setLimit(std::min(hj->minLimit, hj->maxLimit) * kDeg2Rad,
                            std::max(hj->minLimit, hj->maxLimit) * kDeg2Rad);
            c = h;
            break;
        }
    }
    s.constraint.reset(c);
    s.world = dw;
    s.a = a;
    s.b = b;
    s.ownBody = own;
    s.otherBody = other;
    s.comA = comA;
    s.comB = comB;
    dw->addConstraint(c, !enableCollision);
    s.inWorld = true;
}

void Joint::describe(ClassBuilder<Joint>& c) {
    c.field("connectedBody", &Joint::connectedBody)
        .field("anchor", &Joint::anchor)
        .field("axis", &Joint::axis)
        .field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
        .field("connectedAnchor", &Joint::connectedAnchor)
        .field("enableCollision", &Joint::enableCollision);
}

void CharacterJoint::describe(ClassBuilder<CharacterJoint>& c) {
    c.field("swingAxis", &CharacterJoint::swingAxis)
        .field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
        .field("highTwistLimit", &CharacterJoint::highTwistLimit)
        .field("swing1Limit", &CharacterJoint::swing1Limit)
        .field("swing2Limit", &CharacterJoint::swing2Limit);
}

void HingeJoint::describe(ClassBuilder<HingeJoint>& c) {
    c.field("useLimits", &HingeJoint::useLimits)
        .field("minLimit", &HingeJoint::minLimit)
        .field("maxLimit", &HingeJoint::maxLimit);
}

}  // namespace pf
