// Queries: rays, sweeps and overlaps against the colliders as they are now.
#include "platform/Physics.h"

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf {
namespace detail {

// ---- queries ---------------------------------------------------------------------------------

namespace {
// Gathers the client object of each broadphase proxy the ray visits. The base class fields have to
// be filled in here, because Bullet's broadphase reads them for its ray against box tests.
struct CollectRay : btBroadphaseRayCallback {
    std::vector<btCollisionObject*>& out;
    CollectRay(std::vector<btCollisionObject*>& o, const btVector3& from, const btVector3& to) : out(o) {
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a huge inverse instead of a division by zero. A ray along (0,
            // 0, -1) yields inverses (large, large, -1) and signs (0, 0, 1); the sign picks which
            // corner of a box is the near one on that axis.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // With dir at unit length, this dot product is the length of the segment, so boxes beyond
        // its end are not visited.
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* p) override {
        out.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};
struct CollectBox : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*>& out;
    explicit CollectBox(std::vector<btCollisionObject*>& o) : out(o) {}
    bool process(const btBroadphaseProxy* p) override {
        out.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};

// Turns broadphase objects into collider states. A body is one broadphase object for all its solid
// colliders, so touching its box brings in each of them that has a shape and a child slot; the
// exact test of each collider is left to the caller.
void expand(const std::vector<btCollisionObject*>& objs, std::vector<ColliderState*>& out) {
    for (btCollisionObject* o : objs) {
        Proxy* p = proxyOf(o);
        // Objects that carry no Proxy have no collider to report and are passed over.
        if (!p) continue;
        if (p->kind == ProxyKind::Body) {
            for (ColliderState* c : p->body->solids)
                if (c->shape && c->childIndex >= 0) out.push_back(c);
        } else if (p->collider) {
            out.push_back(p->collider);
        }
    }
}
}  // namespace

// May return null, for a collider that has no physics state; callers have to check.
ColliderState* PhysicsImpl::stateOf(Collider& c) { return c.state_ ? c.state_.get() : nullptr; }

// Appends the colliders whose broadphase boxes are met by a box of half extents `half` moving from
// `from` to `to`; rays pass a zero half. The result is a rough preselection in no order of
// distance.
void PhysicsImpl::candidates(const Vec3& from, const Vec3& to, const Vec3& half, std::vector<ColliderState*>& out) {
    std::vector<btCollisionObject*> objs;
    // A segment this short gives no usable direction to normalize in CollectRay, so a box around
    // both ends, grown by half, is tested instead.
    if (glm::length(to - from) < 1e-6f) {
        candidatesInBox(glm::min(from, to) - half, glm::max(from, to) + half, out);
        return;
    }
    CollectRay cb(objs, toBt(from), toBt(to));
    broadphase.rayTest(toBt(from), toBt(to), cb, toBt(-half), toBt(half));
    expand(objs, out);
}

void PhysicsImpl::candidatesInBox(const Vec3& lo, const Vec3& hi, std::vector<ColliderState*>& out) {
    std::vector<btCollisionObject*> objs;
    CollectBox cb(objs);
    broadphase.aabbTest(toBt(lo), toBt(hi), cb);
    expand(objs, out);
}

// The filter shared by rays, sweeps and overlaps, run before the costlier shape tests.
bool PhysicsImpl::accepts(const ColliderState& c, uint32_t mask, bool triggers) const {
    if (!c.registered || !c.shape) return false;
    if (c.trigger && !triggers) return false;
    int layer = c.gameObject().layer();
    // Bit n of the mask stands for layer n: mask 5 (binary 101) accepts layers 0 and 2 and rejects
    // 1. The `& 31` keeps the shift within the 32 bits of the mask.
    return (mask >> (layer & 31)) & 1u;
}

// Cuts a ray to the part that can meet anything, by clipping it against the broadphase bounds
// grown by pad. Returns -1 on a miss. An infinite maxDist becomes a finite length here, which
// callers need to compute an end point. d must be of unit length for the result to be a distance.
float PhysicsImpl::clipLength(const Vec3& o, const Vec3& d, float maxDist, float pad) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    Vec3 mn = toVec(lo) - Vec3(pad), mx = toVec(hi) + Vec3(pad);
    // Written as a negated test so that NaN bounds are rejected as well as inverted ones.
    if (!(mn.x <= mx.x && mn.y <= mx.y && mn.z <= mx.z)) return -1;
    float t0 = 0, t1 = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to this pair of faces, so it is between them all along or not at
        // all; dividing by the tiny component would give useless numbers.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return -1;
            continue;
        }
        // Distances at which the ray crosses the two faces of this axis; for a negative direction
        // they come out reversed, hence the swap. With bounds from -10.1 to 10.1, origin -15 and
        // direction +1, a is 4.9 and b is 25.1.
        float a = (mn[i] - o[i]) / d[i], b = (mx[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // The entry lies past the exit, so the ray misses. As t0 starts at 0, this also rejects
        // bounds that lie wholly behind the origin.
        if (t0 > t1) return -1;
    }
    // One unit of slack keeps the end point beyond the far face, so an exit at 25.1 with no limit
    // gives 26.1. The limit still wins when it is shorter.
    return std::min(maxDist, t1 + 1.f);
}

// Converts a shape-level hit into the public result. The rigidbody is left unset for a collider
// without a body.
RaycastHit PhysicsImpl::makeHit(const ColliderState& c, const ShapeHit& h) const {
    RaycastHit r;
    r.point = h.point;
    r.normal = h.normal;
    r.distance = h.distance;
    r.collider = &c.self;
    if (c.body) r.rigidbody = &c.body->self;
    r.gameObject = &c.gameObject();
    r.triangleIndex = h.triangle;
    // Texture and barycentric coordinates need a real triangle of the source mesh, so a mesh
    // collider tested as a convex hull does not get them.
    if (h.triangle >= 0 && c.mesh && !c.meshAsHull) meshHitInfo(c, h.triangle, h.point, r.textureCoord, r.barycentricCoordinate);
    return r;
}

namespace {
// Hits arrive in candidate order, so even a nearest-only query must collect them all and sort
// before cutting to one. The stable sort keeps candidate order between equal distances.
void sortHits(std::vector<RaycastHit>& hits, bool all) {
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    if (!all && hits.size() > 1) hits.resize(1);
}
// Non-finite input is logged as an error, while a distance of zero or less or a direction near
// zero length quietly yields no hits. Only NaN is refused for maxDist, because infinity is the
// default and means no limit.
bool validQuery(const Vec3& origin, const Vec3& dir, float maxDist, const char* what) {
    if (!finite(origin) || !finite(dir) || std::isnan(maxDist)) {
        log::error(std::string("Physics.") + what + ": origin, direction and distance must be finite");
        return false;
    }
    return maxDist > 0 && glm::length(dir) >= kEpsilon;
}
}  // namespace

// Entry point for rays from outside a step: brings the world and the broadphase boxes up to date,
// then casts. An outdated box could drop a collider before its exact test.
std::vector<RaycastHit> PhysicsImpl::ray(const Vec3& origin, const Vec3& dirIn, float maxDist, uint32_t mask,
                                         bool triggers, bool all) {
    if (!validQuery(origin, dirIn, maxDist, "raycast")) return {};
    syncForQuery();
    refreshAabbs();
    return rayAsIs(origin, glm::normalize(dirIn), maxDist, mask, triggers, all);
}

// The cast itself, without any syncing, which is what lets VehicleRaycaster use it in the middle
// of a step. The caller must pass a finite origin and a direction of unit length.
std::vector<RaycastHit> PhysicsImpl::rayAsIs(const Vec3& origin, const Vec3& dir, float maxDist, uint32_t mask,
                                             bool triggers, bool all) {
    std::vector<RaycastHit> hits;
    float len = clipLength(origin, dir, maxDist, 0.1f);
    if (len <= 0) return hits;
    std::vector<ColliderState*> cands;
    candidates(origin, origin + dir * len, Vec3(0), cands);
    for (ColliderState* c : cands) {
        if (!accepts(*c, mask, triggers)) continue;
        if (auto h = rayCollider(*c, origin, dir, len)) hits.push_back(makeHit(*c, *h));
    }
    sortHits(hits, all);
    return hits;
}

// Moves a convex shape with fixed rotation along dirIn and reports what it touches, nearest first.
// `skip` leaves one collider out of the results and may be null.
std::vector<RaycastHit> PhysicsImpl::sweep(const btConvexShape& shape, const Vec3& from, const Quat& rot,
                                           const Vec3& dirIn, float maxDist, uint32_t mask, bool triggers, bool all,
                                           const ColliderState* skip, int) {
    std::vector<RaycastHit> hits;
    if (!validQuery(from, dirIn, maxDist, "sweep")) return hits;
    syncForQuery();
    refreshAabbs();
    Vec3 dir = glm::normalize(dirIn);
    btVector3 lo, hi;
    shape.getAabb(btTransform(toBt(rot)), lo, hi);
    // The broadphase test grows boxes equally to both sides, so the larger reach per axis is
    // taken: a shape spanning -1 to 2 around its origin gets a half extent of 2.
    Vec3 half = glm::max(glm::abs(toVec(lo)), glm::abs(toVec(hi)));
    // The bounds are padded by the shape's half diagonal, since the shape can touch something
    // while its centre passes outside them. A sphere of radius 0.5 pads by about 0.87 + 0.1.
    float len = clipLength(from, dir, maxDist, glm::length(half) + 0.1f);
    if (len <= 0) return hits;
    Vec3 to = from + dir * len;
    std::vector<ColliderState*> cands;
    candidates(from, to, half, cands);
    btTransform t0(toBt(rot), toBt(from)), t1(toBt(rot), toBt(to));
    for (ColliderState* c : cands) {
        if (c == skip || !accepts(*c, mask, triggers)) continue;
        // A solid collider that is part of a body is hosted by the body's Bullet object; others
        // have an object of their own.
        btCollisionObject* host = c->solidChild() ? static_cast<btCollisionObject*>(c->body->rb) : c->object.get();
        if (auto h = sweepCollider(*c, shape, t0, t1, host)) hits.push_back(makeHit(*c, *h));
    }
    sortHits(hits, all);
    return hits;
}

// Returns colliders that overlap the shape at pose `at`, unsorted. lo and hi must enclose the
// shape at that pose, because colliders outside that box are never tested. firstOnly stops at the
// first overlap, for yes or no questions.
std::vector<ColliderState*> PhysicsImpl::overlapConvex(const btConvexShape& shape, const btTransform& at, const Vec3& lo,
                                                      const Vec3& hi, uint32_t mask, bool triggers, bool firstOnly) {
    std::vector<ColliderState*> out;
    syncForQuery();
    refreshAabbs();
    std::vector<ColliderState*> cands;
    candidatesInBox(lo, hi, cands);
    for (ColliderState* c : cands) {
        if (!accepts(*c, mask, triggers)) continue;
        if (convexOverlaps(*c, shape, at, 0.f)) {
            out.push_back(c);
            if (firstOnly) break;
        }
    }
    return out;
}


namespace {

// Wheel rays of a Bullet raycast vehicle through the engine's ray query, inside the step.
class VehicleRaycaster : public btVehicleRaycaster {
public:
    // The const is cast away only to fit Ref<Rigidbody>; the body is compared by address and not
    // changed through it.
    VehicleRaycaster(PhysicsImpl& p, uint32_t mask, const Rigidbody* ignore) : phys_(p), mask_(mask), ignore_(const_cast<Rigidbody*>(ignore)) {}

    // Reports the nearest usable hit of the wheel ray from `from` to `to`, or null when there is
    // none, in which case result is left untouched.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Vec3 origin = toVec(from), d = toVec(to - from);
        float len = glm::length(d);
        if (!(len > kEpsilon) || !finite(origin) || !finite(d)) return nullptr;
        // Bullet is mid-step: the world is already up to date, and must not be touched now.
        for (const RaycastHit& h : phys_.rayAsIs(origin, d / len, len, mask_, false, true)) {
            Rigidbody* body = h.rigidbody.get();
            if (ignore_ && body == ignore_.get()) continue;
            ColliderState* c = h.collider ? phys_.stateOf(*h.collider.get()) : nullptr;
            if (!c) continue;
            btRigidBody* hit = c->solidChild() ? c->body->rb : c->object.get();
            if (!hit) continue;
            result.m_hitPointInWorld = toBt(h.point);
            result.m_hitNormalInWorld = toBt(h.normal);
            // Bullet expects the position along the ray as a fraction from 0 to 1: a hit at 0.3 on
            // a ray 1.2 long gives 0.25.
            result.m_distFraction = h.distance / len;
            return hit;
        }
        return nullptr;
    }

private:
    PhysicsImpl& phys_;
    uint32_t mask_;
    Ref<Rigidbody> ignore_;
};

}  // namespace

}  // namespace detail

// The raycaster keeps a reference to this object's implementation, so it must not be used after
// this Physics is destroyed.
std::unique_ptr<btVehicleRaycaster> Physics::makeVehicleRaycaster(uint32_t layerMask, const Rigidbody* ignore) {
    return std::make_unique<detail::VehicleRaycaster>(*impl_, layerMask, ignore);
}

using detail::PhysicsImpl;

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                                           QueryTriggers triggers) {
    auto hits = impl_->ray(origin, direction, maxDistance, layerMask, impl_->includeTriggers(triggers), false);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
    return impl_->ray(origin, direction, maxDistance, layerMask, impl_->includeTriggers(triggers), true);
}

std::optional<RaycastHit> Physics::linecast(const Vec3& start, const Vec3& end, uint32_t layerMask, QueryTriggers triggers) {
    Vec3 d = end - start;
    float len = glm::length(d);
    // Coincident points give no hit. The negated comparison also catches a NaN length, before the
    // division below.
    if (!(len > 0)) return std::nullopt;
    return raycast(start, d / len, len, layerMask, triggers);
}

std::optional<RaycastHit> Physics::sphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                              uint32_t layerMask, QueryTriggers triggers) {
    auto hits = sphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> Physics::sphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                               uint32_t layerMask, QueryTriggers triggers) {
    // A zero radius is accepted and handled as a plain ray. A negative or NaN radius is logged
    // first and then takes the same path.
    if (!(radius > 0) || !std::isfinite(radius)) {
        if (!(radius >= 0)) log::error("Physics.sphereCast: radius must be a positive number");
        return impl_->ray(origin, direction, maxDistance, layerMask, impl_->includeTriggers(triggers), true);
    }
    btSphereShape sphere(radius);
    return impl_->sweep(sphere, origin, identity(), direction, maxDistance, layerMask, impl_->includeTriggers(triggers), true);
}

namespace {
// A capsule shape and pose for the segment p1-p2.
std::unique_ptr<btCapsuleShape> capsuleFor(const Vec3& p1, const Vec3& p2, float radius, Vec3& centre, Quat& rot) {
    Vec3 axis = p2 - p1;
    float len = glm::length(axis);
    centre = (p1 + p2) * 0.5f;
    rot = len > kEpsilon ? fromToRotation(vec::up, axis / len) : identity();
    return std::make_unique<btCapsuleShape>(radius, len);
}
}  // namespace

std::optional<RaycastHit> Physics::capsuleCast(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                               float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    auto hits = capsuleCastAll(p1, p2, radius, direction, maxDistance, layerMask, triggers);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> Physics::capsuleCastAll(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                                float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    // Unlike sphereCastAll, a zero radius is refused here, with no fallback to a ray.
    if (!detail::finite(p1) || !detail::finite(p2) || !(radius > 0) || !std::isfinite(radius)) {
        log::error("Physics.capsuleCast: points must be finite and the radius positive");
        return {};
    }
    Vec3 centre;
    Quat rot;
    auto shape = capsuleFor(p1, p2, radius, centre, rot);
    return impl_->sweep(*shape, centre, rot, direction, maxDistance, layerMask, impl_->includeTriggers(triggers), true);
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& centre, float radius, uint32_t layerMask, QueryTriggers triggers) {
    std::vector<Collider*> out;
    if (!detail::finite(centre) || !(radius >= 0) || !std::isfinite(radius)) {
        log::error("Physics.overlapSphere: centre and radius must be finite (radius >= 0)");
        return out;
    }
    // Radius 0 is allowed and works as a point test; the shape still gets a tiny positive size.
    btSphereShape sphere(std::max(radius, 1e-6f));
    for (auto* c : impl_->overlapConvex(sphere, btTransform(btQuaternion::getIdentity(), detail::toBt(centre)),
                                        centre - Vec3(radius), centre + Vec3(radius), layerMask,
                                        impl_->includeTriggers(triggers), false))
        out.push_back(&c->self);
    return out;
}

bool Physics::checkSphere(const Vec3& centre, float radius, uint32_t layerMask, QueryTriggers triggers) {
    if (!detail::finite(centre) || !(radius >= 0) || !std::isfinite(radius)) {
        log::error("Physics.checkSphere: centre and radius must be finite (radius >= 0)");
        return false;
    }
    btSphereShape sphere(std::max(radius, 1e-6f));
    return !impl_->overlapConvex(sphere, btTransform(btQuaternion::getIdentity(), detail::toBt(centre)), centre - Vec3(radius),
                                 centre + Vec3(radius), layerMask, impl_->includeTriggers(triggers), true)
                .empty();
}

bool Physics::checkCapsule(const Vec3& p1, const Vec3& p2, float radius, uint32_t layerMask, QueryTriggers triggers) {
    if (!detail::finite(p1) || !detail::finite(p2) || !(radius > 0) || !std::isfinite(radius)) {
        log::error("Physics.checkCapsule: points must be finite and the radius positive");
        return false;
    }
    Vec3 centre;
    Quat rot;
    auto shape = capsuleFor(p1, p2, radius, centre, rot);
    // Growing the box of the two end points by the radius encloses the capsule at any tilt:
    // (0,0,0) and (0,2,0) with radius 0.5 give (-0.5,-0.5,-0.5) to (0.5,2.5,0.5).
    Vec3 lo = glm::min(p1, p2) - Vec3(radius), hi = glm::max(p1, p2) + Vec3(radius);
    return !impl_->overlapConvex(*shape, detail::toBt(centre, rot), lo, hi, layerMask, impl_->includeTriggers(triggers), true)
                .empty();
}


}  // namespace pf
