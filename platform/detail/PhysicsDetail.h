#pragma once
// Internals shared by the physics sources (Physics*, Rigidbody, Collider, CharacterController,
// Joint).
// Not for game code: include platform/Physics.h instead.
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Dynamics/btActionInterface.h>

#include <array>
#include <bit>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "platform/detail/SlabPool.h"

namespace pf::detail {

struct BodyState;
struct ColliderState;
struct PhysicsImpl;

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toVec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
std::string describeObject(const Component& c);  // "'Name' (BoxCollider)" for log lines

// Identity of an object or component for sorting pairs: slot and generation.
inline uint64_t keyOf(const Entity& e) { return (uint64_t(e.slotIndex()) << 32) | e.slotGeneration(); }
inline std::pair<uint64_t, uint64_t> orderedKey(uint64_t a, uint64_t b) {
    return a < b ? std::pair{a, b} : std::pair{b, a};
}
inline btTransform objectPoseOf(const GameObject& o) {
    const Transform& t = o.transform();
    return toBt(t.position(), t.rotation());
}
inline bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.f) < 1e-7f;
}

enum class ProxyKind : uint8_t { Body, Static, Trigger, Controller };

// What one Bullet collision object stands for; its user pointer. Objects that other engine
// code adds to the Bullet world (vehicles) have none.
struct Proxy {
    ProxyKind kind = ProxyKind::Static;
    BodyState* body = nullptr;          // Body: the owner; Trigger: the body it rides on
    ColliderState* collider = nullptr;  // the one collider (Body: set while it has exactly one solid)
    // Contact callbacks the components of the object that hears its collisions have (Phase
    // bits), as of the world's component count listenStamp.
    uint32_t listen = 0;
    uint64_t listenStamp = ~0ull;
};

// Marks our collision objects (user index 3), so a foreign user pointer is never taken for ours.
constexpr int kProxyTag = 0x50687973;
inline void tagProxy(btCollisionObject& o, Proxy& p) {
    o.setUserPointer(&p);
    o.setUserIndex3(kProxyTag);
}
inline Proxy* proxyOf(const btCollisionObject* o) {
    return o && o->getUserIndex3() == kProxyTag ? static_cast<Proxy*>(o->getUserPointer()) : nullptr;
}

// Our collider shapes carry their collider (user pointer), its id (user index, tags contact
// points) and a tag (user index 2) that also says whether the collider has a material.
constexpr int kShapeTag = 0x53687031, kShapeTagWithMaterial = 0x53687032;
inline bool ownShape(const btCollisionShape* s) {
    return s && (s->getUserIndex2() == kShapeTag || s->getUserIndex2() == kShapeTagWithMaterial);
}
inline ColliderState* colliderOf(const btCollisionShape* s) {
    return ownShape(s) ? static_cast<ColliderState*>(s->getUserPointer()) : nullptr;
}
// The shape of ours a (possibly nested) wrapper stands for: compound children and mesh
// triangles lead back to the shape that carries the collider.
inline const btCollisionShape* ownShapeOf(const btCollisionObjectWrapper* w) {
    for (; w; w = w->m_parent)
        if (ownShape(w->m_shape)) return w->m_shape;
    return nullptr;
}

// Bullet's hashed pair cache, also indexed by proxy: removing an object, waking what it
// touched and finding a trigger's candidates visit only that object's own pairs, where the
// plain cache scans every pair in the world.
class PairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* d) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher* d) override;
    void cleanProxyFromPairs(btBroadphaseProxy* p, btDispatcher* d) override;

    // Calls f(partner) for every proxy paired with p, in the order the pairs appeared
    // (stable while f does not add or remove pairs).
    template <class F>
    void forEachPartner(const btBroadphaseProxy* p, F&& f) const {
        auto it = links_.find(p);
        if (it == links_.end()) return;
        for (const Link& l : it->second) f(l.partner);
    }

private:
    // One half of a pair in a proxy's list; `mirror` is the other half's index in the partner's.
    struct Link {
        btBroadphaseProxy* partner;
        uint32_t mirror;
    };
    void link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void dropAt(std::vector<Link>& list, uint32_t index);
    std::unordered_map<const btBroadphaseProxy*, std::vector<Link>> links_;
};

// Bullet's dynamics world with removal in constant time: the base finds a body among all
// moving bodies by a linear search, which makes tearing a world down quadratic. Order of the
// moving bodies stays exactly as the base keeps it (swap with the last).
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

private:
    void noteAdded(btRigidBody* body, int sizeBefore);
    std::unordered_map<const btRigidBody*, int> movingIndex_;
};

// Trigger volumes skip Bullet's contact generation: membership comes from overlap tests.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// A registration list that keeps its order and removes in constant time: removal leaves a
// hole that compact() closes. Entries know their index through the Slot member.
template <class T, int T::*Slot>
class Roster {
public:
    void add(T& x) {
        if (x.*Slot >= 0 && size_t(x.*Slot) < items_.size() && items_[size_t(x.*Slot)] == &x) return;
        x.*Slot = int(items_.size());
        items_.push_back(&x);
        ++live_;
    }
    void remove(T& x) {
        int& s = x.*Slot;
        if (s < 0 || size_t(s) >= items_.size() || items_[size_t(s)] != &x) return;
        items_[size_t(s)] = nullptr;
        s = -1;
        --live_;
        holes_ = true;
    }
    // Only where nothing is walking the list.
    void compact() {
        if (!holes_) return;
        size_t n = 0;
        for (T* p : items_)
            if (p) {
                p->*Slot = int(n);
                items_[n++] = p;
            }
        items_.resize(n);
        holes_ = false;
    }
    void clear() {
        for (T* p : items_)
            if (p) p->*Slot = -1;
        items_.clear();
        live_ = 0;
        holes_ = false;
    }
    // Entries may be null (removed since the last compaction).
    size_t size() const { return items_.size(); }
    T* operator[](size_t i) const { return items_[i]; }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }
    size_t live() const { return live_; }

private:
    std::vector<T*> items_;
    size_t live_ = 0;
    bool holes_ = false;
};

// Snapshot of the fields that define a collider's shape, to notice edits.
struct ShapeParams {
    std::array<float, 8> f{};  // kind-specific numbers (centre, size, radius, ...)
    int direction = 1;
    const Mesh* mesh = nullptr;
    uint32_t meshVersion = 0;
    bool convex = false;
    bool operator==(const ShapeParams&) const = default;
};

// A fingerprint of the shape fields, so a step's look at them stays on one line.
inline uint64_t fingerprint(const ShapeParams& p) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (float f : p.f) mix(std::bit_cast<uint32_t>(f));
    mix(uint32_t(p.direction));
    mix(reinterpret_cast<uintptr_t>(p.mesh));
    mix(p.meshVersion);
    mix(p.convex);
    return h;
}

// Aligned to a cache line: the first line holds all a step reads of an unchanged collider.
struct alignas(64) ColliderState {
    PF_SLAB_ALLOCATED
    explicit ColliderState(Collider& c) : kind_(c.kind()), self(c) {}
    ~ColliderState();

private:
    Collider::Kind kind_;  // fixed by the component's class

public:
    bool registered = false;
    bool trigger = false;
    bool shapeHasMaterial = false;  // which tag the shape carries
    bool meshAsHull = false;
    bool paramsKnown = false;
    bool inWorld = false;
    int freshSlot = -1;  // in PhysicsImpl::fresh
    int layer = 0;
    Collider& self;
    uint64_t version = 0;
    uint64_t paramsPrint = 0;  // fingerprint(params)
    Vec3 scale{1, 1, 1};

    ShapeParams params;

    PhysicsImpl* phys = nullptr;
    uint32_t id = 0;     // index in PhysicsImpl::byId; tags contact points
    int slot = -1;       // in PhysicsImpl::colliders
    int triggerSlot = -1;  // in PhysicsImpl::triggerObjects while in the Bullet world

    // Where it lives: a solid child of a body's shape, or its own collision object.
    BodyState* body = nullptr;
    bool solidChild() const { return body && !trigger && !controller(); }
    bool controller() const { return kind_ == Collider::Kind::Controller; }
    Collider::Kind kind() const { return kind_; }
    std::vector<const GameObject*> chain;  // own object up to the body's object (or the root)

    // Shape, scaled by the lossy scale. Centre offsets live in the pose, not the shape.
    std::unique_ptr<btCollisionShape> shape;
    std::vector<btScalar> meshVertices;  // scaled copy the Bullet mesh points into
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    MeshPtr mesh;  // kept for texture coordinates
    float volume = 0;

    // Pose of the collider (object pose plus rotated, scaled centre), relative to the body's
    // object frame when attached, else in the world.
    btTransform pose = btTransform::getIdentity();
    int childIndex = -1;

    // Static, trigger and controller colliders: a body of zero mass (static or kinematic), so
    // Bullet-level code such as a vehicle raycaster treats it like any other body.
    std::unique_ptr<btRigidBody> object;
    Proxy proxy;

    btTransform worldTransform() const;
    const btCollisionShape* leafShape() const { return shape.get(); }
    GameObject& gameObject() const { return self.gameObject(); }
};

// Forces (and the like) waiting for the next step; the common two first.
struct Pending {
    bool any = false;
    Vec3 force{0}, torque{0};
    Vec3 accel{0}, impulse{0}, velChange{0};
    Vec3 angAccel{0}, angImpulse{0}, angVelChange{0};
};

// Aligned to a cache line: the first line holds all a step reads of a resting body.
struct alignas(64) BodyState {
    PF_SLAB_ALLOCATED
    explicit BodyState(Rigidbody& r);
    ~BodyState();

    Rigidbody& self;
    btRigidBody* const rb = &body;  // the Bullet body below, inside this state
    uint64_t version = 0;
    Vec3 preVelocity{0};
    // Values applied to Bullet, compared with the fields each sync.
    float appliedMass = -1;
    uint32_t appliedConstraints = 0xffffffffu;
    int freshSlot = -1;  // in PhysicsImpl::freshBodies
    bool registered = false;
    bool inWorld = false;
    bool shapeDirty = true;
    bool appliedKinematic = false;
    bool appliedDetect = true;
    bool appliedValid = false;
    bool moving = false;  // movePos or moveRot waits for the step
    Pending pending;      // `any` still on the first line

    Vec3 com{0};  // local, unscaled
    PhysicsImpl* phys = nullptr;
    int slot = -1;  // in PhysicsImpl::bodies
    bool customCom = false;
    bool customInertia = false;
    std::vector<ColliderState*> solids;    // in attach order
    std::vector<ColliderState*> triggers;  // trigger colliders riding on this body

    btEmptyShape empty;  // the shape while it has no solid collider (made before the body)
    // The Bullet body lives inside the state: pushing and reading a body touches one
    // allocation, not two.
    btRigidBody body;
    std::unique_ptr<btCompoundShape> compound;
    Proxy proxy;

    Vec3 inertia{1};
    Vec3 computedInertiaPerMass{0.1667f};
    std::optional<Vec3> movePos;
    std::optional<Quat> moveRot;

    // Object pose (its origin), derived from the centre-of-mass frame Bullet keeps.
    Vec3 objectPosition() const;
    Quat objectRotation() const;
    btTransform objectTransform() const;
    void setObjectPose(const Vec3& p, const Quat& q, bool teleport);
    bool dynamic() const { return !appliedKinematic; }
};

// Closest hit of one collider along a ray or sweep, in world space.
struct ShapeHit {
    float distance = 0;
    Vec3 point{0}, normal{0};
    int triangle = -1;
};

// ---- geometry on one collider ----
// Ray from origin along unit dir up to maxDist; origin inside the collider gives nothing.
std::optional<ShapeHit> rayCollider(const ColliderState& c, const Vec3& origin, const Vec3& dir, float maxDist);
bool pointInside(const ColliderState& c, const Vec3& p);
// Distance from p to the collider's surface (0 inside) and the closest point.
float distanceToCollider(const ColliderState& c, const Vec3& p, Vec3* closest);
// Whether a convex shape at a pose overlaps the collider (touching within tolerance excluded).
bool convexOverlaps(const ColliderState& c, const btConvexShape& shape, const btTransform& at, float tolerance);
// Sweep of a convex shape from->to; ignores the collider when overlapping at the start.
std::optional<ShapeHit> sweepCollider(const ColliderState& c, const btConvexShape& shape, const btTransform& from,
                                      const btTransform& to, btCollisionObject* host);
Bounds worldBounds(const ColliderState& c);
// Builds or rebuilds the shape from the component's fields; false (logged) when degenerate.
bool buildShape(ColliderState& c, bool wantHull);
ShapeParams currentParams(const ColliderState& c);
// Local offset of the shape (the collider's centre), unscaled.
Vec3 colliderCenter(const ColliderState& c);
// Texture coordinate and barycentric coordinate of a point on a mesh triangle.
void meshHitInfo(const ColliderState& c, int triangle, const Vec3& worldPoint, Vec2& uv, Vec3& bary);

// In the order of the Phase bits PhaseTriggerEnter .. PhaseCollisionExit.
enum class EventKind : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
constexpr uint32_t phaseOf(EventKind k) { return PhaseTriggerEnter << uint32_t(k); }
// Contact callbacks the components of an object have (Phase bits).
uint32_t listenersOf(const GameObject& o);

using PairKey = std::pair<uint64_t, uint64_t>;

struct TriggerPair {
    PairKey key;
    Ref<Collider> a, b;
    Ref<GameObject> aObject, aBodyObject, bObject, bBodyObject;
};

// One side of a contact: a body or a static collider.
struct ContactSide {
    Ref<Rigidbody> body;
    Ref<Collider> staticCollider;
    Ref<GameObject> object;
    Vec3 velocity{0};
};

struct CollisionPair {
    PairKey key;
    ContactSide a, b;
    uint32_t listenA = 0, listenB = 0;  // callbacks each side's object has
    Ref<Collider> firstA, firstB;
    uint32_t firstContact = 0, contactCount = 0;  // in the step's contact list, as seen from a
    Vec3 impulseOnA{0};
};

// Contacts of one step, sorted by pair key so two steps compare by a merge walk.
struct ContactFrame {
    std::vector<TriggerPair> triggers;
    std::vector<CollisionPair> collisions;
    std::vector<ContactPoint> contacts;
    void clear() {
        triggers.clear();
        collisions.clear();
        contacts.clear();
    }
};

// One callback to make after a step. Everything is held by handle: callbacks may destroy.
struct Event {
    EventKind kind;
    Ref<GameObject> receiver;
    Ref<Collider> other;     // triggers
    uint32_t pair = 0;       // collisions: index into the frame's collisions
    bool previous = false;   // collisions: the pair is from the previous step (exits)
    bool sideB = false;      // collisions: the receiver is side b
};

// Walks over every collider or body touch memory spread across the heap: asking for the
// state a few entries ahead, and for the component of the one after next, hides most of the
// wait. Entries may be null.
template <class T>
inline void prefetchAhead(const Roster<T, &T::slot>& list, size_t i) {
    if (i + 8 < list.size())
        if (const T* far = list[i + 8]) __builtin_prefetch(far);
    if (i + 4 < list.size())
        if (const T* near = list[i + 4]) __builtin_prefetch(reinterpret_cast<const char*>(&near->self) + 64);
}

// What a sync looks at besides the fields: transforms (versions) and layers.
struct SyncLook {
    bool moves = true, layers = true;
};

struct PhysicsImpl {
    PhysicsImpl(World& w, Physics& p);
    ~PhysicsImpl();

    World& world;
    Physics& owner;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    PairCache pairs;  // outlives the broadphase that uses it
    btDbvtBroadphase broadphase{&pairs};
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btOverlapFilterCallback> filter;

    Vec3 gravity{0, -9.81f, 0};
    std::array<uint32_t, 32> ignoredLayers{};  // bit b of [a]: layers a and b do not meet
    std::set<std::pair<uint64_t, uint64_t>> ignoredPairs;

    Roster<BodyState, &BodyState::slot> bodies;
    Roster<ColliderState, &ColliderState::slot> colliders;
    std::vector<ColliderState*> byId{nullptr};
    std::vector<uint32_t> freeIds;
    bool aabbsStale = false;
    bool readdAll = false;

    ContactFrame now, before;  // this step's contacts and the previous step's
    Physics::Stats stats;
    bool stepping = false;

    // registration
    void addCollider(ColliderState& c);
    void removeCollider(ColliderState& c);
    void addBody(BodyState& b);
    void removeBody(BodyState& b);

    // bringing Bullet up to date with the scene
    // Full: every field and pose (each step). For queries: only what moved, and dirty bodies;
    // field edits wait for the next step.
    void sync();
    // The same, calling eachBodyAfter(body) right after each body's sync.
    void sync(const std::function<void(BodyState&)>& eachBodyAfter);
    void syncForQuery();
    void readdIfAsked();
    void syncCollider(ColliderState& c, bool full, SyncLook look = {});
    void syncBody(BodyState& b, bool full, bool lookForMoves = true);
    void markDirty(BodyState& b) {
        b.shapeDirty = true;
        anyBodyDirty = true;
    }
    bool anyBodyDirty = false;
    uint64_t seenChanges = 0;
    uint64_t seenLayers = 0;
    Roster<ColliderState, &ColliderState::freshSlot> fresh;  // registered since the last full sync
    Roster<ColliderState, &ColliderState::triggerSlot> triggerObjects;  // trigger colliders in the world
    Roster<BodyState, &BodyState::freshSlot> freshBodies;
    void ensureBody(BodyState& b);  // built, fields applied (for getters)
    BodyState* findBody(const GameObject& o) const;
    void assign(ColliderState& c);
    void attachSolid(ColliderState& c, BodyState& b);
    void detach(ColliderState& c);
    void placeOwnObject(ColliderState& c);
    void insertOwnObject(ColliderState& c);
    void removeOwnObject(ColliderState& c);
    void detachShape(BodyState& b);
    void rebuildBody(BodyState& b);
    void applyBodySettings(BodyState& b, bool force);
    void insertBody(BodyState& b);
    void removeBodyFromWorld(BodyState& b);
    void wakeTouching(btCollisionObject* o);  // bodies whose bounds meet o's
    void readd(ColliderState& c);
    void refreshAabbs();
    btTransform colliderPose(const ColliderState& c) const;  // world pose of the collider now
    void updateRidingTriggers(BodyState& b);

    // filtering
    bool layersMeet(int a, int b) const { return !((ignoredLayers[size_t(a & 31)] >> (b & 31)) & 1u); }
    bool pairAllowed(const ColliderState& a, const ColliderState& b) const;
    bool proxiesMeet(const Proxy& a, const Proxy& b) const;

    // per-step actions of engine code (vehicles), in the order they were added
    struct Action {
        btActionInterface* action;
        Ref<Component> owner;
        Ref<Rigidbody> body;
        bool hasBody = false;
        bool inWorld = false;  // in the Bullet world's action list
        bool wanted = false;
    };
    std::vector<Action> actions;
    // Before each Bullet step: actions of disabled owners pause, of destroyed owners go.
    void syncActions();
    void dropDeadActions();

    // step
    void step(double dt);
    // Forces, gravity, drag and moves of one body, before the Bullet step.
    void applyVelocities(BodyState& b, float dt);
    void writeBack();
    void gatherContacts();
    void gatherTriggers();
    uint32_t listeners(Proxy& p);  // of the object that hears a collision of p
    // A touching manifold, seen from the side with the smaller key.
    struct Touch {
        PairKey key;
        btPersistentManifold* m;
        bool swapped;
        uint32_t listenA, listenB;
    };
    std::vector<Touch> touches;
    void deliver();
    std::vector<Event> events;
    Collision scratch;  // the record handed to collision callbacks

    // queries
    bool includeTriggers(QueryTriggers t) const {
        return t == QueryTriggers::Collide || (t == QueryTriggers::UseGlobal && owner.queriesHitTriggers);
    }
    ColliderState* stateOf(Collider& c);
    // Colliders whose broadphase bounds meet the swept box (ray when extent is zero).
    void candidates(const Vec3& from, const Vec3& to, const Vec3& halfExtent, std::vector<ColliderState*>& out);
    void candidatesInBox(const Vec3& lo, const Vec3& hi, std::vector<ColliderState*>& out);
    bool accepts(const ColliderState& c, uint32_t mask, bool triggers) const;
    float clipLength(const Vec3& origin, const Vec3& dir, float maxDist, float pad);
    RaycastHit makeHit(const ColliderState& c, const ShapeHit& h) const;
    std::vector<RaycastHit> ray(const Vec3& origin, const Vec3& dir, float maxDist, uint32_t mask, bool triggers,
                                bool all);
    // The same on the world as it stands (unit dir, checked input): for code inside a Bullet step.
    std::vector<RaycastHit> rayAsIs(const Vec3& origin, const Vec3& dir, float maxDist, uint32_t mask, bool triggers,
                                    bool all);
    std::vector<RaycastHit> sweep(const btConvexShape& shape, const Vec3& from, const Quat& rot, const Vec3& dir,
                                  float maxDist, uint32_t mask, bool triggers, bool all,
                                  const ColliderState* skip = nullptr, int skipLayerOf = -1);
    std::vector<ColliderState*> overlapConvex(const btConvexShape& shape, const btTransform& at, const Vec3& lo,
                                              const Vec3& hi, uint32_t mask, bool triggers, bool firstOnly);

    static PhysicsImpl* of(World& w) { return &w.physics().impl(); }
};

}  // namespace pf::detail
