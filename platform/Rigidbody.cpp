/*
 * Connects the component to its Bullet body, which lives in a BodyState. Velocities are read from
 * and written to Bullet directly, while teleports go through the transform. Forces are only added
 * up in the state's pending sums here. Changes to the mass centre mark the body dirty, and the
 * getters that depend on it bring the body up to date first. Setters and force calls log and
 * ignore values that are not finite.
 */
#include "platform/Rigidbody.h"

#include "platform/Log.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf {

using detail::BodyState;
using detail::PhysicsImpl;
using detail::toBt;
using detail::toVec;

namespace {
// Kept out of line so that the message building does not weigh on the callers' normal path.
[[gnu::noinline]] void reportNotFinite(const Rigidbody& rb, const char* what) {
    log::error(std::string("Rigidbody.") + what + ": value is not finite on " + detail::describeObject(rb) + "; ignored");
}

inline bool checkFinite(const Vec3& v, const Rigidbody& rb, const char* what) {
    if (detail::finite(v)) [[likely]]
        return true;
    reportNotFinite(rb, what);
    return false;
}

// Sums a push into the field for its mode, or that field's angular twin. Two Force calls of (0,
// 10, 0) and (0, 5, 0) leave (0, 15, 0). Nothing reaches Bullet here.
[[gnu::always_inline]] inline void accumulate(detail::Pending& p, const Vec3& v, ForceMode mode, bool angular) {
    switch (mode) {
        case ForceMode::Force: (angular ? p.torque : p.force) += v; break;
        case ForceMode::Acceleration: (angular ? p.angAccel : p.accel) += v; break;
        case ForceMode::Impulse: (angular ? p.angImpulse : p.impulse) += v; break;
        case ForceMode::VelocityChange: (angular ? p.angVelChange : p.velChange) += v; break;
    }
    p.any = true;
}
[[gnu::noinline]] void pushAtPosition(Rigidbody& r, BodyState& b, const Vec3& f, const Vec3& p, ForceMode mode) {
    // Bullet's origin can be used only if the body is in the world, its shapes are up to date and
    // the transform has not changed since; otherwise worldCenterOfMass refreshes the body first.
    bool current = b.inWorld && !b.shapeDirty && b.version == r.transform().version();
    Vec3 com = current ? toVec(b.body.getWorldTransform().getOrigin()) : r.worldCenterOfMass();
    accumulate(b.pending, f, mode, false);
    // The lever arm gives the turning part: a force of (0, 0, 10) applied 2 units along x from the
    // centre of mass adds a torque of (0, -20, 0).
    accumulate(b.pending, glm::cross(p - com, f), mode, true);
}
}  // namespace

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

// Const because const getters need the state too, hence the const_cast. It replaces whatever
// state_ held.
BodyState& Rigidbody::makeState() const {
    state_ = std::make_unique<BodyState>(const_cast<Rigidbody&>(*this));
    return *state_;
}

btRigidBody* Rigidbody::bulletBody() const { return state().rb; }

void Rigidbody::onEnable() { PhysicsImpl::of(world())->addBody(state()); }
void Rigidbody::onDisable() {
    // Looks at state_ itself: without a state there is nothing to remove.
    if (state_ && state_->registered && state_->phys) state_->phys->removeBody(*state_);
}

Vec3 Rigidbody::velocity() const { return toVec(state().rb->getLinearVelocity()); }

void Rigidbody::setVelocity(const Vec3& v) {
    if (!checkFinite(v, *this, "velocity")) return;
    BodyState& b = state();
    b.rb->setLinearVelocity(toBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, so without this it would stay where
    // it is.
    if (!isKinematic) b.rb->activate(true);
}

Vec3 Rigidbody::angularVelocity() const { return toVec(state().rb->getAngularVelocity()); }

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (!checkFinite(w, *this, "angularVelocity")) return;
    BodyState& b = state();
    b.rb->setAngularVelocity(toBt(w));
    if (!isKinematic) b.rb->activate(true);
}

Vec3 Rigidbody::getPointVelocity(const Vec3& p) const {
    const btRigidBody& rb = state().body;  // not through rb: one load less on a hot path
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x offset.
    // With v = (1, 0, 0), w = (0, 1, 0) and an offset of (2, 0, 0) the result is (1, 0, -2).
    return toVec(rb.getVelocityInLocalPoint(toBt(p) - rb.getWorldTransform().getOrigin()));
}

Vec3 Rigidbody::getRelativePointVelocity(const Vec3& local) const {
    // Only the point is converted; the velocity comes back in world axes.
    return getPointVelocity(transform().transformPoint(local));
}

Vec3 Rigidbody::position() const {
    BodyState& b = state();
    // Differing versions mean the transform was changed after the physics last matched it, so the
    // transform holds the newer pose.
    if (!b.registered || b.version != transform().version()) return transform().position();
    return b.objectPosition();
}

Quat Rigidbody::rotation() const {
    BodyState& b = state();
    if (!b.registered || b.version != transform().version()) return transform().rotation();
    return b.objectRotation();
}

// Teleports go through the transform: the next sync places the body and keeps its velocity.
void Rigidbody::setPosition(const Vec3& p) {
    if (checkFinite(p, *this, "position")) transform().setPosition(p);
}

void Rigidbody::setRotation(const Quat& q) {
    if (!detail::finite(q)) {
        log::error("Rigidbody.rotation: value is not finite on " + detail::describeObject(*this) + "; ignored");
        return;
    }
    transform().setRotation(q);
}

void Rigidbody::movePosition(const Vec3& p) {
    if (!checkFinite(p, *this, "movePosition")) return;
    BodyState& b = state();
    // Only records the target; a second call before it is used replaces the first.
    b.movePos = p;
    b.moving = true;
}

void Rigidbody::moveRotation(const Quat& q) {
    // A quaternion of almost no length has no direction, and normalizing it below would divide by
    // about zero.
    if (!detail::finite(q) || glm::length(q) < kEpsilon) {
        log::error("Rigidbody.moveRotation: rotation is not valid on " + detail::describeObject(*this) + "; ignored");
        return;
    }
    BodyState& b = state();
    b.moveRot = glm::normalize(q);
    b.moving = true;
}

Vec3 Rigidbody::centerOfMass() const {
    BodyState& b = state();
    // A pending change to the shapes may move the centre, so the body is brought up to date before
    // com is read.
    if (b.phys) b.phys->ensureBody(b);
    return b.com;
}

void Rigidbody::setCenterOfMass(const Vec3& local) {
    if (!checkFinite(local, *this, "centerOfMass")) return;
    BodyState& b = state();
    b.customCom = true;
    b.com = local;
    // Without a physics world there is nobody to tell, so the flag is left on the state itself.
    if (b.phys) b.phys->markDirty(b);
    else b.shapeDirty = true;
}

void Rigidbody::resetCenterOfMass() {
    BodyState& b = state();
    // Only the flag is cleared; com keeps the custom value until the body is next brought up to
    // date.
    b.customCom = false;
    if (b.phys) b.phys->markDirty(b);
    else b.shapeDirty = true;
}

Vec3 Rigidbody::worldCenterOfMass() const {
    BodyState& b = state();
    if (b.phys) b.phys->ensureBody(b);
    // An unregistered body has no placed Bullet origin to read, so the local centre is taken
    // through the transform.
    if (!b.registered) return transform().transformPoint(b.com);
    return toVec(b.rb->getWorldTransform().getOrigin());
}

Vec3 Rigidbody::inertiaTensor() const {
    BodyState& b = state();
    if (b.phys) b.phys->ensureBody(b);
    return b.inertia;
}

void Rigidbody::setInertiaTensor(const Vec3& d) {
    if (!checkFinite(d, *this, "inertiaTensor")) return;
    // Zero is let through: Bullet gives that axis an inverse inertia of 0, so torque does not turn
    // the body about it.
    if (d.x < 0 || d.y < 0 || d.z < 0) {
        log::error("Rigidbody.inertiaTensor must not be negative on " + detail::describeObject(*this) + "; ignored");
        return;
    }
    BodyState& b = state();
    b.customInertia = true;
    b.inertia = d;
    if (b.appliedValid && !b.appliedKinematic) {
        b.rb->setMassProps(b.appliedMass, toBt(d));
        // setMassProps changes only the local inertia; the world-space tensor has to be recomputed
        // from it.
        b.rb->updateInertiaTensor();
    }
}

void Rigidbody::resetInertiaTensor() {
    BodyState& b = state();
    b.customInertia = false;
    if (b.phys) b.phys->markDirty(b);
    else b.shapeDirty = true;
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    if (checkFinite(f, *this, "addForce")) accumulate(state().pending, f, mode, false);
}

void Rigidbody::addRelativeForce(const Vec3& f, ForceMode mode) {
    // The pending sums are in world axes, so the force is turned by the rotation at the time of
    // the call; later turning does not change it.
    if (checkFinite(f, *this, "addRelativeForce")) accumulate(state().pending, pf::rotate(rotation(), f), mode, false);
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    if (checkFinite(t, *this, "addTorque")) accumulate(state().pending, t, mode, true);
}

void Rigidbody::addRelativeTorque(const Vec3& t, ForceMode mode) {
    if (checkFinite(t, *this, "addRelativeTorque")) accumulate(state().pending, pf::rotate(rotation(), t), mode, true);
}

void Rigidbody::addForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    // x - x is 0 for every finite x and NaN otherwise: one test for all six numbers, summed
    // as a tree so the test does not wait on a chain of additions.
    float probe = ((f.x - f.x) + (f.y - f.y)) + (((f.z - f.z) + (p.x - p.x)) + ((p.y - p.y) + (p.z - p.z)));
    // NaN differs from 0, so one bad number is enough to fail. This needs strict floating point:
    // with finite-math options the compiler may fold x - x to 0 and drop the test.
    if (probe != 0.f) [[unlikely]] {
        reportNotFinite(*this, "addForceAtPosition");
        return;
    }
    // The common push (a force on a body the physics has where it is) stays a leaf; the rest
    // takes the general way.
    BodyState* b = state_.get();
    if (b && mode == ForceMode::Force && b->inWorld && !b->shapeDirty && b->version == transform().version()) [[likely]] {
        // Nothing moved the body since the physics last saw it: its centre of mass is Bullet's origin.
        Vec3 com = toVec(b->body.getWorldTransform().getOrigin());
        b->pending.force += f;
        // Must give the same result as pushAtPosition does for ForceMode::Force.
        b->pending.torque += glm::cross(p - com, f);
        b->pending.any = true;
        return;
    }
    pushAtPosition(*this, state(), f, p, mode);
}

void Rigidbody::addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
        !checkFinite(centre, *this, "addExplosionForce")) {
        log::error("Rigidbody.addExplosionForce: arguments must be finite on " + detail::describeObject(*this));
        return;
    }
    // Distance is measured to the bounds, not the centre of mass, so a centre inside them has
    // distance 0 and gives the full force.
    Vec3 closest = closestPointOnBounds(centre);
    float d = glm::length(closest - centre);
    if (radius > 0 && d > radius) return;
    // Falls off linearly: force 100, radius 10 and distance 4 give 60. A radius of 0 or less means
    // no limit and no falloff.
    float magnitude = radius > 0 ? force * (1.f - d / radius) : force;
    // Lowering the origin tilts the push upwards; the magnitude still uses the real centre.
    Vec3 from = centre - vec::up * upwardsModifier;
    Vec3 dir = closest - from;
    // With the centre inside the bounds and no upwards modifier, dir is zero. The push then heads
    // for the centre of mass, or straight up if that coincides too.
    if (glm::length(dir) < kEpsilon) dir = worldCenterOfMass() - from;
    if (glm::length(dir) < kEpsilon) dir = vec::up;
    accumulate(state().pending, glm::normalize(dir) * magnitude, mode, false);
}

bool Rigidbody::isSleeping() const {
    BodyState& b = state();
    return b.registered && !isKinematic && b.rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    BodyState& b = state();
    if (isKinematic || !b.inWorld) return;
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    // Forces queued before the call are dropped, so they cannot push the body afterwards.
    b.pending = {};
    b.rb->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    BodyState& b = state();
    if (!isKinematic) b.rb->activate(true);
}

Bounds Rigidbody::bounds() const {
    BodyState& b = state();
    // Bounds come from the collider states, so these must first catch up with moved transforms.
    if (b.phys) b.phys->syncForQuery();
    bool any = false;
    Vec3 lo(0), hi(0);
    auto add = [&](const std::vector<detail::ColliderState*>& list) {
        for (auto* c : list) {
            if (!c->shape) continue;
            Bounds cb = detail::worldBounds(*c);
            // The first box replaces lo and hi instead of merging, or their zero start would
            // stretch the result to the world origin. Boxes spanning 2..3 and 5..7 give 2..7, so
            // centre 4.5 and extent 2.5.
            lo = any ? glm::min(lo, cb.min()) : cb.min();
            hi = any ? glm::max(hi, cb.max()) : cb.max();
            any = true;
        }
    };
    add(b.solids);
    // Triggers count only when no solid collider has a shape.
    if (!any) add(b.triggers);
    Bounds out;
    if (!any) {
        out.center = position();
        return out;
    }
    out.center = (lo + hi) * 0.5f;
    out.extents = (hi - lo) * 0.5f;
    return out;
}

Vec3 Rigidbody::closestPointOnBounds(const Vec3& p) const {
    Bounds b = bounds();
    // A point inside the box comes back unchanged.
    return glm::clamp(p, b.min(), b.max());
}

void Rigidbody::describe(ClassBuilder<Rigidbody>& c) {
    // The field names are plain strings, so renaming a member does not rename its field.
    c.field("mass", &Rigidbody::mass);
    c.field("drag", &Rigidbody::drag);
    c.field("angularDrag", &Rigidbody::angularDrag);
    c.field("useGravity", &Rigidbody::useGravity);
    c.field("isKinematic", &Rigidbody::isKinematic);
    c.field("detectCollisions", &Rigidbody::detectCollisions);
    c.field("constraints", &Rigidbody::constraints);
    c.field("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
    c.field("interpolation", &Rigidbody::interpolation);
}

}  // namespace pf
