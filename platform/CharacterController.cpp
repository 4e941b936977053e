/*
 * Moves an upright capsule through the physics world by sweeping its shape. A move first pushes
 * the capsule out of overlaps, lifts it over low steps, slides it sideways and applies vertical
 * motion last, while a local Mover gathers contact flags and hits. The outcome goes to the
 * transform and is kept as flags and velocity. Flags from one move decide whether the next may
 * step up, and simpleMove() uses them to reset the fall speed it builds up between calls.
 */
#include "platform/CharacterController.h"

#include "platform/Log.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf {

using detail::ColliderState;
using detail::PhysicsImpl;
using detail::toBt;
using detail::toVec;

namespace {

constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;

// Everything the controller collides with: solid colliders on layers that meet its own,
// never itself.
struct Mover {
    PhysicsImpl& phys;
    ColliderState& self;
    const btConvexShape& shape;
    // One bit per layer; bit l is set when colliders on layer l block the controller.
    uint32_t mask;
    float skin;
    // A surface is walkable when its normal's y is at least this: a 45 degree limit gives about
    // 0.707.
    float cosSlope;
    // Half the capsule's straight part, without the round caps.
    float halfCylinder;
    uint32_t flags = 0;
    std::vector<ControllerColliderHit> hits;

    // Takes the first sweep result as the hit to stop at, so it depends on the sweep's order. It
    // leaves flags and hits alone; slide() records those.
    std::optional<RaycastHit> cast(const Vec3& from, const Vec3& dir, float dist) {
        auto all = phys.sweep(shape, from, identity(), dir, dist, mask, false, false, &self);
        if (all.empty()) return std::nullopt;
        return all.front();
    }

    // Sorts a contact by its height on the capsule: with halfCylinder 0.5, a point 0.8 below the
    // centre is Below and one 0.2 below it is Sides. Bits add up over the whole move.
    void classify(const Vec3& centre, const RaycastHit& h) {
        float dy = h.point.y - centre.y;
        if (dy < -halfCylinder - 1e-3f) flags |= collisionFlags::Below;
        else if (dy > halfCylinder + 1e-3f) flags |= collisionFlags::Above;
        else flags |= collisionFlags::Sides;
    }

    // Moves centre by motion, sliding along surfaces. down: stop on walkable ground.
    void slide(Vec3& centre, Vec3 motion, bool horizontal, bool down) {
        Vec3 original = motion;
        for (int i = 0; i < kSlideIterations; ++i) {
            float len = glm::length(motion);
            if (len < 1e-6f) return;
            Vec3 dir = motion / len;
            // Looks one skin width further than the motion, so the gap is also kept from surfaces
            // just past its end.
            auto h = cast(centre, dir, len + skin);
            if (!h) {
                centre += motion;
                return;
            }
            // Stops a skin width short of the surface: length 1, skin 0.08 and a hit at 0.5 give a
            // travel of 0.42 and leave 0.58 to slide.
            float travel = std::clamp(h->distance - skin, 0.f, len);
            centre += dir * travel;
            classify(centre, *h);
            hits.push_back({h->collider, h->point, h->normal, dir, travel});
            motion -= dir * travel;
            Vec3 n = h->normal;
            bool walkable = n.y >= cosSlope;
            if (down && walkable) return;  // landed
            if (horizontal && !walkable) {
                // Walls and steep slopes block sideways motion without lifting the controller.
                n.y = 0;
                n = normalize(n);
                if (glm::length(n) < kEpsilon) return;
            }
            // Removes the part of the motion that runs into the surface; the rest follows it,
            // uphill on a walkable slope.
            motion -= n * glm::dot(motion, n);
            // In a corner the surfaces can turn the rest back against the requested direction;
            // stopping here prevents jitter.
            if (glm::dot(motion, original) <= 0) return;
        }
    }

    // Pushes the capsule out of anything it has come to overlap.
    void recover(Vec3& centre) {
        struct Contacts : btCollisionWorld::ContactResultCallback {
            const Mover& m;
            const btCollisionObject* probe;
            Vec3 push{0};
            bool any = false;
            Contacts(const Mover& mv, const btCollisionObject* p) : m(mv), probe(p) {}
            // Replaces Bullet's own group and mask test. It rejects the controller itself,
            // triggers and bodies whose shape is still the empty placeholder; layers are checked
            // per contact below.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
                auto* p = detail::proxyOf(o);
                if (!p) return true;
                if (p == &m.self.proxy || p->kind == detail::ProxyKind::Trigger) return false;
                if (p->kind == detail::ProxyKind::Body && p->body->rb->getCollisionShape() == &p->body->empty) return false;
                return true;
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                     const btCollisionObjectWrapper* w1, int, int) override {
                // A negative distance is penetration depth; touching or barely overlapping
                // contacts are ignored.
                if (cp.getDistance() >= -1e-4f) return 0;
                bool probeIs0 = w0->getCollisionObject() == probe;
                const btCollisionObjectWrapper* other = probeIs0 ? w1 : w0;
                if (const ColliderState* c = detail::colliderOf(detail::ownShapeOf(other)))
                    if (c == &m.self || c->trigger || !((m.mask >> (c->layer & 31)) & 1u)) return 0;
                Vec3 n = toVec(cp.m_normalWorldOnB);
                // Bullet's normal points from the second object to the first, so it is flipped
                // when the probe is second and push leads the probe outwards.
                if (!probeIs0) n = -n;
                push += n * float(-cp.getDistance());
                any = true;
                return 0;
            }
        };
        btCollisionObject probe;
        probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
        for (int i = 0; i < kRecoverIterations; ++i) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
            Contacts cb(*this, &probe);
            phys.dyn.contactTest(&probe, cb);
            if (!cb.any) return;
            // Depths of several contact points add up, so half the sum is applied: two points 0.02
            // deep with the same normal move the capsule 0.02. A single point is worked off over
            // the passes.
            centre += cb.push * 0.5f + normalize(cb.push) * 1e-4f;
        }
    }
};

}  // namespace

// Bad input leaves the transform alone: a disabled controller returns None, and a non-finite
// motion returns the flags of the previous move.
uint32_t CharacterController::move(const Vec3& motion) {
    ColliderState& s = state();
    if (!s.registered || !s.phys) {
        log::warning("CharacterController.move called on a disabled controller on " + detail::describeObject(*this));
        return collisionFlags::None;
    }
    if (!detail::finite(motion)) {
        log::error("CharacterController.move: motion is not finite on " + detail::describeObject(*this) + "; ignored");
        return flags_;
    }
    PhysicsImpl& phys = *s.phys;
    phys.syncForQuery();
    phys.refreshAabbs();
    float dt = world().time.dt();
    // Has to be read before flags_ is cleared, since it rests on the previous move's Below bit.
    bool wasGrounded = isGrounded();
    flags_ = collisionFlags::None;
    if (glm::length(motion) < minMoveDistance || !s.shape) {
        velocity_ = Vec3(0);
        return flags_;
    }
    auto* capsule = static_cast<btCapsuleShape*>(s.shape.get());
    uint32_t mask = 0;
    for (int l = 0; l < kLayerCount; ++l)
        if (phys.layersMeet(s.layer, l)) mask |= 1u << l;
    // The lower bound keeps some gap even when skinWidth is zero or negative.
    float skin = std::max(1e-3f, std::isfinite(skinWidth) ? skinWidth : 0.08f);
    Mover m{phys, s, *capsule, mask, skin, std::cos(std::clamp(slopeLimit, 0.f, 90.f) * kDeg2Rad),
            float(capsule->getHalfHeight()), 0, {}};

    // Taken before recover(), so the push out of overlaps also counts in the displacement and the
    // velocity.
    Vec3 start = detail::toVec(phys.colliderPose(s).getOrigin());
    Vec3 centre = start;
    m.recover(centre);
    Vec3 horizontal(motion.x, 0, motion.z);
    float vertical = motion.y;
    float lift = 0;
    float step = std::isfinite(stepOffset) ? std::max(0.f, stepOffset) : 0.f;
    if (glm::length(horizontal) > 1e-6f && step > 0 && wasGrounded) {
        // Step up first so low ledges are walked over, then settle back down.
        auto up = m.cast(centre, vec::up, step + skin);
        // A low ceiling shortens the lift: with a step of 0.3, skin 0.08 and a hit at 0.2, the
        // capsule rises 0.12.
        lift = up ? std::clamp(up->distance - skin, 0.f, step) : step;
        centre.y += lift;
    }
    m.slide(centre, horizontal, true, false);
    if (vertical > 0) m.slide(centre, Vec3(0, vertical, 0), false, false);
    // The lift is taken back together with the fall: lift 0.3 and vertical -0.05 give 0.35
    // downwards, and walkable ground ends the descent early.
    float down = lift + std::max(0.f, -vertical);
    if (down > 0) m.slide(centre, Vec3(0, -down, 0), false, true);

    Vec3 displacement = centre - start;
    Transform& tf = transform();
    // Adds the displacement instead of assigning centre, because the capsule's centre may be
    // offset from the object's position.
    tf.setPosition(tf.position() + displacement);
    phys.syncCollider(s, true);
    flags_ = m.flags;
    velocity_ = dt > 0 ? displacement / dt : Vec3(0);
    if (onControllerColliderHit) {
        auto cb = onControllerColliderHit;  // the handler may replace itself
        // Runs after position, flags and velocity are set, so handlers see the finished move.
        for (auto& h : m.hits) cb(h);
    }
    return flags_;
}

bool CharacterController::simpleMove(const Vec3& speed) {
    if (!detail::finite(speed)) {
        log::error("CharacterController.simpleMove: speed is not finite on " + detail::describeObject(*this) + "; ignored");
        return isGrounded();
    }
    float dt = world().time.dt();
    ColliderState& s = state();
    // Without a physics world the standard gravity stands in.
    float g = s.phys ? s.phys->gravity.y : -9.81f;
    // Speed builds up over calls: at dt 0.02 and gravity -9.81 the first call from rest gives
    // -0.196 units/s, a drop of about 0.004.
    fallSpeed_ += g * dt;
    move(Vec3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
    // Without this reset the speed would keep growing on the ground, and walking off a ledge would
    // start at full fall speed.
    if (isGrounded() && fallSpeed_ < 0) fallSpeed_ = 0;
    if ((flags_ & collisionFlags::Above) && fallSpeed_ > 0) fallSpeed_ = 0;
    return isGrounded();
}

void CharacterController::describe(ClassBuilder<CharacterController>& c) {
    c.field("center", &CharacterController::center);
    c.field("radius", &CharacterController::radius);
    c.field("height", &CharacterController::height);
    c.field("slopeLimit", &CharacterController::slopeLimit);
    c.field("stepOffset", &CharacterController::stepOffset);
    c.field("skinWidth", &CharacterController::skinWidth);
    c.field("minMoveDistance", &CharacterController::minMoveDistance);
}

}  // namespace pf
