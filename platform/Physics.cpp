#include "platform/Physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/PhysicsDetail.h"
#include "platform/World.h"

namespace pf {
namespace detail {

namespace {

// Contacts closer than this count as touching (Bullet keeps points a little beyond contact).
constexpr float kTouchDistance = 0.01f;
// A kinematic body moved further than this between steps is placed, not swept.
constexpr float kTeleportDistance = 2.f;

const PhysicMaterial& materialOf(const ColliderState* c) {
    static const PhysicMaterial fallback;
    return c && c->self.material ? *c->self.material : fallback;
}

float combine(float a, float b, PhysicMaterialCombine ca, PhysicMaterialCombine cb) {
    switch (std::max(ca, cb)) {
        case PhysicMaterialCombine::Average: return (a + b) * 0.5f;
        case PhysicMaterialCombine::Minimum: return std::min(a, b);
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

// The collider a (possibly nested) Bullet shape wrapper belongs to: compound children and
// mesh triangles lead back to the shape that carries the collider.
ColliderState* leafCollider(const btCollisionObjectWrapper* w) {
    for (; w; w = w->m_parent)
        if (w->m_shape && w->m_shape->getUserPointer()) return static_cast<ColliderState*>(w->m_shape->getUserPointer());
    return nullptr;
}

// Every new contact point: tag it with the two colliders and combine their materials.
bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                    int, int) {
    ColliderState* a = leafCollider(w0);
    ColliderState* b = leafCollider(w1);
    cp.m_partId0 = a ? int(a->id) : 0;
    cp.m_partId1 = b ? int(b->id) : 0;
    const PhysicMaterial& ma = materialOf(a);
    const PhysicMaterial& mb = materialOf(b);
    cp.m_combinedFriction = combine(ma.dynamicFriction, mb.dynamicFriction, ma.frictionCombine, mb.frictionCombine);
    cp.m_combinedRestitution = combine(ma.bounciness, mb.bounciness, ma.bounceCombine, mb.bounceCombine);
    return true;
}

// Children of compound shapes: layers and ignored pairs per collider.
bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = s0 ? static_cast<const ColliderState*>(s0->getUserPointer()) : nullptr;
    auto* b = s1 ? static_cast<const ColliderState*>(s1->getUserPointer()) : nullptr;
    if (!a || !b || !a->phys || a->phys != b->phys) return true;
    return a->phys->pairAllowed(*a, *b);
}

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

uint64_t keyOf(const Entity& e) { return (uint64_t(e.slotIndex()) << 32) | e.slotGeneration(); }

std::pair<uint64_t, uint64_t> orderedKey(uint64_t a, uint64_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

btTransform objectPoseOf(const GameObject& o) {
    const Transform& t = o.transform();
    return toBt(t.position(), t.rotation());
}

bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.f) < 1e-7f;
}

template <class T>
bool eraseValue(std::vector<T>& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

}  // namespace

std::string describeObject(const Component& c) {
    return "'" + c.gameObject().name + "' (" + c.classInfo().name + ")";
}

// ---- states ---------------------------------------------------------------------------

ColliderState::~ColliderState() {
    if (registered && phys) phys->removeCollider(*this);
}

btTransform ColliderState::worldTransform() const {
    if (solidChild() && body->inWorld && childIndex >= 0) {
        const btTransform& bw = body->rb->getWorldTransform();
        if (body->compound) return bw * body->compound->getChildTransform(childIndex);
        return bw;
    }
    if (object && inWorld) return object->getWorldTransform();
    if (phys) return phys->colliderPose(*this);
    return pose;
}

BodyState::BodyState(Rigidbody& r) : self(r) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &empty, btVector3(1, 1, 1));
    ci.m_linearDamping = 0;
    ci.m_angularDamping = 0;
    ci.m_friction = 0.6f;
    ci.m_linearSleepingThreshold = 0.1f;
    ci.m_angularSleepingThreshold = 0.1f;
    rb = std::make_unique<btRigidBody>(ci);
    rb->setUserPointer(&proxy);
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    proxy.kind = ProxyKind::Body;
    proxy.body = this;
}

BodyState::~BodyState() {
    if (registered && phys) phys->removeBody(*this);
}

Vec3 BodyState::objectPosition() const {
    const btTransform& t = rb->getWorldTransform();
    return toVec(t.getOrigin() - t.getBasis() * toBt(com));
}
Quat BodyState::objectRotation() const { return toQuat(rb->getWorldTransform().getRotation()); }
btTransform BodyState::objectTransform() const {
    const btTransform& t = rb->getWorldTransform();
    return btTransform(t.getBasis(), t.getOrigin() - t.getBasis() * toBt(com));
}

void BodyState::setObjectPose(const Vec3& p, const Quat& q, bool teleport) {
    btQuaternion r = toBt(glm::normalize(q));
    btTransform t(r, toBt(p) + quatRotate(r, toBt(com)));
    rb->setWorldTransform(t);
    if (teleport) rb->setInterpolationWorldTransform(t);
    rb->updateInertiaTensor();
    if (inWorld && phys) phys->dyn.updateSingleAabb(rb.get());
}

// ---- service ---------------------------------------------------------------------------

PhysicsImpl::PhysicsImpl(World& w, Physics& p) : world(w), owner(p) {
    filter = std::make_unique<Filter>(*this);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    dyn.setGravity(btVector3(0, 0, 0));
    dyn.setForceUpdateAllAabbs(false);
    gContactAddedCallback = onContactAdded;
    gCompoundChildShapePairCallback = childPairAllowed;
    gCompoundCompoundChildShapePairCallback = childPairAllowed;
}

PhysicsImpl::~PhysicsImpl() {
    // Components unregister before the world tears services down; anything left is cut loose.
    for (ColliderState* c : colliders) {
        if (c->inWorld && c->object) dyn.removeCollisionObject(c->object.get());
        c->inWorld = false;
        c->registered = false;
        c->body = nullptr;
        c->phys = nullptr;
    }
    for (BodyState* b : bodies) {
        if (b->inWorld) dyn.removeRigidBody(b->rb.get());
        b->inWorld = false;
        b->registered = false;
        b->rb->setCollisionShape(&b->empty);
        b->phys = nullptr;
    }
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

// ---- registration -----------------------------------------------------------------------

void PhysicsImpl::addCollider(ColliderState& c) {
    if (c.registered) return;
    c.phys = this;
    c.registered = true;
    if (!freeIds.empty()) {
        c.id = freeIds.back();
        freeIds.pop_back();
        byId[c.id] = &c;
    } else {
        c.id = uint32_t(byId.size());
        byId.push_back(&c);
    }
    colliders.push_back(&c);
    fresh.push_back(&c);
    assign(c);
}

void PhysicsImpl::removeCollider(ColliderState& c) {
    if (!c.registered) return;
    detach(c);
    c.registered = false;
    if (c.id < byId.size() && byId[c.id] == &c) {
        byId[c.id] = nullptr;
        freeIds.push_back(c.id);
    }
    c.id = 0;
    eraseValue(colliders, &c);
    eraseValue(fresh, &c);
}

void PhysicsImpl::addBody(BodyState& b) {
    if (b.registered) return;
    b.phys = this;
    b.registered = true;
    markDirty(b);
    b.appliedValid = false;
    bodies.push_back(&b);
    freshBodies.push_back(&b);
    const Transform& tf = b.self.transform();
    b.setObjectPose(tf.position(), tf.rotation(), true);
    b.version = tf.version();
    // Colliders below this body that have no nearer body join it.
    std::vector<GameObject*> below;
    b.self.gameObject().transform().descendants(below);
    for (GameObject* o : below)
        for (auto& comp : o->components())
            if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->state_ && col->state_->registered)
                if (col->state_->body != &b && findBody(*o) == &b) assign(*col->state_);
}

void PhysicsImpl::removeBody(BodyState& b) {
    if (!b.registered) return;
    detachShape(b);
    b.registered = false;
    eraseValue(bodies, &b);
    eraseValue(freshBodies, &b);
    std::vector<ColliderState*> orphans = b.solids;
    orphans.insert(orphans.end(), b.triggers.begin(), b.triggers.end());
    b.solids.clear();
    b.triggers.clear();
    for (ColliderState* c : orphans) {
        c->body = nullptr;
        // A collider dying with its body leaves with it instead of standing alone for a moment.
        if (c->gameObject().destroyRequested())
            detach(*c);
        else
            assign(*c);
    }
}

BodyState* PhysicsImpl::findBody(const GameObject& o) const {
    for (const GameObject* g = &o; g;) {
        for (auto& comp : g->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (!rb->destroyRequested() && rb->state_ && rb->state_->registered && rb->state_->phys == this)
                    return rb->state_.get();
        const Transform* p = g->transform().parent();
        g = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

btTransform PhysicsImpl::colliderPose(const ColliderState& c) const {
    const Transform& t = c.self.gameObject().transform();
    Vec3 p = t.transformPoint(colliderCenter(c));
    if (c.controller()) return toBt(p, identity());  // controllers stay upright
    return toBt(p, t.rotation());
}

void PhysicsImpl::assign(ColliderState& c) {
    BodyState* nb = c.controller() ? nullptr : findBody(c.gameObject());
    detach(c);
    c.trigger = c.self.isTrigger;
    c.body = nb;
    c.chain.clear();
    for (const GameObject* g = &c.gameObject(); g;) {
        c.chain.push_back(g);
        if (nb && g == &nb->self.gameObject()) break;
        const Transform* p = g->transform().parent();
        g = p ? &p->gameObject() : nullptr;
    }
    const Transform& tf = c.gameObject().transform();
    c.version = tf.version();
    c.scale = tf.lossyScale();
    c.layer = c.gameObject().layer();
    bool hull = nb && !c.trigger && !nb->self.isKinematic;
    if (!buildShape(c, hull)) c.shape.reset();
    if (nb) {
        c.pose = objectPoseOf(nb->self.gameObject()).inverse() * colliderPose(c);
        if (!c.trigger) {
            nb->solids.push_back(&c);
            markDirty(*nb);
        } else {
            nb->triggers.push_back(&c);
            insertOwnObject(c);
        }
    } else {
        c.pose = colliderPose(c);
        insertOwnObject(c);
    }
}

void PhysicsImpl::detach(ColliderState& c) {
    if (BodyState* b = c.body) {
        if (eraseValue(b->solids, &c)) detachShape(*b);
        eraseValue(b->triggers, &c);
        c.body = nullptr;
    }
    removeOwnObject(c);
    c.childIndex = -1;
}

void PhysicsImpl::insertOwnObject(ColliderState& c) {
    if (!c.shape || c.inWorld) return;
    if (!c.object) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, c.shape.get(), btVector3(0, 0, 0));
        ci.m_friction = 0.6f;
        c.object = std::make_unique<btRigidBody>(ci);
        c.object->setUserPointer(&c.proxy);
    }
    c.object->setCollisionShape(c.shape.get());
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    bool moving = c.controller() || c.body;
    if (c.controller()) {
        c.proxy.kind = ProxyKind::Controller;
    } else if (c.trigger) {
        c.proxy.kind = ProxyKind::Trigger;
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    } else {
        c.proxy.kind = ProxyKind::Static;
    }
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    c.object->setCollisionFlags(flags);
    c.proxy.body = c.body;
    c.proxy.collider = &c;
    placeOwnObject(c);
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    dyn.addRigidBody(c.object.get(), 1, -1);
    c.object->setGravity(btVector3(0, 0, 0));
    c.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.inWorld = true;
    ++stats.broadphaseReadds;
    // Bodies resting where it appeared should notice it.
    if (!moving) {
        btVector3 lo, hi;
        c.shape->getAabb(c.object->getWorldTransform(), lo, hi);
        struct Wake : btBroadphaseAabbCallback {
            bool process(const btBroadphaseProxy* p) override {
                if (auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject)))
                    if (!rb->isStaticOrKinematicObject()) rb->activate(true);
                return true;
            }
        } wake;
        broadphase.aabbTest(lo, hi, wake);
    }
}

void PhysicsImpl::removeOwnObject(ColliderState& c) {
    if (!c.inWorld || !c.object) return;
    wakeTouching(c.object.get());
    dyn.removeCollisionObject(c.object.get());
    c.inWorld = false;
}

void PhysicsImpl::placeOwnObject(ColliderState& c) {
    if (!c.object) return;
    btTransform t = c.body ? c.body->objectTransform() * c.pose : c.pose;
    c.object->setWorldTransform(t);
    // Moving ones (controllers) keep their last pose so the step sees their motion.
    if (!c.controller() && !c.body) c.object->setInterpolationWorldTransform(t);
    if (c.inWorld) dyn.updateSingleAabb(c.object.get());
}

void PhysicsImpl::updateRidingTriggers(BodyState& b) {
    for (ColliderState* c : b.triggers) {
        placeOwnObject(*c);
        c->version = c->gameObject().transform().version();
    }
}

void PhysicsImpl::wakeTouching(btCollisionObject* o) {
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* other = m->getBody0() == o ? m->getBody1() : m->getBody1() == o ? m->getBody0() : nullptr;
        if (!other) continue;
        if (auto* rb = const_cast<btRigidBody*>(btRigidBody::upcast(other)))
            if (!rb->isStaticOrKinematicObject()) rb->activate(true);
    }
}

void PhysicsImpl::detachShape(BodyState& b) {
    removeBodyFromWorld(b);
    b.rb->setCollisionShape(&b.empty);
    b.compound.reset();
    for (ColliderState* c : b.solids) c->childIndex = -1;
    b.proxy.collider = nullptr;
    markDirty(b);
}

void PhysicsImpl::removeBodyFromWorld(BodyState& b) {
    if (!b.inWorld) return;
    wakeTouching(b.rb.get());
    dyn.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

void PhysicsImpl::insertBody(BodyState& b) {
    if (b.inWorld || !b.registered) return;
    dyn.addRigidBody(b.rb.get(), 1, -1);
    b.rb->setGravity(btVector3(0, 0, 0));
    b.inWorld = true;
    ++stats.broadphaseReadds;
    if (b.appliedKinematic) b.rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (b.rb->getActivationState() == DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
}

void PhysicsImpl::readd(ColliderState& c) {
    if (c.solidChild()) {
        BodyState& b = *c.body;
        if (b.inWorld) {
            dyn.removeRigidBody(b.rb.get());
            b.inWorld = false;
            insertBody(b);
        }
    } else if (c.inWorld) {
        dyn.removeCollisionObject(c.object.get());
        c.inWorld = false;
        insertOwnObject(c);
    }
}

void PhysicsImpl::rebuildBody(BodyState& b) {
    ++stats.shapeRebuilds;
    detachShape(b);
    const GameObject& go = b.self.gameObject();
    btTransform obj = objectPoseOf(go);
    btTransform inv = obj.inverse();
    std::vector<ColliderState*> valid;
    for (ColliderState* c : b.solids) {
        c->pose = inv * colliderPose(*c);
        if (c->shape) valid.push_back(c);
    }
    // Centre of mass: volume-weighted centre of the shapes unless set.
    float total = 0;
    for (ColliderState* c : valid) total += std::max(c->volume, 1e-9f);
    if (!b.customCom) {
        btVector3 sum(0, 0, 0);
        for (ColliderState* c : valid) sum += c->pose.getOrigin() * std::max(c->volume, 1e-9f);
        b.com = total > 0 ? toVec(sum / total) : Vec3(0);
    }
    // Inertia per unit mass, diagonal in the body's axes.
    if (valid.empty()) {
        b.computedInertiaPerMass = Vec3(1.f / 6.f);
    } else {
        btMatrix3x3 acc(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (ColliderState* c : valid) {
            float share = std::max(c->volume, 1e-9f) / total;
            btVector3 li(0, 0, 0);
            if (c->shape->isConcave()) {
                // Triangle meshes have no volume of their own: use their box.
                btVector3 lo, hi;
                c->shape->getAabb(btTransform::getIdentity(), lo, hi);
                btVector3 e = hi - lo;
                li = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) *
                     (share / 12.f);
            } else {
                c->shape->calculateLocalInertia(share, li);
            }
            btMatrix3x3 rot = c->pose.getBasis();
            btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
            btMatrix3x3 world = rot * diag * rot.transpose();
            btVector3 d = c->pose.getOrigin() - toBt(b.com);
            btMatrix3x3 parallel(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                                 -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),  //
                                 -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) acc[r][k] += world[r][k] + parallel[r][k] * share;
        }
        b.computedInertiaPerMass = Vec3(float(acc[0][0]), float(acc[1][1]), float(acc[2][2]));
    }
    btTransform toCom(btQuaternion::getIdentity(), -toBt(b.com));
    if (valid.size() == 1 && sameTransform(toCom * valid[0]->pose, btTransform::getIdentity())) {
        b.rb->setCollisionShape(valid[0]->shape.get());
        valid[0]->childIndex = 0;
    } else if (!valid.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, int(valid.size()));
        for (size_t i = 0; i < valid.size(); ++i) {
            b.compound->addChildShape(toCom * valid[i]->pose, valid[i]->shape.get());
            valid[i]->childIndex = int(i);
        }
        b.rb->setCollisionShape(b.compound.get());
    }
    b.proxy.collider = valid.size() == 1 ? valid[0] : nullptr;
    b.shapeDirty = false;
    applyBodySettings(b, true);
    const Transform& tf = go.transform();
    b.setObjectPose(tf.position(), tf.rotation(), b.dynamic());
    b.version = tf.version();
    insertBody(b);
    if (b.dynamic()) b.rb->activate(true);
    updateRidingTriggers(b);
}

void PhysicsImpl::applyBodySettings(BodyState& b, bool force) {
    Rigidbody& r = b.self;
    btRigidBody& rb = *b.rb;
    float mass = r.mass;
    if (!std::isfinite(mass)) {
        log::error("Rigidbody.mass is not finite on " + describeObject(r) + "; keeping the previous mass");
        mass = b.appliedMass > 0 ? b.appliedMass : 1.f;
        r.mass = mass;
    } else if (mass < 1e-7f) {
        log::warning("Rigidbody.mass must be positive on " + describeObject(r) + "; using 1e-7");
        mass = 1e-7f;
        r.mass = mass;
    }
    bool kin = r.isKinematic;
    bool kinChanged = !b.appliedValid || kin != b.appliedKinematic;
    bool detectChanged = b.appliedValid && r.detectCollisions != b.appliedDetect;
    if (force || kinChanged || mass != b.appliedMass) {
        if (!b.customInertia) b.inertia = b.computedInertiaPerMass * mass;
        int flags = rb.getCollisionFlags();
        if (kin) {
            rb.setMassProps(0, btVector3(0, 0, 0));
            rb.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            rb.setMassProps(mass, toBt(b.inertia));
            rb.setCollisionFlags(flags & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
            if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
            rb.activate(true);
        }
        rb.updateInertiaTensor();
        b.appliedMass = mass;
    }
    if (force || r.constraints != b.appliedConstraints) {
        uint32_t k = r.constraints;
        rb.setLinearFactor(btVector3((k & constraints::FreezePositionX) ? 0 : 1, (k & constraints::FreezePositionY) ? 0 : 1,
                                     (k & constraints::FreezePositionZ) ? 0 : 1));
        rb.setAngularFactor(btVector3((k & constraints::FreezeRotationX) ? 0 : 1, (k & constraints::FreezeRotationY) ? 0 : 1,
                                      (k & constraints::FreezeRotationZ) ? 0 : 1));
        b.appliedConstraints = k;
    }
    b.appliedKinematic = kin;
    b.appliedDetect = r.detectCollisions;
    b.appliedValid = true;
    // The pair filter depends on these: let the broadphase look again.
    if (!force && (kinChanged || detectChanged)) {
        if (b.inWorld) {
            dyn.removeRigidBody(&rb);
            b.inWorld = false;
            insertBody(b);
        }
        for (ColliderState* c : b.triggers) readd(*c);
    }
}

// ---- keeping Bullet in step with the scene -----------------------------------------------

void PhysicsImpl::readdIfAsked() {
    if (!readdAll) return;
    readdAll = false;
    for (BodyState* b : bodies)
        if (b->inWorld) {
            dyn.removeRigidBody(b->rb.get());
            b->inWorld = false;
            insertBody(*b);
        }
    for (ColliderState* c : colliders)
        if (!c->solidChild() && c->inWorld) readd(*c);
}

void PhysicsImpl::sync() {
    readdIfAsked();
    // Colliders may attach, detach or reshape (marking bodies dirty); then bodies catch up.
    for (size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i], true);
    anyBodyDirty = false;
    for (size_t i = 0; i < bodies.size(); ++i) syncBody(*bodies[i], true);
    seenChanges = Transform::changeCount();
    fresh.clear();
    freshBodies.clear();
}

void PhysicsImpl::syncForQuery() {
    readdIfAsked();
    // Components added since the last step are usually configured right after adding.
    for (size_t i = 0; i < fresh.size(); ++i) syncCollider(*fresh[i], true);
    for (size_t i = 0; i < freshBodies.size(); ++i) syncBody(*freshBodies[i], true);
    bool moved = Transform::changeCount() != seenChanges;
    if (moved)
        for (size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i], false);
    if (moved || anyBodyDirty) {
        anyBodyDirty = false;
        for (size_t i = 0; i < bodies.size(); ++i) syncBody(*bodies[i], false);
    }
    seenChanges = Transform::changeCount();
}

void PhysicsImpl::syncCollider(ColliderState& c, bool full) {
    if (!c.registered) return;
    const GameObject& go = c.gameObject();
    const Transform& tf = go.transform();
    uint64_t v = tf.version();
    bool moved = v != c.version;
    if (!full && !moved) return;
    if (moved) {
        // Re-parented (or an ancestor was)? Then the owning body may differ.
        bool chainOk = !c.chain.empty() && c.chain.front() == &go;
        for (size_t i = 1; chainOk && i < c.chain.size(); ++i) {
            const Transform* p = c.chain[i - 1]->transform().parent();
            chainOk = p && &p->gameObject() == c.chain[i];
        }
        if (chainOk && !c.body) chainOk = c.chain.back()->transform().parent() == nullptr;
        if (!chainOk) {
            assign(c);
            return;
        }
    }
    if (c.self.isTrigger != c.trigger) {
        assign(c);
        return;
    }
    ShapeParams p = currentParams(c);
    Vec3 scale = moved ? tf.lossyScale() : c.scale;
    bool hull = c.solidChild() && !c.body->self.isKinematic;
    bool hullChanged = c.params.mesh && c.meshAsHull != (hull || c.params.convex);
    if (!(p == c.params) || scale != c.scale || hullChanged) {
        c.scale = scale;
        c.version = v;
        if (c.solidChild()) {
            detachShape(*c.body);
            if (!buildShape(c, hull)) c.shape.reset();
        } else {
            removeOwnObject(c);
            if (!buildShape(c, false)) c.shape.reset();
            if (c.body) c.pose = objectPoseOf(c.body->self.gameObject()).inverse() * colliderPose(c);
            else c.pose = colliderPose(c);
            insertOwnObject(c);
        }
        return;
    }
    if (go.layer() != c.layer) {
        c.layer = go.layer();
        readd(c);
    }
    if (!moved) return;
    c.version = v;
    if (c.body) {
        btTransform rel = objectPoseOf(c.body->self.gameObject()).inverse() * colliderPose(c);
        if (sameTransform(rel, c.pose)) return;
        c.pose = rel;
        if (c.solidChild()) {
            if (c.body->compound && c.childIndex >= 0) {
                btTransform toCom(btQuaternion::getIdentity(), -toBt(c.body->com));
                c.body->compound->updateChildTransform(c.childIndex, toCom * rel, true);
                if (c.body->inWorld) dyn.updateSingleAabb(c.body->rb.get());
            } else {
                markDirty(*c.body);  // a direct shape no longer sits on the centre of mass
            }
        } else {
            placeOwnObject(c);
        }
    } else {
        c.pose = colliderPose(c);
        placeOwnObject(c);
    }
}

void PhysicsImpl::syncBody(BodyState& b, bool full) {
    if (!b.registered) return;
    if (b.shapeDirty) {
        rebuildBody(b);
        return;
    }
    if (full) applyBodySettings(b, false);
    const Transform& tf = b.self.transform();
    uint64_t v = tf.version();
    if (v != b.version) {
        b.version = v;
        // Moved by game code: dynamic bodies jump there keeping velocity; kinematic ones
        // travel there during the next step, so what they push feels their motion (unless
        // it is too far for motion: then they jump too).
        bool jump = b.dynamic() || glm::length(tf.position() - b.objectPosition()) > kTeleportDistance;
        b.setObjectPose(tf.position(), tf.rotation(), jump);
        if (b.dynamic()) b.rb->activate(true);
        updateRidingTriggers(b);
    }
}

void PhysicsImpl::ensureBody(BodyState& b) {
    if (!b.registered) return;
    syncForQuery();
    applyBodySettings(b, false);
}

void PhysicsImpl::refreshAabbs() {
    if (!aabbsStale) return;
    dyn.updateAabbs();
    aabbsStale = false;
}

bool PhysicsImpl::pairAllowed(const ColliderState& a, const ColliderState& b) const {
    if (!layersMeet(a.layer, b.layer)) return false;
    if (!ignoredPairs.empty() && ignoredPairs.count(orderedKey(keyOf(a.self), keyOf(b.self)))) return false;
    return true;
}

bool PhysicsImpl::proxiesMeet(const Proxy& a, const Proxy& b) const {
    if (&a == &b) return false;
    if (a.body && a.body == b.body) return false;
    if ((a.body && !a.body->appliedDetect) || (b.body && !b.body->appliedDetect)) return false;
    if ((a.kind == ProxyKind::Body && a.body->rb->getCollisionShape() == &a.body->empty) ||
        (b.kind == ProxyKind::Body && b.body->rb->getCollisionShape() == &b.body->empty))
        return false;  // a body without solid colliders touches nothing
    bool ta = a.kind == ProxyKind::Trigger, tb = b.kind == ProxyKind::Trigger;
    auto hasBody = [](const Proxy& p) {
        return p.kind == ProxyKind::Body || p.kind == ProxyKind::Controller || (p.kind == ProxyKind::Trigger && p.body);
    };
    if (ta || tb) {
        if (!hasBody(a) && !hasBody(b)) return false;
    } else {
        auto dynamicBody = [](const Proxy& p) { return p.kind == ProxyKind::Body && p.body->dynamic(); };
        if (!dynamicBody(a) && !dynamicBody(b)) return false;
    }
    if (a.collider && b.collider && !pairAllowed(*a.collider, *b.collider)) return false;
    return true;
}

// ---- the step ----------------------------------------------------------------------------

void PhysicsImpl::step(double dtd) {
    if (!(dtd > 0) || !std::isfinite(dtd)) return;
    ++stats.steps;
    stepping = true;
    sync();
    applyVelocities(dtd);
    dyn.stepSimulation(btScalar(dtd), 0, btScalar(dtd));
    writeBack();
    aabbsStale = true;
    gatherContacts();
    stepping = false;
    deliver();
}

void PhysicsImpl::applyVelocities(double dtd) {
    float dt = float(dtd);
    for (BodyState* bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        Rigidbody& r = b.self;
        btRigidBody& rb = *b.rb;
        if (!b.dynamic()) {
            if (b.movePos || b.moveRot) {
                b.setObjectPose(b.movePos.value_or(b.objectPosition()), b.moveRot.value_or(b.objectRotation()), false);
                b.version = 0;  // written back after the step
            }
            b.movePos.reset();
            b.moveRot.reset();
            b.pending = {};
            continue;
        }
        if (b.movePos || b.moveRot) {
            b.setObjectPose(b.movePos.value_or(b.objectPosition()), b.moveRot.value_or(b.objectRotation()), true);
            b.movePos.reset();
            b.moveRot.reset();
            rb.activate(true);
        }
        Pending p = b.pending;
        b.pending = {};
        if (p.any) rb.activate(true);
        if (rb.getActivationState() == ISLAND_SLEEPING) {
            b.preVelocity = Vec3(0);
            continue;
        }
        float invMass = 1.f / b.appliedMass;
        Vec3 v = toVec(rb.getLinearVelocity());
        Vec3 w = toVec(rb.getAngularVelocity());
        if (p.any) {
            v += (p.force * invMass + p.accel) * dt + p.impulse * invMass + p.velChange;
            const btMatrix3x3& invI = rb.getInvInertiaTensorWorld();
            w += toVec(invI * toBt(p.torque * dt + p.angImpulse)) + p.angAccel * dt + p.angVelChange;
        }
        if (r.useGravity) v += gravity * dt;
        float drag = std::isfinite(r.drag) ? std::max(0.f, r.drag) : 0.f;
        float angularDrag = std::isfinite(r.angularDrag) ? std::max(0.f, r.angularDrag) : 0.f;
        v *= std::max(0.f, 1.f - drag * dt);
        w *= std::max(0.f, 1.f - angularDrag * dt);
        v *= toVec(rb.getLinearFactor());
        w *= toVec(rb.getAngularFactor());
        float maxW = r.maxAngularVelocity;
        if (std::isfinite(maxW) && maxW >= 0) {
            float len = glm::length(w);
            if (len > maxW) w *= maxW / len;
        }
        if (!finite(v) || !finite(w)) {
            log::error("Rigidbody velocity became invalid on " + describeObject(r) + "; reset to zero");
            v = w = Vec3(0);
        }
        rb.setLinearVelocity(toBt(v));
        rb.setAngularVelocity(toBt(w));
        b.preVelocity = v;
    }
}

void PhysicsImpl::writeBack() {
    uint64_t changesBeforeWrite = Transform::changeCount();
    uint64_t writes = 0;
    for (BodyState* bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        bool write = b.dynamic() ? b.rb->isActive() : b.version == 0;
        if (!b.dynamic()) b.preVelocity = toVec(b.rb->getLinearVelocity());
        if (!write) continue;
        Transform& tf = b.self.transform();
        uint64_t before = Transform::changeCount();
        tf.setPositionAndRotation(b.objectPosition(), b.objectRotation());
        writes += Transform::changeCount() - before;
        b.version = tf.version();
        // Our own write moved the colliders under the body, not game code.
        for (ColliderState* c : b.solids) c->version = c->gameObject().transform().version();
        updateRidingTriggers(b);
    }
    // Only if nothing else moved in between do our own writes count as seen.
    if (Transform::changeCount() - changesBeforeWrite == writes) seenChanges = Transform::changeCount();
}

namespace {
ColliderState* colliderOfPoint(const PhysicsImpl& p, const Proxy& proxy, int id) {
    if (id > 0 && size_t(id) < p.byId.size()) {
        ColliderState* c = p.byId[size_t(id)];
        if (c && c->registered) return c;
    }
    if (proxy.collider) return proxy.collider;
    if (proxy.kind == ProxyKind::Body && !proxy.body->solids.empty()) return proxy.body->solids.front();
    return nullptr;
}

ContactSide sideOf(const Proxy& p, ColliderState& c) {
    ContactSide s;
    if (p.kind == ProxyKind::Body) {
        s.body = &p.body->self;
        s.object = &p.body->self.gameObject();
        s.velocity = p.body->preVelocity;
    } else {
        s.staticCollider = &c.self;
        s.object = &c.gameObject();
    }
    return s;
}

}  // namespace

void PhysicsImpl::gatherContacts() {
    std::swap(now, before);
    now.clear();
    struct Touch {
        PairKey key;
        btPersistentManifold* m;
        bool swapped;
    };
    std::vector<Touch> touches;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        Proxy* p0 = proxyOf(m->getBody0());
        Proxy* p1 = proxyOf(m->getBody1());
        if (!p0 || !p1) continue;
        if (p0->kind == ProxyKind::Trigger || p1->kind == ProxyKind::Trigger) {
            // One manifold per collider pair (compound children get their own).
            for (int k = 0; k < np; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > 0) continue;
                ColliderState* a = colliderOfPoint(*this, *p0, pt.m_partId0);
                ColliderState* b = colliderOfPoint(*this, *p1, pt.m_partId1);
                if (!a || !b || a == b) break;
                if (keyOf(a->self) > keyOf(b->self)) std::swap(a, b);
                TriggerPair tp;
                tp.key = {keyOf(a->self), keyOf(b->self)};
                tp.a = &a->self;
                tp.b = &b->self;
                tp.aObject = &a->gameObject();
                tp.bObject = &b->gameObject();
                if (a->body && &a->body->self.gameObject() != &a->gameObject()) tp.aBodyObject = &a->body->self.gameObject();
                if (b->body && &b->body->self.gameObject() != &b->gameObject()) tp.bBodyObject = &b->body->self.gameObject();
                now.triggers.push_back(std::move(tp));
                break;
            }
            continue;
        }
        if (p0->kind == ProxyKind::Controller || p1->kind == ProxyKind::Controller) continue;
        bool touching = false;
        for (int k = 0; k < np && !touching; ++k) touching = m->getContactPoint(k).getDistance() <= kTouchDistance;
        if (!touching) continue;
        ColliderState* c0 = p0->kind == ProxyKind::Body ? nullptr : p0->collider;
        ColliderState* c1 = p1->kind == ProxyKind::Body ? nullptr : p1->collider;
        uint64_t k0 = p0->kind == ProxyKind::Body ? keyOf(p0->body->self) : c0 ? keyOf(c0->self) : 0;
        uint64_t k1 = p1->kind == ProxyKind::Body ? keyOf(p1->body->self) : c1 ? keyOf(c1->self) : 0;
        if (!k0 || !k1) continue;
        touches.push_back({orderedKey(k0, k1), m, k0 > k1});
    }

    // Triggers: sorted, one entry per collider pair.
    std::sort(now.triggers.begin(), now.triggers.end(), [](const TriggerPair& a, const TriggerPair& b) { return a.key < b.key; });
    now.triggers.erase(std::unique(now.triggers.begin(), now.triggers.end(),
                                   [](const TriggerPair& a, const TriggerPair& b) { return a.key == b.key; }),
                       now.triggers.end());

    // Collisions: manifolds of one pair of bodies (or body and static collider) merge.
    std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    for (size_t i = 0; i < touches.size();) {
        size_t j = i;
        CollisionPair cp;
        cp.key = touches[i].key;
        cp.firstContact = uint32_t(now.contacts.size());
        bool sidesSet = false;
        for (; j < touches.size() && touches[j].key == cp.key; ++j) {
            btPersistentManifold* m = touches[j].m;
            bool swapped = touches[j].swapped;
            Proxy* pa = proxyOf(swapped ? m->getBody1() : m->getBody0());
            Proxy* pb = proxyOf(swapped ? m->getBody0() : m->getBody1());
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > kTouchDistance) continue;
                ColliderState* ca = colliderOfPoint(*this, *pa, swapped ? pt.m_partId1 : pt.m_partId0);
                ColliderState* cb = colliderOfPoint(*this, *pb, swapped ? pt.m_partId0 : pt.m_partId1);
                if (!ca || !cb) continue;
                if (!sidesSet) {
                    cp.a = sideOf(*pa, *ca);
                    cp.b = sideOf(*pb, *cb);
                    cp.firstA = &ca->self;
                    cp.firstB = &cb->self;
                    sidesSet = true;
                }
                // Bullet's normal points from body 1 towards body 0.
                Vec3 nrm = toVec(pt.m_normalWorldOnB);
                if (swapped) nrm = -nrm;
                ContactPoint c;
                c.point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                c.normal = nrm;
                c.separation = float(pt.getDistance());
                c.thisCollider = &ca->self;
                c.otherCollider = &cb->self;
                now.contacts.push_back(c);
                cp.impulseOnA += nrm * float(pt.getAppliedImpulse());
            }
        }
        cp.contactCount = uint32_t(now.contacts.size()) - cp.firstContact;
        if (sidesSet) now.collisions.push_back(std::move(cp));
        i = j;
    }

    events.clear();
    auto triggerEvents = [&](EventKind kind, const TriggerPair& tp) {
        events.push_back({kind, tp.aObject, tp.b, 0, false, false});
        if (tp.aBodyObject) events.push_back({kind, tp.aBodyObject, tp.b, 0, false, false});
        events.push_back({kind, tp.bObject, tp.a, 0, false, false});
        if (tp.bBodyObject) events.push_back({kind, tp.bBodyObject, tp.a, 0, false, false});
    };
    auto collisionEvents = [&](EventKind kind, const CollisionPair& cp, uint32_t index, bool previous) {
        events.push_back({kind, cp.a.object, nullptr, index, previous, false});
        events.push_back({kind, cp.b.object, nullptr, index, previous, true});
    };
    // Merge walk of two key-sorted lists: calls f(kind, item, index, previous) for enters,
    // then stays, then exits.
    auto compare = [&](auto& cur, auto& prev, auto&& f, EventKind enter, EventKind stay, EventKind exit) {
        std::vector<uint32_t> enters, stays, exits;
        size_t i = 0, j = 0;
        while (i < cur.size() || j < prev.size()) {
            if (j == prev.size() || (i < cur.size() && cur[i].key < prev[j].key)) enters.push_back(uint32_t(i++));
            else if (i == cur.size() || prev[j].key < cur[i].key) exits.push_back(uint32_t(j++));
            else {
                stays.push_back(uint32_t(i++));
                ++j;
            }
        }
        for (uint32_t k : enters) f(enter, cur[k], k, false);
        for (uint32_t k : stays) f(stay, cur[k], k, false);
        for (uint32_t k : exits) f(exit, prev[k], k, true);
    };
    compare(now.triggers, before.triggers,
            [&](EventKind kind, const TriggerPair& tp, uint32_t, bool) { triggerEvents(kind, tp); },
            EventKind::TriggerEnter, EventKind::TriggerStay, EventKind::TriggerExit);
    compare(now.collisions, before.collisions,
            [&](EventKind kind, const CollisionPair& cp, uint32_t k, bool prev) { collisionEvents(kind, cp, k, prev); },
            EventKind::CollisionEnter, EventKind::CollisionStay, EventKind::CollisionExit);
}

void PhysicsImpl::deliver() {
    if (events.empty()) return;
    // Callbacks cannot start another step, so the frames stay put; the event list is ours.
    std::vector<Event> todo;
    todo.swap(events);
    std::vector<Ref<Component>> comps;
    for (const Event& ev : todo) {
        GameObject* o = ev.receiver.get();
        if (!o || o->destroyRequested() || !o->activeInHierarchy()) continue;
        bool trigger = ev.kind <= EventKind::TriggerExit;
        if (trigger && !ev.other.get()) continue;
        Collision* col = nullptr;
        if (!trigger) {
            const ContactFrame& frame = ev.previous ? before : now;
            const CollisionPair& cp = frame.collisions[ev.pair];
            const ContactSide& self = ev.sideB ? cp.b : cp.a;
            const ContactSide& other = ev.sideB ? cp.a : cp.b;
            col = &scratch;
            col->relativeVelocity = other.velocity - self.velocity;
            col->impulse = ev.previous ? Vec3(0) : ev.sideB ? -cp.impulseOnA : cp.impulseOnA;
            col->collider = ev.sideB ? cp.firstA : cp.firstB;
            col->rigidbody = other.body;
            col->gameObject = other.object;
            col->contacts.clear();
            if (!ev.previous)
                for (uint32_t k = 0; k < cp.contactCount; ++k) {
                    const ContactPoint& c = frame.contacts[cp.firstContact + k];
                    if (!ev.sideB) col->contacts.push_back(c);
                    else col->contacts.push_back({c.point, -c.normal, c.separation, c.otherCollider, c.thisCollider});
                }
        }
        comps.clear();
        o->componentsInRankOrder(comps);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || c->destroyRequested()) continue;
            if (trigger) {
                Collider* other = ev.other.get();
                if (!other) break;
                switch (ev.kind) {
                    case EventKind::TriggerEnter: c->onTriggerEnter(*other); break;
                    case EventKind::TriggerStay: c->onTriggerStay(*other); break;
                    default: c->onTriggerExit(*other); break;
                }
            } else {
                switch (ev.kind) {
                    case EventKind::CollisionEnter: c->onCollisionEnter(*col); break;
                    case EventKind::CollisionStay: c->onCollisionStay(*col); break;
                    default: c->onCollisionExit(*col); break;
                }
            }
        }
    }
    if (events.empty()) events.swap(todo);  // keep the capacity
}

// ---- queries ---------------------------------------------------------------------------------

namespace {
struct CollectRay : btBroadphaseRayCallback {
    std::vector<btCollisionObject*>& out;
    CollectRay(std::vector<btCollisionObject*>& o, const btVector3& from, const btVector3& to) : out(o) {
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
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

void expand(const std::vector<btCollisionObject*>& objs, std::vector<ColliderState*>& out) {
    for (btCollisionObject* o : objs) {
        Proxy* p = proxyOf(o);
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

ColliderState* PhysicsImpl::stateOf(Collider& c) { return c.state_ ? c.state_.get() : nullptr; }

void PhysicsImpl::candidates(const Vec3& from, const Vec3& to, const Vec3& half, std::vector<ColliderState*>& out) {
    std::vector<btCollisionObject*> objs;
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

bool PhysicsImpl::accepts(const ColliderState& c, uint32_t mask, bool triggers) const {
    if (!c.registered || !c.shape) return false;
    if (c.trigger && !triggers) return false;
    int layer = c.gameObject().layer();
    return (mask >> (layer & 31)) & 1u;
}

float PhysicsImpl::clipLength(const Vec3& o, const Vec3& d, float maxDist, float pad) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    Vec3 mn = toVec(lo) - Vec3(pad), mx = toVec(hi) + Vec3(pad);
    if (!(mn.x <= mx.x && mn.y <= mx.y && mn.z <= mx.z)) return -1;
    float t0 = 0, t1 = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return -1;
            continue;
        }
        float a = (mn[i] - o[i]) / d[i], b = (mx[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return -1;
    }
    return std::min(maxDist, t1 + 1.f);
}

RaycastHit PhysicsImpl::makeHit(const ColliderState& c, const ShapeHit& h) const {
    RaycastHit r;
    r.point = h.point;
    r.normal = h.normal;
    r.distance = h.distance;
    r.collider = &c.self;
    if (c.body) r.rigidbody = &c.body->self;
    r.gameObject = &c.gameObject();
    r.triangleIndex = h.triangle;
    if (h.triangle >= 0 && c.mesh && !c.meshAsHull) meshHitInfo(c, h.triangle, h.point, r.textureCoord, r.barycentricCoordinate);
    return r;
}

namespace {
void sortHits(std::vector<RaycastHit>& hits, bool all) {
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    if (!all && hits.size() > 1) hits.resize(1);
}
bool validQuery(const Vec3& origin, const Vec3& dir, float maxDist, const char* what) {
    if (!finite(origin) || !finite(dir) || std::isnan(maxDist)) {
        log::error(std::string("Physics.") + what + ": origin, direction and distance must be finite");
        return false;
    }
    return maxDist > 0 && glm::length(dir) >= kEpsilon;
}
}  // namespace

std::vector<RaycastHit> PhysicsImpl::ray(const Vec3& origin, const Vec3& dirIn, float maxDist, uint32_t mask,
                                         bool triggers, bool all) {
    std::vector<RaycastHit> hits;
    if (!validQuery(origin, dirIn, maxDist, "raycast")) return hits;
    syncForQuery();
    refreshAabbs();
    Vec3 dir = glm::normalize(dirIn);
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
    Vec3 half = glm::max(glm::abs(toVec(lo)), glm::abs(toVec(hi)));
    float len = clipLength(from, dir, maxDist, glm::length(half) + 0.1f);
    if (len <= 0) return hits;
    Vec3 to = from + dir * len;
    std::vector<ColliderState*> cands;
    candidates(from, to, half, cands);
    btTransform t0(toBt(rot), toBt(from)), t1(toBt(rot), toBt(to));
    for (ColliderState* c : cands) {
        if (c == skip || !accepts(*c, mask, triggers)) continue;
        btCollisionObject* host = c->solidChild() ? static_cast<btCollisionObject*>(c->body->rb.get()) : c->object.get();
        if (auto h = sweepCollider(*c, shape, t0, t1, host)) hits.push_back(makeHit(*c, *h));
    }
    sortHits(hits, all);
    return hits;
}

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
    for (auto* b : impl_->bodies)
        if (b->inWorld && b->dynamic()) b->rb->activate(true);
}

btDiscreteDynamicsWorld& Physics::bulletWorld() { return impl_->dyn; }

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("Physics.ignoreLayerCollision: layers must be in 0..31 (got " + std::to_string(a) + ", " +
                   std::to_string(b) + ")");
        return;
    }
    bool was = impl_->ignoredLayers[size_t(a)] >> b & 1u;
    if (was == ignore) return;
    auto set = [&](int x, int y) {
        if (ignore) impl_->ignoredLayers[size_t(x)] |= 1u << y;
        else impl_->ignoredLayers[size_t(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    impl_->readdAll = true;
}

bool Physics::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return impl_->ignoredLayers[size_t(a)] >> b & 1u;
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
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
    s.bodies = impl_->bodies.size();
    s.colliders = impl_->colliders.size();
    return s;
}

}  // namespace pf

namespace pf {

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
    Vec3 lo = glm::min(p1, p2) - Vec3(radius), hi = glm::max(p1, p2) + Vec3(radius);
    return !impl_->overlapConvex(*shape, detail::toBt(centre, rot), lo, hi, layerMask, impl_->includeTriggers(triggers), true)
                .empty();
}

}  // namespace pf
