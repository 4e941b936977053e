// Registration of bodies and colliders, and keeping Bullet in step with the scene: moved
// transforms, edited fields, rebuilt shapes, the pair filter.
#include <algorithm>

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf::detail {

namespace {

// A kinematic body moved further than this between steps is placed, not swept.
constexpr float kTeleportDistance = 2.f;

// Erases the first match and keeps the order of the rest. detach uses the result to learn whether
// the collider was in the list at all.
template <class T>
bool eraseValue(std::vector<T>& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

}  // namespace

// ---- registration -----------------------------------------------------------------------

void PhysicsImpl::addCollider(ColliderState& c) {
    if (c.registered) return;
    c.phys = this;
    c.registered = true;
    // Freed ids are used again, the last one freed first. With freeIds 2, 4 and five entries in
    // byId, the next three colliders get 4, 2 and 5. Contact points find their collider through
    // this table.
    if (!freeIds.empty()) {
        c.id = freeIds.back();
        freeIds.pop_back();
        byId[c.id] = &c;
    } else {
        c.id = uint32_t(byId.size());
        byId.push_back(&c);
    }
    colliders.add(c);
    fresh.add(c);
    assign(c);
}

void PhysicsImpl::removeCollider(ColliderState& c) {
    if (!c.registered) return;
    // Must come first: it needs the link to the body to take the collider out of its lists and out
    // of the shape Bullet uses.
    detach(c);
    c.registered = false;
    if (c.id < byId.size() && byId[c.id] == &c) {
        byId[c.id] = nullptr;
        freeIds.push_back(c.id);
    }
    c.id = 0;
    colliders.remove(c);
    fresh.remove(c);
}

void PhysicsImpl::addBody(BodyState& b) {
    if (b.registered) return;
    b.phys = this;
    b.registered = true;
    markDirty(b);
    // Makes the next applyBodySettings treat the kinematic state as changed, so the mass, inertia
    // and flags are set even if the fields happen to match.
    b.appliedValid = false;
    bodies.add(b);
    freshBodies.add(b);
    const Transform& tf = b.self.transform();
    b.setObjectPose(tf.position(), tf.rotation(), true);
    b.version = tf.version();
    // Colliders below this body that have no nearer body join it.
    std::vector<GameObject*> below;
    // findBody decides for each collider below, so one that has a nearer body of its own stays
    // with that body.
    b.self.gameObject().transform().descendants(below);
    for (GameObject* o : below)
        for (auto& comp : o->components())
            if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->state_ && col->state_->registered)
                if (col->state_->body != &b && findBody(*o) == &b) assign(*col->state_);
}

void PhysicsImpl::removeBody(BodyState& b) {
    if (!b.registered) return;
    // Done while the solid colliders are still listed, so that their childIndex is reset and
    // Bullet lets go of their shapes.
    detachShape(b);
    // Cleared before the colliders are assigned again, or findBody would give them back to this
    // body.
    b.registered = false;
    bodies.remove(b);
    freshBodies.remove(b);
    // A copy of both lists is needed, since the body's own are emptied before the loop. Clearing
    // c->body in the loop then keeps detach from touching this body again.
    std::vector<ColliderState*> orphans = b.solids;
    orphans.insert(orphans.end(), b.triggers.begin(), b.triggers.end());
    b.solids.clear();
    b.triggers.clear();
    for (ColliderState* c : orphans) {
        c->body = nullptr;
        // Colliders going away with the body's object are not worth building as static ones.
        if (c->gameObject().destroyRequested()) detach(*c);
        else assign(*c);
    }
}

// Walks from the object itself up to the root and returns the first registered body of this world
// that is not being destroyed. Null means that the collider stands on its own.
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
    // The chain holds the objects from the collider up to its body, or up to the root without one.
    // For a collider on C, under B, under A with the body on A, it is C, B, A. syncCollider
    // compares it with the real parents to notice a new parent.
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
    // A shape that cannot be built leaves the collider registered but out of the world:
    // insertOwnObject returns at once and rebuildBody passes it over.
    if (!buildShape(c, hull)) c.shape.reset();
    if (nb) {
        c.pose = objectPoseOf(nb->self.gameObject()).inverse() * colliderPose(c);
        // Solid colliders become part of the body's shape, which is built when syncBody next finds
        // the body dirty. A trigger gets its own Bullet object that follows the body.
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
        // Only a solid collider is part of the body's shape, so removing a trigger does not force
        // a rebuild.
        if (eraseValue(b->solids, &c)) detachShape(*b);
        eraseValue(b->triggers, &c);
        c.body = nullptr;
    }
    removeOwnObject(c);
    // detachShape resets only the colliders still listed in the body, and this one has just left
    // that list.
    c.childIndex = -1;
}

void PhysicsImpl::insertOwnObject(ColliderState& c) {
    if (!c.shape || c.inWorld) return;
    // The Bullet object outlives removeOwnObject and is used again, so the shape, flags and proxy
    // are set anew on each insertion.
    if (!c.object) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, c.shape.get(), btVector3(0, 0, 0));
        ci.m_friction = 0.6f;
        c.object = std::make_unique<btRigidBody>(ci);
        tagProxy(*c.object, c.proxy);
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
    // Controllers and triggers riding a body move between steps and so are kinematic; the rest is
    // static.
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    c.object->setCollisionFlags(flags);
    c.proxy.body = c.body;
    c.proxy.collider = &c;
    placeOwnObject(c);
    // Bullet reads a kinematic object's velocity from the difference between these two poses.
    // Making them equal keeps a new object from appearing to rush in from its old place.
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    dyn.addRigidBody(c.object.get(), 1, -1);
    c.object->setGravity(btVector3(0, 0, 0));
    c.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.inWorld = true;
    if (c.trigger) triggerObjects.add(c);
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
    // Before the removal, because the broadphase handle that leads to the neighbours goes away
    // with it.
    wakeTouching(c.object.get());
    dyn.removeCollisionObject(c.object.get());
    c.inWorld = false;
    triggerObjects.remove(c);
}

void PhysicsImpl::placeOwnObject(ColliderState& c) {
    if (!c.object) return;
    // With a body, pose is relative to it: an unrotated body at x = 10 and a pose at x = 2 place
    // the trigger at x = 12. Without one, pose is already in world space.
    btTransform t = c.body ? c.body->objectTransform() * c.pose : c.pose;
    c.object->setWorldTransform(t);
    // Moving ones (controllers) keep their last pose so the step sees their motion.
    if (!c.controller() && !c.body) c.object->setInterpolationWorldTransform(t);
    if (c.inWorld) dyn.updateSingleAabb(c.object.get());
}

void PhysicsImpl::updateRidingTriggers(BodyState& b) {
    for (ColliderState* c : b.triggers) {
        placeOwnObject(*c);
        // Noting the version keeps the next sync from taking this ride for a move by game code.
        c->version = c->gameObject().transform().version();
    }
}

void PhysicsImpl::wakeTouching(btCollisionObject* o) {
    const btBroadphaseProxy* own = o->getBroadphaseHandle();
    if (!own) return;
    pairs.forEachPartner(own, [&](btBroadphaseProxy* q) {
        // A pair may outlast the overlap of its boxes, so the boxes are compared before anything
        // is woken.
        if (!TestAabbAgainstAabb2(own->m_aabbMin, own->m_aabbMax, q->m_aabbMin, q->m_aabbMax)) return;
        if (auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(q->m_clientObject)))
            if (!rb->isStaticOrKinematicObject()) rb->activate(true);
    });
}

void PhysicsImpl::detachShape(BodyState& b) {
    // The order protects Bullet's pointers: the body leaves the world, then gets the empty shape,
    // and only then is the compound freed. Callers that replace a collider's shape rely on this
    // being done first.
    removeBodyFromWorld(b);
    b.rb->setCollisionShape(&b.empty);
    b.compound.reset();
    for (ColliderState* c : b.solids) c->childIndex = -1;
    b.proxy.collider = nullptr;
    markDirty(b);
}

void PhysicsImpl::removeBodyFromWorld(BodyState& b) {
    if (!b.inWorld) return;
    wakeTouching(b.rb);
    dyn.removeRigidBody(b.rb);
    b.inWorld = false;
}

void PhysicsImpl::insertBody(BodyState& b) {
    if (b.inWorld || !b.registered) return;
    dyn.addRigidBody(b.rb, 1, -1);
    // Must follow addRigidBody, which gives a dynamic body the gravity of the Bullet world.
    // applyVelocities adds gravity itself.
    b.rb->setGravity(btVector3(0, 0, 0));
    b.inWorld = true;
    ++stats.broadphaseReadds;
    // Kinematic bodies must not fall asleep. On the way back the state has to be forced, because
    // Bullet's ordinary setter does not leave DISABLE_DEACTIVATION.
    if (b.appliedKinematic) b.rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (b.rb->getActivationState() == DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
}

// Taking an object out and putting it back drops its broadphase pairs, so the pair filter judges
// them again. For a solid collider this means its whole body.
void PhysicsImpl::readd(ColliderState& c) {
    if (c.solidChild()) {
        BodyState& b = *c.body;
        if (b.inWorld) {
            dyn.removeRigidBody(b.rb);
            b.inWorld = false;
            insertBody(b);
        }
    } else if (c.inWorld) {
        dyn.removeCollisionObject(c.object.get());
        c.inWorld = false;
        triggerObjects.remove(c);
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
    // The floor gives flat or empty shapes a small share and keeps total above zero whenever there
    // is a valid shape.
    for (ColliderState* c : valid) total += std::max(c->volume, 1e-9f);
    // A volume of 1 at x = 0 and a volume of 3 at x = 4 put the centre at (0 + 12) / 4 = 3. A
    // centre set by hand is kept.
    if (!b.customCom) {
        btVector3 sum(0, 0, 0);
        for (ColliderState* c : valid) sum += c->pose.getOrigin() * std::max(c->volume, 1e-9f);
        b.com = total > 0 ? toVec(sum / total) : Vec3(0);
    }
    // Inertia per unit mass, diagonal in the body's axes.
    if (valid.empty()) {
        // Without shapes the body gets the inertia of a solid cube with sides of 1: (1 + 1) / 12 =
        // 1/6 per unit mass.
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
                // The solid box formula: for sides 1, 2, 3 the x entry is (4 + 9) / 12 of the
                // share.
                li = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) *
                     (share / 12.f);
            } else {
                c->shape->calculateLocalInertia(share, li);
            }
            btMatrix3x3 rot = c->pose.getBasis();
            btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
            // Turns the shape's inertia from its own axes into the body's, so that rotated
            // children add up correctly.
            btMatrix3x3 world = rot * diag * rot.transpose();
            btVector3 d = c->pose.getOrigin() - toBt(b.com);
            // Parallel axis rule: a shape away from the centre of mass resists turning more. An
            // offset of (2, 0, 0) gives 0 about x and 4 about y and z, each times the shape's
            // share of the mass.
            btMatrix3x3 parallel(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                                 -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),  //
                                 -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) acc[r][k] += world[r][k] + parallel[r][k] * share;
        }
        b.computedInertiaPerMass = Vec3(float(acc[0][0]), float(acc[1][1]), float(acc[2][2]));
    }
    // Bullet takes the origin of a body's shape as its centre of mass, so child poses are shifted
    // by -com.
    btTransform toCom(btQuaternion::getIdentity(), -toBt(b.com));
    // A single shape that sits on the centre of mass without rotation is used directly, which
    // saves the compound around it.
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
    // With exactly one collider the pair filter can check its layer at the broadphase. With
    // several there is no single answer, so proxiesMeet skips that check.
    b.proxy.collider = valid.size() == 1 ? valid[0] : nullptr;
    b.shapeDirty = false;
    // Forced, because the inertia has changed even if no field did. The body is out of the world
    // here and insertBody below adds it with the new settings.
    applyBodySettings(b, true);
    const Transform& tf = go.transform();
    // Needs the new centre of mass, so it comes after that is computed. Dynamic bodies are placed;
    // kinematic ones keep travelling to the pose.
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
    // Both corrections are written back to the field, so the same message is not logged again on
    // the next sync. Zero and negative masses end up at 1e-7.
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
        // Read before setMassProps, which marks a body of zero mass as static in Bullet. Setting
        // the flags from this saved value makes the body kinematic instead.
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
        // Refreshes the inverse inertia in world axes, which applyVelocities uses for torque.
        rb.updateInertiaTensor();
        b.appliedMass = mass;
    }
    // A frozen axis gets factor 0 and a free one 1: freezing only position Y gives a linear factor
    // of (1, 0, 1).
    if (force || r.constraints != b.appliedConstraints) {
        uint32_t k = r.constraints;
        rb.setLinearFactor(btVector3((k & constraints::FreezePositionX) ? 0 : 1, (k & constraints::FreezePositionY) ? 0 : 1,
                                     (k & constraints::FreezePositionZ) ? 0 : 1));
        rb.setAngularFactor(btVector3((k & constraints::FreezeRotationX) ? 0 : 1, (k & constraints::FreezeRotationY) ? 0 : 1,
                                      (k & constraints::FreezeRotationZ) ? 0 : 1));
        b.appliedConstraints = k;
    }
    // Stored before the body is added again below, because insertBody reads appliedKinematic and
    // proxiesMeet reads appliedDetect.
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
        if (b && b->inWorld) {
            dyn.removeRigidBody(b->rb);
            b->inWorld = false;
            insertBody(*b);
        }
    // Solid colliders were covered by their bodies in the loop above; this leaves static ones,
    // triggers and controllers.
    for (ColliderState* c : colliders)
        if (c && !c->solidChild() && c->inWorld) readd(*c);
}

void PhysicsImpl::sync() { sync(nullptr); }

void PhysicsImpl::sync(const std::function<void(BodyState&)>& eachBodyAfter) {
    colliders.compact();
    bodies.compact();
    triggerObjects.compact();
    readdIfAsked();
    // Every step looks at every collider's and body's fields; their transforms and layers only
    // when some transform or layer changed since the last look (most steps only the bodies'
    // own poses were written back), so a resting world stays cheap to poll.
    SyncLook look{Transform::changeCount() != seenChanges, GameObject::layerChanges() != seenLayers};
    // Colliders may attach, detach or reshape (marking bodies dirty); then bodies catch up.
    for (size_t i = 0; i < colliders.size(); ++i) {
        prefetchAhead(colliders, i);
        if (ColliderState* c = colliders[i]) syncCollider(*c, true, look);
    }
    // Cleared before the pass, which rebuilds the dirty bodies, so a body marked dirty during it
    // is still noticed by the next query.
    anyBodyDirty = false;
    // One pass over the bodies: a step's own work on each follows its sync while its data is
    // at hand.
    for (size_t i = 0; i < bodies.size(); ++i)
        if (prefetchAhead(bodies, i); BodyState* b = bodies[i]) {
            syncBody(*b, true, look.moves);
            if (eachBodyAfter) eachBodyAfter(*b);
        }
    seenChanges = Transform::changeCount();
    seenLayers = GameObject::layerChanges();
    fresh.clear();
    freshBodies.clear();
}

// The lighter look before a query. Components added since the last step are checked in full; older
// ones only if some transform changed or a body is dirty. The fresh lists are not cleared, so
// later edits to new components are seen too, until the next step's sync empties them.
void PhysicsImpl::syncForQuery() {
    readdIfAsked();
    // Components added since the last step are usually configured right after adding.
    for (size_t i = 0; i < fresh.size(); ++i)
        if (ColliderState* c = fresh[i]) syncCollider(*c, true);
    for (size_t i = 0; i < freshBodies.size(); ++i)
        if (BodyState* b = freshBodies[i]) syncBody(*b, true);
    bool moved = Transform::changeCount() != seenChanges;
    if (moved)
        for (size_t i = 0; i < colliders.size(); ++i)
            if (ColliderState* c = colliders[i]) syncCollider(*c, false);
    if (moved || anyBodyDirty) {
        anyBodyDirty = false;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (BodyState* b = bodies[i]) syncBody(*b, false);
    }
    seenChanges = Transform::changeCount();
}

void PhysicsImpl::syncCollider(ColliderState& c, bool full, SyncLook look) {
    if (!c.registered) return;
    const GameObject& go = c.gameObject();
    const Transform& tf = go.transform();
    // The transform's version is read only when something may have moved; otherwise the stored one
    // stands in and moved is false.
    uint64_t v = look.moves || c.freshSlot >= 0 ? tf.version() : c.version;
    bool moved = v != c.version;
    if (!full && !moved) return;
    if (moved) {
        // Re-parented (or an ancestor was)? Then the owning body may differ.
        bool chainOk = !c.chain.empty() && c.chain.front() == &go;
        for (size_t i = 1; chainOk && i < c.chain.size(); ++i) {
            const Transform* p = c.chain[i - 1]->transform().parent();
            chainOk = p && &p->gameObject() == c.chain[i];
        }
        // Without a body the chain must still end at a root. If its last object has gained a
        // parent, there may be a body above it now.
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
    if (bool(c.self.material) != c.shapeHasMaterial && c.shape) {
        c.shapeHasMaterial = bool(c.self.material);
        c.shape->setUserIndex2(c.shapeHasMaterial ? kShapeTagWithMaterial : kShapeTag);
    }
    ShapeParams p = currentParams(c);
    // Scale can only have changed if the transform's version did, so a resting collider is spared
    // the walk up its parents.
    Vec3 scale = moved ? tf.lossyScale() : c.scale;
    // Only meshes care whether their body is dynamic (a hull) or not.
    auto wantHull = [&] { return c.solidChild() && !c.body->self.isKinematic; };
    bool hullChanged = c.kind() == Collider::Kind::Mesh && c.params.mesh && c.meshAsHull != (wantHull() || c.params.convex);
    if (fingerprint(p) != c.paramsPrint || scale != c.scale || hullChanged) {
        bool hull = wantHull();
        c.scale = scale;
        c.version = v;
        // Bullet must let go of the old shape before buildShape replaces it. For a solid collider
        // detachShape also marks the body dirty, and the body pass of the same sync rebuilds it.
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
    if ((look.layers || c.freshSlot >= 0) && go.layer() != c.layer) {
        c.layer = go.layer();
        readd(c);
    }
    if (!moved) return;
    c.version = v;
    if (c.body) {
        btTransform rel = objectPoseOf(c.body->self.gameObject()).inverse() * colliderPose(c);
        // The usual case when a whole body was moved: the collider moved along, its pose relative
        // to the body is the same and nothing needs an update.
        if (sameTransform(rel, c.pose)) return;
        c.pose = rel;
        if (c.solidChild()) {
            if (c.body->compound && c.childIndex >= 0) {
                btTransform toCom(btQuaternion::getIdentity(), -toBt(c.body->com));
                c.body->compound->updateChildTransform(c.childIndex, toCom * rel, true);
                if (c.body->inWorld) dyn.updateSingleAabb(c.body->rb);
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

void PhysicsImpl::syncBody(BodyState& b, bool full, bool lookForMoves) {
    if (!b.registered) return;
    // A rebuild applies the settings, the pose and the riding triggers as well, so nothing is left
    // to do here.
    if (b.shapeDirty) {
        rebuildBody(b);
        return;
    }
    const Rigidbody& r = b.self;
    // A NaN mass compares unequal to everything, so it reaches applyBodySettings and is replaced
    // there.
    bool unchanged = b.appliedValid && r.mass == b.appliedMass && r.isKinematic == b.appliedKinematic &&
                     r.constraints == b.appliedConstraints && r.detectCollisions == b.appliedDetect;
    if (full && !unchanged) applyBodySettings(b, false);
    if (!lookForMoves && b.freshSlot < 0) return;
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
    // First the pending moves and shapes, then edited fields of older bodies, which syncForQuery
    // does not look at unless the body is rebuilt.
    syncForQuery();
    applyBodySettings(b, false);
}

void PhysicsImpl::refreshAabbs() {
    // A step only marks the boxes as stale; they are recomputed once, when first asked for after
    // it.
    if (!aabbsStale) return;
    dyn.updateAabbs();
    aabbsStale = false;
}

bool PhysicsImpl::pairAllowed(const ColliderState& a, const ColliderState& b) const {
    if (!layersMeet(a.layer, b.layer)) return false;
    // The key is ordered, so it does not matter which collider is passed first.
    if (!ignoredPairs.empty() && ignoredPairs.count(orderedKey(keyOf(a.self), keyOf(b.self)))) return false;
    return true;
}

bool PhysicsImpl::proxiesMeet(const Proxy& a, const Proxy& b) const {
    if (&a == &b) return false;
    // A body does not meet its own riding triggers.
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
        // A trigger needs a body or a controller on at least one side: a static trigger ignores
        // static colliders, but notices a kinematic body.
        if (!hasBody(a) && !hasBody(b)) return false;
    } else {
        // Solid contacts need at least one dynamic body, since two sides that cannot be pushed
        // have nothing to solve.
        auto dynamicBody = [](const Proxy& p) { return p.kind == ProxyKind::Body && p.body->dynamic(); };
        if (!dynamicBody(a) && !dynamicBody(b)) return false;
    }
    // Without a single collider on both sides the pair is let through; for triggers,
    // gatherTriggers then checks each collider on its own.
    if (a.collider && b.collider && !pairAllowed(*a.collider, *b.collider)) return false;
    return true;
}


}  // namespace pf::detail
