// The physics service: the Bullet world and its callbacks, per-object states, and the settings
// game code reaches through Physics.
#include "platform/Physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf {
namespace detail {

namespace {

const PhysicMaterial& materialOf(const ColliderState* c) {
    static const PhysicMaterial fallback;
    return c && c->self.material ? *c->self.material : fallback;
}

// When the two sides ask for different modes, the one with the higher enum value wins, so swapping
// the colliders gives the same result. For 0.4 and 0.6: Average 0.5, Minimum 0.4, Multiply 0.24,
// Maximum 0.6.
float combine(float a, float b, PhysicMaterialCombine ca, PhysicMaterialCombine cb) {
    switch (std::max(ca, cb)) {
        case PhysicMaterialCombine::Average: return (a + b) * 0.5f;
        case PhysicMaterialCombine::Minimum: return std::min(a, b);
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

// Every new or refreshed contact point: tag it with the two colliders and combine their
// materials (most colliders have none: the default pair is worked out once).
bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                    int, int) {
    // Called for every point of every touching pair each step: the shapes alone answer.
    const btCollisionShape* sa = ownShapeOf(w0);
    const btCollisionShape* sb = ownShapeOf(w1);
    // The shapes' user indices travel in the contact's part ids, so the colliders can be told
    // apart later; 0 is stored when ownShapeOf finds no shape.
    cp.m_partId0 = sa ? sa->getUserIndex() : 0;
    cp.m_partId1 = sb ? sb->getUserIndex() : 0;
    bool materials = (sa && sa->getUserIndex2() == kShapeTagWithMaterial) || (sb && sb->getUserIndex2() == kShapeTagWithMaterial);
    if (!materials) {
        // A default material as in materialOf, so this shortcut and the full path agree for
        // colliders without one.
        static const PhysicMaterial fallback;
        static const float friction = combine(fallback.dynamicFriction, fallback.dynamicFriction, fallback.frictionCombine,
                                              fallback.frictionCombine);
        static const float bounce = combine(fallback.bounciness, fallback.bounciness, fallback.bounceCombine,
                                            fallback.bounceCombine);
        cp.m_combinedFriction = friction;
        cp.m_combinedRestitution = bounce;
        return true;
    }
    const PhysicMaterial& ma = materialOf(colliderOf(sa));
    const PhysicMaterial& mb = materialOf(colliderOf(sb));
    cp.m_combinedFriction = combine(ma.dynamicFriction, mb.dynamicFriction, ma.frictionCombine, mb.frictionCombine);
    cp.m_combinedRestitution = combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
    return true;
}

// Children of compound shapes: layers and ignored pairs per collider.
bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    // The hook is one global for the process, so each collider's own phys leads to the right
    // service. Unknown shapes, colliders without a service and pairs from two services are let
    // through.
    const ColliderState* a = colliderOf(s0);
    const ColliderState* b = colliderOf(s1);
    if (!a || !b || !a->phys || a->phys != b->phys) return true;
    return a->phys->pairAllowed(*a, *b);
}

// Bullet asks this before it creates an overlapping pair, and with a callback set it no longer
// tests group and mask itself. A refused pair never reaches the narrow phase.
struct Filter : btOverlapFilterCallback {
    explicit Filter(PhysicsImpl& p) : impl(p) {}
    PhysicsImpl& impl;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        Proxy* a = proxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        Proxy* b = proxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;  // objects added by other engine code (vehicles) collide normally
        return impl.proxiesMeet(*a, *b);
    }
};

}  // namespace

std::string describeObject(const Component& c) {
    return "'" + c.gameObject().name + "' (" + c.classInfo().name + ")";
}


// ---- states ---------------------------------------------------------------------------

ColliderState::~ColliderState() {
    // ~PhysicsImpl clears registered and phys, so a collider that outlives the service does
    // nothing here.
    if (registered && phys) phys->removeCollider(*this);
}

btTransform ColliderState::worldTransform() const {
    // Sources in order of preference: the body's pose for a solid part already built into its
    // shape, the collider's own Bullet object, the pose the service computes, then the stored one.
    // Without a compound the shape sits at the body's origin, so no child offset applies.
    if (solidChild() && body->inWorld && childIndex >= 0) {
        const btTransform& bw = body->rb->getWorldTransform();
        if (body->compound) return bw * body->compound->getChildTransform(childIndex);
        return bw;
    }
    if (object && inWorld) return object->getWorldTransform();
    if (phys) return phys->colliderPose(*this);
    return pose;
}

namespace {
// Mass and inertia of 1 are starting values that make Bullet treat the body as dynamic. m_friction
// doesn't decide contacts that onContactAdded handles, since it overwrites the combined value. The
// sleeping thresholds are below Bullet's defaults, so slow bodies stay awake longer.
btRigidBody::btRigidBodyConstructionInfo bodyInfo(btCollisionShape* shape) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, shape, btVector3(1, 1, 1));
    ci.m_linearDamping = 0;
    ci.m_angularDamping = 0;
    ci.m_friction = 0.6f;
    ci.m_linearSleepingThreshold = 0.1f;
    ci.m_angularSleepingThreshold = 0.1f;
    return ci;
}
}  // namespace

BodyState::BodyState(Rigidbody& r) : self(r), body(bodyInfo(&empty)) {
    tagProxy(*rb, proxy);
    // Without this flag on at least one of the two objects Bullet doesn't call onContactAdded.
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    proxy.kind = ProxyKind::Body;
    proxy.body = this;
}

BodyState::~BodyState() {
    if (registered && phys) phys->removeBody(*this);
}

// Bullet keeps a body's origin at its centre of mass, so the object's position is that origin
// minus the rotated com. With com (0,1,0) and the body at (0,5,0), the object is at (0,4,0)
// upright and at (1,5,0) after a quarter turn about +Z.
Vec3 BodyState::objectPosition() const {
    const btTransform& t = rb->getWorldTransform();
    if (com == Vec3(0)) return toVec(t.getOrigin());  // most bodies: symmetric shapes
    return toVec(t.getOrigin() - t.getBasis() * toBt(com));
}
Quat BodyState::objectRotation() const { return toQuat(rb->getWorldTransform().getRotation()); }
btTransform BodyState::objectTransform() const {
    const btTransform& t = rb->getWorldTransform();
    return btTransform(t.getBasis(), t.getOrigin() - t.getBasis() * toBt(com));
}

// Inverse of objectTransform: adds the rotated com instead of subtracting it. A teleport also
// moves the interpolation transform, so Bullet sees no motion between the two places. The world
// inertia depends on rotation, so it is refreshed, and the box is updated by hand because
// setForceUpdateAllAabbs(false) leaves sleeping bodies' boxes alone.
void BodyState::setObjectPose(const Vec3& p, const Quat& q, bool teleport) {
    btQuaternion r = toBt(glm::normalize(q));
    btTransform t(r, toBt(p) + quatRotate(r, toBt(com)));
    rb->setWorldTransform(t);
    if (teleport) rb->setInterpolationWorldTransform(t);
    rb->updateInertiaTensor();
    if (inWorld && phys) phys->dyn.updateSingleAabb(rb);
}

// ---- Bullet pieces ---------------------------------------------------------------------

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    // The broadphase offers every overlapping pair of a moving proxy each step; most exist.
    int before = getNumOverlappingPairs();
    // Bullet returns the existing pair for a known one and null for a refused one, so only a grown
    // count shows a new pair. Linking on any other sign would enter duplicates.
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) link(a, b);
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* d) {
    int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, d);
    if (getNumOverlappingPairs() < before) unlink(a, b);
    return info;
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher* d) {
    // Uses the proxy's own links rather than walking the whole cache. The size check makes every
    // round shorten the list, so the loop ends. The entry is erased last, as a later proxy may
    // reuse the address.
    for (auto it = links_.find(p); it != links_.end() && !it->second.empty(); it = links_.find(p)) {
        size_t n = it->second.size();
        btBroadphaseProxy* q = it->second.back().partner;
        removeOverlappingPair(p, q, d);
        if (it->second.size() == n) unlink(p, q);  // never left behind, even if the cache disagrees
    }
    links_.erase(p);
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* p, btDispatcher* d) {
    forEachPartner(p, [&](btBroadphaseProxy* q) {
        if (btBroadphasePair* pair = findPair(p, q)) cleanOverlappingPair(*pair, d);
    });
}

// Each pair is stored twice, and mirror is the position of the twin in the partner's list. If a
// has two links and b none, a gets {b, 0} at index 2 and b gets {a, 2} at index 0.
void PairCache::link(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    std::vector<Link>& la = links_[a];
    std::vector<Link>& lb = links_[b];
    la.push_back({b, uint32_t(lb.size())});
    lb.push_back({a, uint32_t(la.size() - 1)});
}

void PairCache::unlink(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    auto ia = links_.find(a), ib = links_.find(b);
    if (ia == links_.end() || ib == links_.end()) return;
    // Search the shorter list: a body beside a floor that thousands rest on.
    bool fromA = ia->second.size() <= ib->second.size();
    std::vector<Link>& near = fromA ? ia->second : ib->second;
    std::vector<Link>& far = fromA ? ib->second : ia->second;
    btBroadphaseProxy* other = fromA ? b : a;
    for (uint32_t i = 0; i < near.size(); ++i) {
        if (near[i].partner != other) continue;
        // mirror is read before the first drop, which overwrites or removes near[i]. A pair is
        // linked only once, so a link moved into slot i belongs to another partner and m still
        // holds for far.
        uint32_t m = near[i].mirror;
        dropAt(near, i);
        dropAt(far, m);
        return;
    }
}

// Removes list[index] by moving the last link into its place and fixing that link's mirror.
void PairCache::dropAt(std::vector<Link>& list, uint32_t index) {
    // With four links, dropping index 1 moves link 3 there and sets its twin's mirror to 1. The
    // list's order isn't kept.
    uint32_t last = uint32_t(list.size() - 1);
    if (index != last) {
        list[index] = list[last];
        links_[list[index].partner][list[index].mirror].mirror = index;
    }
    list.pop_back();
}

// Bullet appends only non-static bodies to this array, so growth means the body sits at the old
// size. Static bodies get no entry.
void DynamicsWorld::noteAdded(btRigidBody* body, int sizeBefore) {
    if (m_nonStaticRigidBodies.size() > sizeBefore) movingIndex_[body] = sizeBefore;
}

void DynamicsWorld::addRigidBody(btRigidBody* body) {
    int n = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body);
    noteAdded(body, n);
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    int n = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    noteAdded(body, n);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
    if (auto it = movingIndex_.find(body); it != movingIndex_.end()) {
        // Swaps with the last body instead of using Bullet's linear search; the moved body's index
        // must follow it.
        int i = it->second, last = m_nonStaticRigidBodies.size() - 1;
        movingIndex_.erase(it);
        if (i != last) {
            m_nonStaticRigidBodies[i] = m_nonStaticRigidBodies[last];
            movingIndex_[m_nonStaticRigidBodies[i]] = i;
        }
        m_nonStaticRigidBodies.pop_back();
    }
    // The base collision world is called directly because the dynamics world's
    // removeCollisionObject would come straight back to removeRigidBody.
    btCollisionWorld::removeCollisionObject(body);
}

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // Only trigger volumes (of ours) lack a contact response.
    if ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) {
        // Trigger pairs stay in the pair cache, but Bullet computes no contacts for them.
        const Proxy* pa = proxyOf(a);
        const Proxy* pb = proxyOf(b);
        if ((pa && pa->kind == ProxyKind::Trigger) || (pb && pb->kind == ProxyKind::Trigger)) return false;
    }
    return btCollisionDispatcher::needsCollision(a, b);
}

// ---- service ---------------------------------------------------------------------------

PhysicsImpl::PhysicsImpl(World& w, Physics& p) : world(w), owner(p) {
    filter = std::make_unique<Filter>(*this);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // Bullet's own gravity is zero; the value game code sets is kept in the gravity field.
    dyn.setGravity(btVector3(0, 0, 0));
    dyn.setForceUpdateAllAabbs(false);
    gContactAddedCallback = onContactAdded;
    gCompoundChildShapePairCallback = childPairAllowed;
    gCompoundCompoundChildShapePairCallback = childPairAllowed;
}

PhysicsImpl::~PhysicsImpl() {
    for (const Action& a : actions)
        if (a.inWorld) dyn.removeAction(a.action);  // by address only: owners are gone by now
    // Components unregister before the world tears services down; anything left is cut loose.
    for (ColliderState* c : colliders) {
        if (!c) continue;
        if (c->inWorld && c->object) dyn.removeCollisionObject(c->object.get());
        c->inWorld = false;
        c->registered = false;
        c->body = nullptr;
        c->phys = nullptr;
    }
    for (BodyState* b : bodies) {
        if (!b) continue;
        if (b->inWorld) dyn.removeRigidBody(b->rb);
        b->inWorld = false;
        b->registered = false;
        b->rb->setCollisionShape(&b->empty);
        b->phys = nullptr;
    }
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}


}  // namespace detail

// ---- Physics -------------------------------------------------------------------------------

using detail::PhysicsImpl;

Physics::Physics(World& w) : world_(w), impl_(std::make_unique<PhysicsImpl>(w, *this)) {}
Physics::~Physics() = default;

void Physics::step(double dt) { impl_->step(dt); }
void Physics::sync() { impl_->sync(); }

Vec3 Physics::gravity() const { return impl_->gravity; }
void Physics::setGravity(const Vec3& g) {
    if (!detail::finite(g)) {
        log::error("Physics.gravity must be finite");
        return;
    }
    impl_->gravity = g;
    // Sleeping bodies would not react to the new value, so dynamic ones in the world are woken. A
    // rejected vector returns before this and wakes nothing.
    for (auto* b : impl_->bodies)
        if (b && b->inWorld && b->dynamic()) b->rb->activate(true);
}

btDiscreteDynamicsWorld& Physics::bulletWorld() { return impl_->dyn; }

void Physics::addAction(btActionInterface& action, Component& owner, Rigidbody* body) {
    impl_->dropDeadActions();  // a freed action's address may come back as a new one
    // Adding a known action again updates its owner and body in place, so no address is listed
    // twice and its inWorld mark is kept.
    for (auto& a : impl_->actions)
        if (a.action == &action) {
            a.owner = &owner;
            a.body = body;
            a.hasBody = body != nullptr;
            return;
        }
    impl_->actions.push_back({&action, &owner, body, body != nullptr});
}

void Physics::removeAction(btActionInterface& action) {
    std::erase_if(impl_->actions, [&](const detail::PhysicsImpl::Action& a) {
        if (a.action != &action) return false;
        if (a.inWorld) impl_->dyn.removeAction(a.action);
        return true;
    });
}

bool Physics::hasAction(const btActionInterface& action) const {
    // Dropped first so a dead entry can't answer for a new action at the same address.
    impl_->dropDeadActions();
    return std::any_of(impl_->actions.begin(), impl_->actions.end(),
                       [&](const detail::PhysicsImpl::Action& a) { return a.action == &action; });
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("Physics.ignoreLayerCollision: layers must be in 0..31 (got " + std::to_string(a) + ", " +
                   std::to_string(b) + ")");
        return;
    }
    // Row a holds bit b, and both halves are written to keep the table symmetric: for 8 and 3, bit
    // 3 of row 8 and bit 8 of row 3. Reading one half is therefore enough.
    bool was = impl_->ignoredLayers[size_t(a)] >> b & 1u;
    if (was == ignore) return;
    auto set = [&](int x, int y) {
        if (ignore) impl_->ignoredLayers[size_t(x)] |= 1u << y;
        else impl_->ignoredLayers[size_t(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    // The filter is asked only when a pair forms, so existing pairs need their objects added
    // again. One flag covers several changes.
    impl_->readdAll = true;
}

bool Physics::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return impl_->ignoredLayers[size_t(a)] >> b & 1u;
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    // The key is ordered, so (a, b) and (b, a) share one entry. insert and erase report whether
    // anything changed, which spares repeated calls a re-add.
    auto key = detail::orderedKey(detail::keyOf(a), detail::keyOf(b));
    bool changed = ignore ? impl_->ignoredPairs.insert(key).second : impl_->ignoredPairs.erase(key) > 0;
    if (!changed) return;
    for (Collider* c : {&a, &b})
        if (detail::ColliderState* st = impl_->stateOf(*c); st && st->registered) impl_->readd(*st);
}

bool Physics::getIgnoreCollision(const Collider& a, const Collider& b) const {
    return impl_->ignoredPairs.count(detail::orderedKey(detail::keyOf(a), detail::keyOf(b))) > 0;
}

Physics::Stats Physics::stats() const {
    Stats s = impl_->stats;
    // The counts come from live(), as the lists may hold empty slots.
    s.bodies = impl_->bodies.live();
    s.colliders = impl_->colliders.live();
    return s;
}

}  // namespace pf
