/*
 * Turns the fields of collider components into Bullet shapes and answers geometric questions about
 * one collider at a time: point inside, ray, sweep, overlap, bounds and the texture coordinates at
 * a mesh hit. buildShape fills a ColliderState with the shape, the buffers that shape points into,
 * a volume and a snapshot of the fields used; the query functions then work from that state and
 * treat a null shape as nothing to hit. The public Collider methods go through the same state, but
 * call syncForQuery first and answer with a fallback or nothing while the collider is not
 * registered. Material reading and writing and the field descriptions are here too.
 */
#include "platform/Collider.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf {

// ---- records ------------------------------------------------------------------------------

Transform* RaycastHit::transform() const {
    // The body's transform when the collider belongs to one, as callers expect.
    if (Rigidbody* rb = rigidbody.get()) return &rb->transform();
    GameObject* o = gameObject.get();
    return o ? &o->transform() : nullptr;
}

// Stays with the object itself and does not prefer a body's transform as RaycastHit::transform
// does. Null when the reference no longer yields an object.
Transform* Collision::transform() const {
    GameObject* o = gameObject.get();
    return o ? &o->transform() : nullptr;
}

// JSON null clears the material. An object gives a newly made material, in which properties that
// are not mentioned keep their PhysicMaterial defaults. Unknown keys throw, so a misspelt property
// is reported and not silently dropped.
void FieldCodec<PhysicMaterialPtr>::read(PhysicMaterialPtr& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_object()) throw FieldError("expected a material object or null, got " + jsonKind(j));
    auto m = std::make_shared<PhysicMaterial>();
    for (auto& [key, value] : j.items()) {
        if (key == "name") FieldCodec<std::string>::read(m->name, value, ctx);
        else if (key == "dynamicFriction") FieldCodec<float>::read(m->dynamicFriction, value, ctx);
        else if (key == "staticFriction") FieldCodec<float>::read(m->staticFriction, value, ctx);
        else if (key == "bounciness") FieldCodec<float>::read(m->bounciness, value, ctx);
        else if (key == "frictionCombine") FieldCodec<PhysicMaterialCombine>::read(m->frictionCombine, value, ctx);
        else if (key == "bounceCombine") FieldCodec<PhysicMaterialCombine>::read(m->bounceCombine, value, ctx);
        else throw FieldError("unknown material property \"" + key + "\"");
    }
    // Assigned only after every property was read: if one of them throws, v still holds the
    // material it had before.
    v = std::move(m);
}

// The mirror of read, with the same keys, so what is written can be read back. The combine modes
// go out as names looked up by the numeric value of the enum, which therefore has to match the
// order of the enumNames table.
void FieldCodec<PhysicMaterialPtr>::write(const PhysicMaterialPtr& v, Json& out) {
    if (!v) {
        out = nullptr;
        return;
    }
    out = Json{{"name", v->name},
                {"dynamicFriction", v->dynamicFriction},
                {"staticFriction", v->staticFriction},
                {"bounciness", v->bounciness},
                {"frictionCombine", enumNames<PhysicMaterialCombine>[size_t(v->frictionCombine)]},
                {"bounceCombine", enumNames<PhysicMaterialCombine>[size_t(v->bounceCombine)]}};
}

namespace detail {

// ---- shapes -------------------------------------------------------------------------------

ShapeParams currentParams(const ColliderState& c) {
    // Collects the fields that decide the shape. The first three slots of f are the center and the
    // size values follow; unused slots are set to 0 so that equal colliders give equal params. The
    // object's scale is not part of this, so a change of scale has to be noticed separately.
    ShapeParams p;
    switch (c.kind()) {
        case Collider::Kind::Box: {
            auto& b = static_cast<const BoxCollider&>(c.self);
            p.f = {b.center.x, b.center.y, b.center.z, b.size.x, b.size.y, b.size.z, 0, 0};
            break;
        }
        case Collider::Kind::Sphere: {
            auto& s = static_cast<const SphereCollider&>(c.self);
            p.f = {s.center.x, s.center.y, s.center.z, s.radius, 0, 0, 0, 0};
            break;
        }
        case Collider::Kind::Capsule: {
            auto& s = static_cast<const CapsuleCollider&>(c.self);
            p.f = {s.center.x, s.center.y, s.center.z, s.radius, s.height, 0, 0, 0};
            p.direction = s.direction;
            break;
        }
        case Collider::Kind::Controller: {
            auto& s = static_cast<const CharacterController&>(c.self);
            p.f = {s.center.x, s.center.y, s.center.z, s.radius, s.height, 0, 0, 0};
            break;
        }
        case Collider::Kind::Mesh: {
            auto& m = static_cast<const MeshCollider&>(c.self);
            // Only the address and version of the mesh are recorded, not its contents. Vertices
            // edited in place therefore show up here only if the version changes with them. The
            // pointer does not keep the mesh alive; buildShape stores an owning one in c.mesh.
            p.mesh = m.mesh.get();
            p.meshVersion = m.mesh ? m.mesh->version : 0;
            p.convex = m.convex;
            break;
        }
    }
    return p;
}

// The center as set on the component, in local units and without scale. A mesh has none of its
// own, since its vertices already carry their offset from the object's origin.
Vec3 colliderCenter(const ColliderState& c) {
    switch (c.kind()) {
        case Collider::Kind::Box: return static_cast<const BoxCollider&>(c.self).center;
        case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(c.self).center;
        case Collider::Kind::Capsule: return static_cast<const CapsuleCollider&>(c.self).center;
        case Collider::Kind::Controller: return static_cast<const CharacterController&>(c.self).center;
        case Collider::Kind::Mesh: return Vec3(0);
    }
    return Vec3(0);
}

namespace {
// Returns false so that buildShape can log and give up in a single return statement.
bool bad(const ColliderState& c, const std::string& what) {
    log::error(what + " on " + describeObject(c.self) + "; the collider is ignored");
    return false;
}

// Bullet's capsule height is the distance between the centers of the two caps, so callers pass the
// length of the cylinder part and not the total height. An axis other than 0 or 2 gives the Y
// capsule.
std::unique_ptr<btCollisionShape> capsuleShape(int axis, float r, float cylinder) {
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

// A cylinder plus the two half spheres. With r 0.5 and cylinder 1 that is about 0.785 + 0.524 =
// 1.309.
float capsuleVolume(float r, float cylinder) { return kPi * r * r * cylinder + 4.f / 3.f * kPi * r * r * r; }
}  // namespace

// Rebuilds everything from the component's current fields. On false the shape stays null, which
// makes the queries below skip this collider. The params are stored before any check, so a failed
// build also leaves a record of the values it was tried with. wantHull forces a convex hull for a
// mesh even when its convex flag is off.
bool buildShape(ColliderState& c, bool wantHull) {
    // The order matters: a triangle mesh shape points to meshArray, which in turn points into the
    // vertex and index vectors. The shape has to go first, so that it never refers to freed
    // memory.
    c.shape.reset();
    c.meshArray.reset();
    c.meshVertices.clear();
    c.meshIndices.clear();
    c.mesh.reset();
    c.meshAsHull = false;
    c.volume = 0;
    c.params = currentParams(c);
    c.paramsPrint = fingerprint(c.params);
    c.paramsKnown = true;
    // Primitives use the size of the scale only, so a mirrored object gets the same box, sphere or
    // capsule. The mesh case below uses the signed scale, because there mirroring moves the
    // vertices.
    Vec3 s = glm::abs(c.scale);
    if (!finite(s)) return bad(c, "the object's scale is not finite");
    switch (c.kind()) {
        case Collider::Kind::Box: {
            auto& b = static_cast<const BoxCollider&>(c.self);
            if (!finite(b.size) || !finite(b.center)) return bad(c, "BoxCollider size or center is not finite");
            // Bullet boxes take half extents. Size (1, 2, 1) with scale (-2, 1, 1) gives half (1,
            // 1, 0.5) and a volume of 4.
            Vec3 half = glm::abs(b.size * s) * 0.5f;
            c.shape = std::make_unique<btBoxShape>(toBt(half));
            c.volume = 8.f * half.x * half.y * half.z;
            break;
        }
        case Collider::Kind::Sphere: {
            auto& sp = static_cast<const SphereCollider&>(c.self);
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale
            // (1, 3, 2) becomes 1.5.
            float r = std::abs(sp.radius) * std::max({s.x, s.y, s.z});
            if (!std::isfinite(r) || !finite(sp.center)) return bad(c, "SphereCollider radius or center is not finite");
            // A zero radius is raised to a tiny one, because rayCollider divides by the radius to
            // get the normal.
            r = std::max(r, 1e-5f);
            c.shape = std::make_unique<btSphereShape>(r);
            c.volume = 4.f / 3.f * kPi * r * r * r;
            break;
        }
        case Collider::Kind::Capsule:
        case Collider::Kind::Controller: {
            float radius, height;
            int axis = 1;
            bool isCapsule = c.kind() == Collider::Kind::Capsule;
            if (isCapsule) {
                auto& cap = static_cast<const CapsuleCollider&>(c.self);
                radius = cap.radius;
                height = cap.height;
                axis = cap.direction;
                if (axis < 0 || axis > 2) {
                    log::warning("CapsuleCollider.direction must be 0, 1 or 2 on " + describeObject(c.self) + "; using 1");
                    axis = 1;
                }
            } else {
                auto& cc = static_cast<const CharacterController&>(c.self);
                radius = cc.radius;
                height = cc.height;
            }
            // The radius follows the larger scale of the two axes across the capsule, while the
            // height follows the scale along it. A CharacterController always stands along Y, so
            // its axis stays 1.
            float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            float r = std::abs(radius) * across;
            float h = std::abs(height) * s[axis];
            if (!std::isfinite(r) || !std::isfinite(h) || !finite(colliderCenter(c)))
                return bad(c, std::string(isCapsule ? "CapsuleCollider" : "CharacterController") +
                                  " radius, height or center is not finite");
            r = std::max(r, 1e-5f);
            // The height includes both caps. Height 2 with radius 0.5 leaves a cylinder of 1; a
            // height of less than twice the radius leaves 0, and the capsule becomes a sphere.
            float cylinder = std::max(0.f, h - 2.f * r);
            c.shape = capsuleShape(axis, r, cylinder);
            c.volume = capsuleVolume(r, cylinder);
            break;
        }
        case Collider::Kind::Mesh: {
            auto& mc = static_cast<const MeshCollider&>(c.self);
            if (!mc.mesh) return false;  // inert until a mesh is set
            const Mesh& m = *mc.mesh;
            if (m.triangles.size() < 3 || m.triangles.size() % 3 != 0)
                return bad(c, "mesh \"" + m.name + "\" has " + std::to_string(m.triangles.size()) +
                                  " triangle indices (need a positive multiple of 3)");
            // Each index is checked up front because the hull loop below, the triangle array given
            // to Bullet and meshHitInfo all use the indices without a range check of their own.
            for (uint32_t i : m.triangles)
                if (i >= m.vertices.size())
                    return bad(c, "mesh \"" + m.name + "\" has triangle index " + std::to_string(i) + " but only " +
                                      std::to_string(m.vertices.size()) + " vertices");
            c.meshVertices.reserve(m.vertices.size() * 3);
            for (const Vec3& v : m.vertices) {
                // The scale is baked into the copied vertices, so the Bullet shape needs no
                // scaling of its own. A new scale therefore means building the shape again.
                Vec3 p = v * c.scale;
                if (!finite(p)) return bad(c, "mesh \"" + m.name + "\" has a vertex that is not finite");
                c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
            }
            c.meshIndices.assign(m.triangles.begin(), m.triangles.end());
            c.mesh = mc.mesh;
            // The volume of a mesh is that of its scaled bounding box, not of the surface itself,
            // so a flat mesh lying along an axis plane gets 0. lo starts at the largest value and
            // hi at the most negative one, so the first vertex replaces both.
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            for (size_t i = 0; i + 2 < c.meshVertices.size(); i += 3) {
                btVector3 p(c.meshVertices[i], c.meshVertices[i + 1], c.meshVertices[i + 2]);
                lo.setMin(p);
                hi.setMax(p);
            }
            btVector3 ext = hi - lo;
            c.volume = float(ext.x() * ext.y() * ext.z());
            if (wantHull || mc.convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                // Points are added through the triangle indices, so vertices that no triangle uses
                // do not widen the hull. Passing false puts off the bounding box update until the
                // single recalcLocalAabb call after the loop.
                for (uint32_t i : m.triangles)
                    hull->addPoint(btVector3(c.meshVertices[3 * i], c.meshVertices[3 * i + 1], c.meshVertices[3 * i + 2]), false);
                hull->recalcLocalAabb();
                hull->setMargin(0.005f);
                // Creates the face planes that pointInside and rayCollider clip against. Without
                // them the hull would have no inside, and rays would take the slower path through
                // Bullet's own cast.
                hull->initializePolyhedralFeatures();
                c.shape = std::move(hull);
                c.meshAsHull = true;
            } else {
                // Bullet keeps these pointers and does not copy the data. meshVertices and
                // meshIndices must not be resized or changed while the shape exists, and meshArray
                // has to outlive it.
                c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    int(c.meshIndices.size() / 3), c.meshIndices.data(), int(3 * sizeof(int)),
                    int(c.meshVertices.size() / 3), c.meshVertices.data(), int(3 * sizeof(btScalar)));
                c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true, true);
            }
            break;
        }
    }
    // The shape points back to its state, so the ColliderState has to stay at the same address for
    // as long as the shape is in use. The second index marks whether there was a material at build
    // time, and shapeHasMaterial remembers which mark was chosen.
    c.shape->setUserPointer(&c);
    c.shape->setUserIndex(int(c.id));
    c.shapeHasMaterial = bool(c.self.material);
    c.shape->setUserIndex2(c.shapeHasMaterial ? kShapeTagWithMaterial : kShapeTag);
    return true;
}

// ---- geometry on one collider ---------------------------------------------------------------

namespace {
// True when the shapes overlap by more than tol. Distance measures between the cores without
// margins, so both margins are taken off afterwards: cores 0.05 apart with margins of 0.04 each
// give -0.03, an overlap, while 0.08 apart is mere touching. When the cores themselves meet there
// is no distance, and tol plays no part.
bool gjkOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb, float tol) {
    btGjkEpaSolver2::sResults r;
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    // Coinciding origins give no direction to start the search from, so any nonzero one is used.
    if (guess.length2() < 1e-12f) guess = btVector3(1, 0, 0);
    if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r)) return true;  // the cores meet
    return r.distance - a.getMargin() - b.getMargin() < -tol;
}

// Slab test of a local ray against a box; entry and exit distances.
bool slab(const btVector3& o, const btVector3& d, const btVector3& lo, const btVector3& hi, float& t0, float& t1, int* axis,
          float* sign) {
    t0 = -std::numeric_limits<float>::infinity();
    t1 = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by almost zero. It can only hit if it
        // already runs between them, and then this axis does not limit the range.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float inv = 1.f / float(d[i]);
        float a = float((lo[i] - o[i]) * inv), b = float((hi[i] - o[i]) * inv);
        // The sign is that of the outward normal on the entry face. From x = -3 along +x into a
        // box of -1..1, a is 2 and b is 4, and the ray enters the low face with normal -1.
        // Travelling the other way swaps a and b and turns the sign to +1.
        float s = -1;
        if (a > b) {
            std::swap(a, b);
            s = 1;
        }
        if (a > t0) {
            t0 = a;
            if (axis) *axis = i;
            if (sign) *sign = s;
        }
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// The sphere sits at the origin and d must have unit length, since the quadratic leaves out its
// leading factor. From (-3, 0, 0) along +x with r 1: b = -3, c = 8, disc = 1, t = 2. Only the
// nearer root counts, so a start inside the sphere or beyond it is a miss.
bool raySphere(const btVector3& o, const btVector3& d, float r, float& t) {
    float b = float(o.dot(d));
    float c = float(o.length2()) - r * r;
    float disc = b * b - c;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

// Keeps the nearest triangle hit. Fractions run from 0 at the start of the segment to 1 at its
// end, and returning the fraction makes Bullet ignore triangles farther away. triangle stays -1
// when nothing was hit.
struct TriangleRay : btTriangleRaycastCallback {
    using btTriangleRaycastCallback::btTriangleRaycastCallback;
    btScalar best = 1;
    btVector3 normal{0, 0, 0};
    int triangle = -1;
    btScalar reportHit(const btVector3& n, btScalar fraction, int, int index) override {
        if (fraction < best) {
            best = fraction;
            normal = n;
            triangle = index;
        }
        return fraction;
    }
};
}  // namespace

// Tests in the collider's local space. The comparisons are strict, so a point exactly on the
// surface counts as outside and a ray may start there.
bool pointInside(const ColliderState& c, const Vec3& pw) {
    if (!c.shape) return false;
    btTransform t = c.worldTransform();
    btVector3 p = t.invXform(toBt(pw));
    switch (c.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = float(static_cast<const btSphereShape&>(*c.shape).getRadius());
            return p.length2() < r * r;
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(*c.shape).getHalfExtentsWithMargin();
            return std::abs(p.x()) < h.x() && std::abs(p.y()) < h.y() && std::abs(p.z()) < h.z();
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto& cap = static_cast<const btCapsuleShape&>(*c.shape);
            int k = cap.getUpAxis();
            float hh = float(cap.getHalfHeight()), r = float(cap.getRadius());
            btVector3 q = p;
            // Removes the part of p that lies along the core segment, leaving the offset from the
            // nearest point on it. With hh 0.5 and r 0.5, a point 0.9 up the axis keeps 0.4 and is
            // inside.
            q[k] -= std::clamp(float(p[k]), -hh, hh);
            return q.length2() < r * r;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            auto& hull = static_cast<const btConvexHullShape&>(*c.shape);
            const btConvexPolyhedron* poly = hull.getConvexPolyhedron();
            if (!poly || poly->m_faces.size() == 0) return false;
            float m = float(hull.getMargin());
            // The point has to be behind every face plane, each pushed outward by the margin;
            // being in front of one is enough to rule it out.
            for (int i = 0; i < poly->m_faces.size(); ++i) {
                const btScalar* pl = poly->m_faces[i].m_plane;
                if (pl[0] * p.x() + pl[1] * p.y() + pl[2] * p.z() + pl[3] - m >= 0) return false;
            }
            return true;
        }
        default: return false;  // triangle meshes have no inside; rays skip their back faces
    }
}

// dir must have unit length: the ray is solved in local space, and t is then directly the distance
// in the world. A ray that starts inside the collider misses it. The cases fill in t and a local
// normal, and the shared ending checks the range and turns the normal back to world space.
std::optional<ShapeHit> rayCollider(const ColliderState& c, const Vec3& origin, const Vec3& dir, float maxDist) {
    if (!c.shape || pointInside(c, origin)) return std::nullopt;
    btTransform tr = c.worldTransform();
    btVector3 o = tr.invXform(toBt(origin));
    btVector3 d = tr.getBasis().transpose() * toBt(dir);
    float t = 0;
    btVector3 n(0, 0, 0);
    int triangle = -1;
    switch (c.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = float(static_cast<const btSphereShape&>(*c.shape).getRadius());
            if (!raySphere(o, d, r, t)) return std::nullopt;
            n = (o + d * t) / r;
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(*c.shape).getHalfExtentsWithMargin();
            float t0, t1, sign = 0;
            int axis = -1;
            // A negative entry means the box lies behind the origin. axis stays -1 if no face was
            // entered, which must not be used as an index for the normal.
            if (!slab(o, d, -h, h, t0, t1, &axis, &sign) || axis < 0 || t0 < 0) return std::nullopt;
            t = t0;
            n[axis] = sign;
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto& cap = static_cast<const btCapsuleShape&>(*c.shape);
            int k = cap.getUpAxis();
            float hh = float(cap.getHalfHeight()), r = float(cap.getRadius());
            btVector3 a(0, 0, 0);
            a[k] = 1;
            float best = std::numeric_limits<float>::infinity();
            // Dropping the part along the axis turns the side wall into a circle in the plane
            // across it. dp is no longer of unit length, so the full quadratic with A is needed. A
            // ray parallel to the axis has A near 0 and can only hit the caps.
            btVector3 op = o - a * o[k], dp = d - a * d[k];
            float A = float(dp.length2());
            if (A > 1e-12f) {
                float B = float(op.dot(dp)), C = float(op.length2()) - r * r;
                float disc = B * B - A * C;
                if (disc >= 0) {
                    float tc = (-B - std::sqrt(disc)) / A;
                    float y = float(o[k] + d[k] * tc);
                    // The quadratic describes an endless cylinder, so a hit on the wall counts
                    // only between the cap centers. Beyond them the cap spheres decide, and the
                    // nearest hit of all is kept.
                    if (tc >= 0 && std::abs(y) <= hh) {
                        best = tc;
                        n = (op + dp * tc) / r;
                    }
                }
            }
            for (float side : {-1.f, 1.f}) {
                btVector3 oc = o - a * (side * hh);
                float ts;
                if (raySphere(oc, d, r, ts) && ts < best) {
                    best = ts;
                    n = (oc + d * ts) / r;
                }
            }
            if (!std::isfinite(best)) return std::nullopt;
            t = best;
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            auto& hull = static_cast<const btConvexHullShape&>(*c.shape);
            const btConvexPolyhedron* poly = hull.getConvexPolyhedron();
            if (poly && poly->m_faces.size() > 0) {
                float m = float(hull.getMargin());
                // Clips the ray against the planes: tE is the latest entry, tL the earliest exit,
                // and the ray misses once entry comes after exit. The plane entered last is the
                // face that was hit, so it supplies the normal.
                float tE = -std::numeric_limits<float>::infinity(), tL = std::numeric_limits<float>::infinity();
                for (int i = 0; i < poly->m_faces.size(); ++i) {
                    const btScalar* pl = poly->m_faces[i].m_plane;
                    btVector3 pn(pl[0], pl[1], pl[2]);
                    float denom = float(pn.dot(d));
                    float dist = float(pn.dot(o) + pl[3]) - m;
                    if (std::abs(denom) < 1e-12f) {
                        if (dist > 0) return std::nullopt;
                        continue;
                    }
                    float tt = -dist / denom;
                    if (denom < 0) {
                        if (tt > tE) {
                            tE = tt;
                            n = pn;
                        }
                    } else {
                        tL = std::min(tL, tt);
                    }
                    if (tE > tL) return std::nullopt;
                }
                if (!(tE >= 0)) return std::nullopt;
                t = tE;
            } else {
                // Flat hulls have no faces to clip against; let Bullet cast.
                btCollisionWorld::ClosestRayResultCallback cb(toBt(origin), toBt(origin + dir * maxDist));
                // Bullet's single test needs a collision object, so a temporary one stands for the
                // collider. Its result is already in world space, which is why this branch returns
                // directly and skips the shared ending.
                btCollisionObject host;
                host.setCollisionShape(c.shape.get());
                btTransform from(btQuaternion::getIdentity(), toBt(origin)), to(btQuaternion::getIdentity(), toBt(origin + dir * maxDist));
                btCollisionWorld::rayTestSingle(from, to, &host, c.shape.get(), tr, cb);
                if (!cb.hasHit()) return std::nullopt;
                ShapeHit h;
                h.distance = float(cb.m_closestHitFraction) * maxDist;
                h.point = origin + dir * h.distance;
                h.normal = normalize(toVec(cb.m_hitNormalWorld));
                return h;
            }
            break;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            auto& mesh = const_cast<btBvhTriangleMeshShape&>(static_cast<const btBvhTriangleMeshShape&>(*c.shape));
            btVector3 lo, hi;
            mesh.getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 pad(0.01f, 0.01f, 0.01f);
            float t0, t1;
            if (!slab(o, d, lo - pad, hi + pad, t0, t1, nullptr, nullptr)) return std::nullopt;
            // Only the stretch of ray inside the padded bounding box is cast, so the fraction
            // refers to that stretch and has to be mapped back: with ts 2, te 6 and a fraction of
            // 0.25, t is 3. The pad gives flat meshes a box with some thickness.
            float ts = std::max(0.f, t0), te = std::min(maxDist, t1);
            if (ts > te) return std::nullopt;
            btVector3 from = o + d * ts, to = o + d * te;
            TriangleRay cb(from, to, btTriangleRaycastCallback::kF_FilterBackfaces);
            mesh.performRaycast(&cb, from, to);
            if (cb.triangle < 0) return std::nullopt;
            t = ts + float(cb.best) * (te - ts);
            n = cb.normal;
            triangle = cb.triangle;
            break;
        }
        default: return std::nullopt;
    }
    if (t > maxDist) return std::nullopt;
    ShapeHit h;
    h.distance = t;
    h.point = origin + dir * t;
    h.normal = normalize(toVec(tr.getBasis() * n));
    h.triangle = triangle;
    return h;
}

// Tests a convex shape at pose `at` against the collider. Convex colliders need one test; a
// triangle mesh is tested triangle by triangle. Overlaps no deeper than tol are generally ignored,
// as gjkOverlap describes.
bool convexOverlaps(const ColliderState& c, const btConvexShape& shape, const btTransform& at, float tol) {
    if (!c.shape) return false;
    btTransform tr = c.worldTransform();
    if (c.shape->isConvex()) return gjkOverlap(shape, at, static_cast<const btConvexShape&>(*c.shape), tr, tol);
    if (!c.shape->isConcave()) return false;
    struct Tri : btTriangleCallback {
        const btConvexShape& s;
        btTransform local;
        float tol;
        bool hit = false;
        Tri(const btConvexShape& sh, const btTransform& l, float t) : s(sh), local(l), tol(t) {}
        void processTriangle(btVector3* v, int, int) override {
            // The callback has no way to end Bullet's traversal, so once a hit is found the
            // remaining triangles are just skipped.
            if (hit) return;
            btTriangleShape tri(v[0], v[1], v[2]);
            tri.setMargin(0);
            if (gjkOverlap(s, local, tri, btTransform::getIdentity(), tol)) hit = true;
        }
    };
    // The shape is moved into the mesh's space instead of moving every triangle into the world.
    // The box that selects the triangles has to be in that same space.
    btTransform local = tr.inverse() * at;
    btVector3 lo, hi;
    shape.getAabb(local, lo, hi);
    Tri cb(shape, local, tol);
    static_cast<const btConcaveShape&>(*c.shape).processAllTriangles(&cb, lo, hi);
    return cb.hit;
}

// Moves the shape from one pose to the other and gives the first contact. host is the collision
// object Bullet reports the hit on; normals that come back in local space are turned with its
// world transform, so it has to carry the collider's pose.
std::optional<ShapeHit> sweepCollider(const ColliderState& c, const btConvexShape& shape, const btTransform& from,
                                      const btTransform& to, btCollisionObject* host) {
    if (!c.shape || !host) return std::nullopt;
    // A shape that already overlaps the collider at the start gives no hit, in line with rays that
    // start inside. The small tolerance still lets a shape resting against the surface be swept.
    if (convexOverlaps(c, shape, from, 1e-4f)) return std::nullopt;
    struct Result : btCollisionWorld::ConvexResultCallback {
        bool hit = false;
        btVector3 normal{0, 0, 0}, point{0, 0, 0};
        int triangle = -1;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            if (r.m_hitFraction <= m_closestHitFraction) {
                hit = true;
                m_closestHitFraction = r.m_hitFraction;
                normal = normalInWorldSpace ? r.m_hitNormalLocal
                                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                point = r.m_hitPointLocal;
                triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            }
            return r.m_hitFraction;
        }
    } cb;
    btCollisionWorld::objectQuerySingle(&shape, from, to, host, c.shape.get(), c.worldTransform(), cb, 0);
    if (!cb.hit) return std::nullopt;
    btVector3 delta = to.getOrigin() - from.getOrigin();
    float len = float(delta.length());
    ShapeHit h;
    h.distance = float(cb.m_closestHitFraction) * len;
    h.point = toVec(cb.point);
    Vec3 n = normalize(toVec(cb.normal));
    // The normal is made to face against the movement: moving along +x, a normal of (1, 0, 0)
    // becomes (-1, 0, 0). Without movement there is nothing to compare with, and it stays as
    // reported.
    if (len > 0 && glm::dot(n, toVec(delta)) > 0) n = -n;
    h.normal = n;
    h.triangle = c.shape->isConcave() ? cb.triangle : -1;
    return h;
}

// The box is aligned to the world axes, so it grows and shrinks as the collider turns. Without a
// shape it is a default Bounds placed at the object's position.
Bounds worldBounds(const ColliderState& c) {
    Bounds b;
    if (!c.shape) {
        b.center = c.gameObject().transform().position();
        return b;
    }
    btVector3 lo, hi;
    c.shape->getAabb(c.worldTransform(), lo, hi);
    b.center = toVec((lo + hi) * 0.5f);
    b.extents = toVec((hi - lo) * 0.5f);
    return b;
}

// Finds the weights of the three corners at the hit point and blends the texture coordinates with
// them. uv and bary keep the caller's values when the index is out of range, no mesh is held or
// the triangle has no area.
void meshHitInfo(const ColliderState& c, int triangle, const Vec3& worldPoint, Vec2& uv, Vec3& bary) {
    size_t base = size_t(triangle) * 3;
    if (triangle < 0 || base + 2 >= c.meshIndices.size() || !c.mesh) return;
    int idx[3] = {c.meshIndices[base], c.meshIndices[base + 1], c.meshIndices[base + 2]};
    auto vertex = [&](int i) {
        return Vec3(c.meshVertices[size_t(3 * i)], c.meshVertices[size_t(3 * i + 1)], c.meshVertices[size_t(3 * i + 2)]);
    };
    Vec3 p = toVec(c.worldTransform().invXform(toBt(worldPoint)));
    Vec3 a = vertex(idx[0]), b = vertex(idx[1]), cc = vertex(idx[2]);
    // Solves p = a + v * v0 + w * v1. For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) and p (0.25,
    // 0.5, 0), v is 0.25 and w is 0.5, so the weights are (0.25, 0.25, 0.5) in the order of the
    // triangle's indices.
    Vec3 v0 = b - a, v1 = cc - a, v2 = p - a;
    float d00 = glm::dot(v0, v0), d01 = glm::dot(v0, v1), d11 = glm::dot(v1, v1);
    float d20 = glm::dot(v2, v0), d21 = glm::dot(v2, v1);
    float denom = d00 * d11 - d01 * d01;
    if (std::abs(denom) < 1e-20f) return;
    float v = (d11 * d20 - d01 * d21) / denom;
    float w = (d00 * d21 - d01 * d20) / denom;
    bary = Vec3(1.f - v - w, v, w);
    const auto& uvs = c.mesh->uvs;
    // A mesh may have fewer texture coordinates than vertices, or none. Then uv is left alone
    // while bary is still set.
    if (size_t(std::max({idx[0], idx[1], idx[2]})) < uvs.size())
        uv = uvs[size_t(idx[0])] * bary.x + uvs[size_t(idx[1])] * bary.y + uvs[size_t(idx[2])] * bary.z;
}

}  // namespace detail

// ---- Collider ------------------------------------------------------------------------------

using detail::ColliderState;
using detail::PhysicsImpl;

Collider::Collider() = default;
Collider::~Collider() = default;

// Creates the state on first use. Methods that only ask questions test state_ directly instead, so
// that querying a collider that was never enabled does not create one. The const_cast is needed
// because the state refers to its collider as non-const.
ColliderState& Collider::state() const {
    if (!state_) state_ = std::make_unique<ColliderState>(const_cast<Collider&>(*this));
    return *state_;
}

void Collider::onEnable() { PhysicsImpl::of(world())->addCollider(state()); }

// Only leaves the physics world; the state object is kept, and a later onEnable registers the same
// one again.
void Collider::onDisable() {
    if (state_ && state_->registered && state_->phys) state_->phys->removeCollider(*state_);
}

// A registered collider reports the body physics has assigned to it, read after the sync.
// Otherwise the nearest enabled Rigidbody is looked up, starting at the collider's own object and
// going up through its parents; null when there is none.
Rigidbody* Collider::attachedRigidbody() const {
    if (state_ && state_->registered && state_->phys) {
        state_->phys->syncForQuery();
        return state_->body ? &state_->body->self : nullptr;
    }
    for (const GameObject* o = &gameObject(); o;) {
        if (auto* rb = o->getComponent<Rigidbody>(); rb && rb->enabled()) return rb;
        const Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

Bounds Collider::bounds() const {
    if (!state_ || !state_->registered || !state_->phys) {
        Bounds b;
        b.center = transform().position();
        return b;
    }
    state_->phys->syncForQuery();
    return detail::worldBounds(*state_);
}

// Works on the bounding box and not on the real surface. With bounds from 0 to 2 on each axis, (3,
// 1, -1) gives (2, 1, 0), and a point inside the box comes back unchanged.
Vec3 Collider::closestPointOnBounds(const Vec3& p) const {
    Bounds b = bounds();
    return glm::clamp(p, b.min(), b.max());
}

// Tests this collider alone. Values that are not finite are logged as errors, while a direction of
// almost no length or a distance that is not positive is simply a miss.
std::optional<RaycastHit> Collider::raycast(const Ray& ray, float maxDistance) const {
    if (!state_ || !state_->registered || !state_->phys) return std::nullopt;
    if (!detail::finite(ray.origin) || !detail::finite(ray.direction) || std::isnan(maxDistance)) {
        log::error("Collider.raycast: ray and distance must be finite");
        return std::nullopt;
    }
    float len = glm::length(ray.direction);
    if (len < kEpsilon || !(maxDistance > 0)) return std::nullopt;
    state_->phys->syncForQuery();
    // The direction is normalized, so maxDistance is in world units whatever its length: (0, 0, 5)
    // with a distance of 10 reaches 10 units, not 50. An infinite distance is allowed and capped
    // here, because the ray code multiplies by it and needs a finite number.
    auto h = detail::rayCollider(*state_, ray.origin, ray.direction / len, std::min(maxDistance, 1e30f));
    if (!h) return std::nullopt;
    return state_->phys->makeHit(*state_, *h);
}

// ---- descriptions --------------------------------------------------------------------------

void Collider::describe(ClassBuilder<Collider>& c) {
    c.field("isTrigger", &Collider::isTrigger);
    c.field("material", &Collider::material);
}
// A field added to one of these colliders that affects its shape also has to go into currentParams
// and buildShape, or the shape will not reflect it.
void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
    c.field("center", &BoxCollider::center);
    c.field("size", &BoxCollider::size);
}
void SphereCollider::describe(ClassBuilder<SphereCollider>& c) {
    c.field("center", &SphereCollider::center);
    c.field("radius", &SphereCollider::radius);
}
void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& c) {
    c.field("center", &CapsuleCollider::center);
    c.field("radius", &CapsuleCollider::radius);
    c.field("height", &CapsuleCollider::height);
    // Any integer is accepted at this point; buildShape warns about values outside 0..2 and uses 1
    // without changing the field.
    c.field("direction", &CapsuleCollider::direction);
}
void MeshCollider::describe(ClassBuilder<MeshCollider>& c) {
    c.field("mesh", &MeshCollider::mesh);
    c.field("convex", &MeshCollider::convex);
}

}  // namespace pf
