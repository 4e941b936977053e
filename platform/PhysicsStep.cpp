// One physics step: forces and drag, the Bullet step, poses written back, then trigger and
// collision events.
#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/PhysicsDetail.h"

namespace pf::detail {

namespace {

// Contacts closer than this count as touching (Bullet keeps points a little beyond contact).
constexpr float kTouchDistance = 0.01f;

}  // namespace

// ---- the step ----------------------------------------------------------------------------

void PhysicsImpl::step(double dtd) {
    // Written as !(dtd > 0) so that NaN is refused along with zero and negative times. A refused
    // step changes nothing: counters, poses and contact frames stay as they were.
    if (!(dtd > 0) || !std::isfinite(dtd)) return;
    ++stats.steps;
    stepping = true;
    sync([this, dt = float(dtd)](BodyState& b) { applyVelocities(b, dt); });
    syncActions();
    // With zero substeps allowed, Bullet advances once by the whole time passed in and carries no
    // remainder over to the next call.
    dyn.stepSimulation(btScalar(dtd), 0, btScalar(dtd));
    writeBack();
    aabbsStale = true;
    gatherContacts();
    stepping = false;
    deliver();
}

// Drops the actions whose owner is gone, or whose body is gone. hasBody tells a body that has died
// from an action that had none from the start.
void PhysicsImpl::dropDeadActions() {
    std::erase_if(actions, [&](const Action& a) {
        bool dead = !a.owner.get() || (a.hasBody && !a.body.get());
        if (dead && a.inWorld) dyn.removeAction(a.action);  // by address only: it may be freed
        return dead;
    });
}

void PhysicsImpl::syncActions() {
    dropDeadActions();
    bool changed = false;
    for (Action& a : actions) {
        Rigidbody* body = a.body.get();
        // An action runs only while its owner is active and its body, if it has one, is in the
        // world. dropDeadActions has just removed actions without an owner, so the owner can be
        // dereferenced.
        a.wanted = a.owner->isActiveAndEnabled() && (!a.hasBody || (body->state_ && body->state_->inWorld));
        changed |= a.wanted != a.inWorld;
        // A vehicle's chassis must not fall asleep under its wheels.
        if (a.wanted && body && body->state_->dynamic()) body->state_->rb->activate(true);
    }
    // One change registers all actions again, because adding a single one would put it last. With
    // A, B, C in the list and B switched on again, the world would go from A, C to A, C, B; the
    // loops below make it A, B, C.
    if (!changed) return;
    // Taken out and put back in the order they were added.
    for (Action& a : actions)
        if (a.inWorld) dyn.removeAction(a.action);
    for (Action& a : actions) {
        if (a.wanted) dyn.addAction(a.action);
        a.inWorld = a.wanted;
    }
}

// Turns the queued moves and forces of one body into a Bullet pose and velocity just before the
// step. The order matters: pending forces, gravity, drag, frozen axes, then the spin limit, so the
// limit applies to the final spin.
void PhysicsImpl::applyVelocities(BodyState& b, float dt) {
    if (!b.inWorld) return;
    Rigidbody& r = b.self;
    btRigidBody& rb = *b.rb;
    if (!b.dynamic()) {
        if (b.moving) {
            // A missing half of the request is filled from the current pose, so a position alone
            // keeps the rotation. The last argument, false, lets the body travel there during the
            // step instead of jumping, so what it pushes feels the motion.
            b.setObjectPose(b.movePos.value_or(b.objectPosition()), b.moveRot.value_or(b.objectRotation()), false);
            b.version = 0;  // written back after the step
            b.movePos.reset();
            b.moveRot.reset();
            b.moving = false;
        }
        // Forces queued on a body that is not dynamic are thrown away, or they would all fire at
        // once when it becomes dynamic later.
        if (b.pending.any) b.pending = {};
        return;
    }
    if (b.moving) {
        b.setObjectPose(b.movePos.value_or(b.objectPosition()), b.moveRot.value_or(b.objectRotation()), true);
        b.movePos.reset();
        b.moveRot.reset();
        b.moving = false;
        rb.activate(true);
    }
    if (b.pending.any) rb.activate(true);
    else if (rb.getActivationState() == ISLAND_SLEEPING) {
        b.preVelocity = Vec3(0);
        return;  // nothing pending: sleepers cost this much
    }
    {
        float invMass = 1.f / b.appliedMass;
        Vec3 v = toVec(rb.getLinearVelocity());
        Vec3 w = toVec(rb.getAngularVelocity());
        if (Pending& p = b.pending; p.any) {
            // Force and acceleration act over the step, impulse and velocity change at once. For
            // mass 2 and dt 0.02, a force of 10 adds 10 * 0.5 * 0.02 = 0.1, while an impulse of 10
            // adds 10 * 0.5 = 5.
            v += (p.force * invMass + p.accel) * dt + p.impulse * invMass + p.velChange;
            const btMatrix3x3& invI = rb.getInvInertiaTensorWorld();
            // Torque and angular impulse go through the inverse inertia in world axes; angular
            // acceleration and velocity change skip it, as their linear partners skip the mass.
            w += toVec(invI * toBt(p.torque * dt + p.angImpulse)) + p.angAccel * dt + p.angVelChange;
            p = {};
        }
        // insertBody sets the gravity Bullet keeps for the body to zero, so gravity is not counted
        // twice and useGravity can be switched at any time.
        if (r.useGravity) v += gravity * dt;
        float drag = std::isfinite(r.drag) ? std::max(0.f, r.drag) : 0.f;
        float angularDrag = std::isfinite(r.angularDrag) ? std::max(0.f, r.angularDrag) : 0.f;
        // The factor stops at zero because a large drag would otherwise reverse the motion: with
        // dt 0.02, drag 5 gives 0.9, but drag 60 would give 1 - 1.2 = -0.2.
        v *= std::max(0.f, 1.f - drag * dt);
        w *= std::max(0.f, 1.f - angularDrag * dt);
        v *= toVec(rb.getLinearFactor());
        w *= toVec(rb.getAngularFactor());
        float maxW = r.maxAngularVelocity;
        // A negative, NaN or infinite limit means no limit. Past the length test len2 is above
        // zero, so the division is defined even for a limit of 0. A spin of (3, 4, 0) with limit
        // 2.5 has length 5 and is halved.
        if (std::isfinite(maxW) && maxW >= 0) {
            float len2 = glm::dot(w, w);
            if (len2 > maxW * maxW) w *= maxW / std::sqrt(len2);
        }
        // Checked after all terms are in, so a bad value from any of them is caught before it
        // reaches Bullet's solver.
        if (!finite(v) || !finite(w)) {
            log::error("Rigidbody velocity became invalid on " + describeObject(r) + "; reset to zero");
            v = w = Vec3(0);
        }
        rb.setLinearVelocity(toBt(v));
        rb.setAngularVelocity(toBt(w));
        // This is the speed before the solver changes it. sideOf passes it to the contact events,
        // so relativeVelocity shows the approach and not what is left after the hit.
        b.preVelocity = v;
    }
}

void PhysicsImpl::writeBack() {
    uint64_t changesBeforeWrite = Transform::changeCount();
    uint64_t writes = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i + 8 < bodies.size())
            if (const BodyState* far = bodies[i + 8]) {
                __builtin_prefetch(far);
                // and the line where Bullet keeps the body's activation (a hint: wrong costs nothing)
                __builtin_prefetch(reinterpret_cast<const char*>(&far->body) + 192);
            }
        BodyState* bp = bodies[i];
        if (!bp || !bp->inWorld) continue;
        BodyState& b = *bp;
        // Dynamic bodies are written while awake. Others are written only when applyVelocities set
        // version to 0 for a requested move.
        bool write = b.dynamic() ? b.rb->isActive() : b.version == 0;
        // Bullet works out a kinematic body's velocity from its motion during the step, so it is
        // known only now and not in applyVelocities.
        if (!b.dynamic()) b.preVelocity = toVec(b.rb->getLinearVelocity());
        if (!write) continue;
        Transform& tf = b.self.transform();
        uint64_t before = Transform::changeCount();
        tf.setPhysicsPose(b.objectPosition(), b.objectRotation());
        // Objects below a body moved with it: what they carry (colliders of their own,
        // nested bodies) is looked at in the next sync, so those moves are not ours.
        if (tf.childCount() == 0) writes += Transform::changeCount() - before;
        b.version = tf.version();
        // Our own write moved the colliders under the body, not game code.
        for (ColliderState* c : b.solids)
            c->version = &c->gameObject() == &b.self.gameObject() ? b.version : c->gameObject().transform().version();
        if (!b.triggers.empty()) updateRidingTriggers(b);
    }
    // Only if nothing else moved in between do our own writes count as seen.
    if (Transform::changeCount() - changesBeforeWrite == writes) seenChanges = Transform::changeCount();
}

namespace {
// The part id of a contact point is used as an index into byId. If it names no registered
// collider, the proxy's single collider is taken, then the body's first solid one. Null remains
// when there is none of these, and gatherContacts skips such points.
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

// Whether a trigger's shape and another collider's overlap now (touching is not enough).
bool overlapping(const ColliderState& trigger, const ColliderState& other) {
    if (trigger.shape->isConvex())
        return convexOverlaps(other, static_cast<const btConvexShape&>(*trigger.shape), trigger.worldTransform(), 0.f);
    if (other.shape->isConvex())
        return convexOverlaps(trigger, static_cast<const btConvexShape&>(*other.shape), other.worldTransform(), 0.f);
    return false;  // two triangle meshes enclose nothing of each other
}

}  // namespace

uint32_t listenersOf(const GameObject& o) {
    uint32_t bits = 0;
    for (auto& c : o.components()) bits |= c->classInfo().phases;
    return bits & PhaseContacts;
}

uint32_t PhysicsImpl::listeners(Proxy& p) {
    // Cached until a component is added anywhere; a component removed since only costs a
    // look at an object that no longer listens.
    uint64_t stamp = world.componentsAdded();
    if (p.listenStamp != stamp) {
        // Collisions of a body are reported to the body's own object, so the callbacks of child
        // objects that carry its colliders do not count here.
        const GameObject* o = p.kind == ProxyKind::Body ? &p.body->self.gameObject()
                              : p.collider                ? &p.collider->gameObject()
                                                          : nullptr;
        p.listen = o ? listenersOf(*o) : 0;
        p.listenStamp = stamp;
    }
    return p.listen;
}

void PhysicsImpl::gatherTriggers() {
    // Candidates are the trigger's broadphase pairs, which the pair filter has already judged
    // (layers, a body on one side); each collider of the partner is then tested for overlap
    // where it is after this step.
    for (ColliderState* t : triggerObjects) {
        if (!t || !t->shape || !t->object) continue;
        const btBroadphaseProxy* own = t->object->getBroadphaseHandle();
        if (!own) continue;
        auto test = [&](ColliderState* c) {
            // Layers and ignored pairs are checked again per collider: a body with several
            // colliders has no single one in its proxy, so proxiesMeet could not judge them.
            if (!c || c == t || !c->shape || !pairAllowed(*t, *c) || !overlapping(*t, *c)) return;
            ColliderState* a = t;
            ColliderState* b = c;
            // Ordering by key gives a pair one identity whichever side found it. With keys 7 and
            // 3, both searches store (3, 7).
            if (keyOf(a->self) > keyOf(b->self)) std::swap(a, b);
            TriggerPair tp;
            tp.key = {keyOf(a->self), keyOf(b->self)};
            tp.a = &a->self;
            tp.b = &b->self;
            tp.aObject = &a->gameObject();
            tp.bObject = &b->gameObject();
            // The body's object is noted only when it differs from the collider's own; otherwise
            // one object would get the same event twice.
            if (a->body && &a->body->self.gameObject() != &a->gameObject()) tp.aBodyObject = &a->body->self.gameObject();
            if (b->body && &b->body->self.gameObject() != &b->gameObject()) tp.bBodyObject = &b->body->self.gameObject();
            now.triggers.push_back(std::move(tp));
        };
        pairs.forEachPartner(own, [&](btBroadphaseProxy* q) {
            Proxy* p = proxyOf(static_cast<btCollisionObject*>(q->m_clientObject));
            if (!p) return;
            if (p->kind != ProxyKind::Body) return test(p->collider);
            for (ColliderState* c : p->body->solids)
                if (c->childIndex >= 0) test(c);
        });
    }
}

void PhysicsImpl::gatherContacts() {
    // The last frame becomes the previous one and the older one is emptied for reuse. Exit events
    // read their data from before, so neither frame may change until deliver is done.
    std::swap(now, before);
    now.clear();
    gatherTriggers();
    touches.clear();
    // Until a component with collision callbacks comes along there is nobody to tell.
    int n = world.hadCollisionListeners() ? dispatcher.getNumManifolds() : 0;
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        Proxy* p0 = proxyOf(m->getBody0());
        Proxy* p1 = proxyOf(m->getBody1());
        if (!p0 || !p1) continue;
        if (p0->kind == ProxyKind::Trigger || p1->kind == ProxyKind::Trigger) continue;
        if (p0->kind == ProxyKind::Controller || p1->kind == ProxyKind::Controller) continue;
        // Pairs nobody listens to cost one look at each side's cached listeners.
        uint32_t l0 = listeners(*p0), l1 = listeners(*p1);
        if (!((l0 | l1) & PhaseCollisions)) continue;
        bool touching = false;
        // One point within 0.01 is enough. A manifold whose points all lie farther apart, say
        // 0.015, counts as not touching, so a pair seen last step can get its exit while Bullet
        // still keeps the manifold.
        for (int k = 0; k < np && !touching; ++k) touching = m->getContactPoint(k).getDistance() <= kTouchDistance;
        if (!touching) continue;
        ColliderState* c0 = p0->kind == ProxyKind::Body ? nullptr : p0->collider;
        ColliderState* c1 = p1->kind == ProxyKind::Body ? nullptr : p1->collider;
        uint64_t k0 = p0->kind == ProxyKind::Body ? keyOf(p0->body->self) : c0 ? keyOf(c0->self) : 0;
        uint64_t k1 = p1->kind == ProxyKind::Body ? keyOf(p1->body->self) : c1 ? keyOf(c1->self) : 0;
        if (!k0 || !k1) continue;
        // Side A is the one with the lower key, whatever order Bullet used. Keys 9 and 4 set
        // swapped, so Bullet's body 1 becomes A and its listeners go into listenA.
        bool swapped = k0 > k1;
        touches.push_back({orderedKey(k0, k1), m, swapped, swapped ? l1 : l0, swapped ? l0 : l1});
    }

    // Triggers: sorted, one entry per collider pair (two triggers find each other twice).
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
        cp.listenA = touches[i].listenA;
        cp.listenB = touches[i].listenB;
        cp.firstContact = uint32_t(now.contacts.size());
        // Contact points go only to enter and stay callbacks.
        bool wantPoints = ((cp.listenA | cp.listenB) & (PhaseCollisionEnter | PhaseCollisionStay)) != 0;
        bool sidesSet = false;
        for (; j < touches.size() && touches[j].key == cp.key; ++j) {
            btPersistentManifold* m = touches[j].m;
            bool swapped = touches[j].swapped;
            Proxy* pa = proxyOf(swapped ? m->getBody1() : m->getBody0());
            Proxy* pb = proxyOf(swapped ? m->getBody0() : m->getBody1());
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > kTouchDistance) continue;
                // Part ids follow Bullet's body order, so they are exchanged together with the
                // proxies.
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
                // An exit needs only the two sides, so without an enter or stay listener one
                // usable point is enough.
                if (!wantPoints) break;
                // Bullet's normal points from body 1 towards body 0.
                Vec3 nrm = toVec(pt.m_normalWorldOnB);
                // From here on the normal points towards side A, whichever order Bullet used.
                if (swapped) nrm = -nrm;
                ContactPoint c;
                c.point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                c.normal = nrm;
                c.separation = float(pt.getDistance());
                c.thisCollider = &ca->self;
                c.otherCollider = &cb->self;
                now.contacts.push_back(c);
                // With the normal pointing towards A, this is the push A received, summed over the
                // points of all merged manifolds. deliver negates it for B.
                cp.impulseOnA += nrm * float(pt.getAppliedImpulse());
            }
        }
        cp.contactCount = uint32_t(now.contacts.size()) - cp.firstContact;
        if (sidesSet) now.collisions.push_back(std::move(cp));
        i = j;
    }

    events.clear();
    // Each side hears of the other's collider, and so does the body's object above it when that is
    // a different one. Objects without the matching callback get no event.
    auto triggerEvents = [&](EventKind kind, const TriggerPair& tp) {
        uint32_t bit = phaseOf(kind);
        auto send = [&](const Ref<GameObject>& to, const Ref<Collider>& other) {
            if (const GameObject* o = to.get(); o && (listenersOf(*o) & bit)) events.push_back({kind, to, other, 0, false, false});
        };
        send(tp.aObject, tp.b);
        if (tp.aBodyObject) send(tp.aBodyObject, tp.b);
        send(tp.bObject, tp.a);
        if (tp.bBodyObject) send(tp.bBodyObject, tp.a);
    };
    auto collisionEvents = [&](EventKind kind, const CollisionPair& cp, uint32_t index, bool previous) {
        uint32_t bit = phaseOf(kind);
        if (cp.listenA & bit) events.push_back({kind, cp.a.object, nullptr, index, previous, false});
        if (cp.listenB & bit) events.push_back({kind, cp.b.object, nullptr, index, previous, true});
    };
    // Merge walk of two key-sorted lists: calls f(kind, item, index, previous) for enters,
    // then stays, then exits.
    auto compare = [&](auto& cur, auto& prev, auto&& f, EventKind enter, EventKind stay, EventKind exit) {
        // The walk meets the three kinds mixed, so indices are collected first. Current keys 1, 3
        // against previous keys 2, 3 give enter 1, exit 2, stay 3, and the calls come as 1, 3, 2.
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
        // Callbacks earlier in this loop may have destroyed or switched off the receiver, so it is
        // checked again for each event.
        GameObject* o = ev.receiver.get();
        if (!o || o->destroyRequested() || !o->activeInHierarchy()) continue;
        // Relies on the trigger kinds standing before the collision kinds in EventKind.
        bool trigger = ev.kind <= EventKind::TriggerExit;
        if (trigger && !ev.other.get()) continue;
        Collision* col = nullptr;
        if (!trigger) {
            const ContactFrame& frame = ev.previous ? before : now;
            const CollisionPair& cp = frame.collisions[ev.pair];
            const ContactSide& self = ev.sideB ? cp.b : cp.a;
            const ContactSide& other = ev.sideB ? cp.a : cp.b;
            // The same object is refilled for each collision event, so a callback must copy what
            // it wants to keep.
            col = &scratch;
            // Seen from the receiver: moving at 3 towards another body that comes at -1 along the
            // same axis, it gets -1 - 3 = -4.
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
        uint32_t bit = phaseOf(ev.kind);
        comps.clear();
        // The list is fixed before the first callback, so components added by a callback are not
        // called for this event. The references let the loop notice those destroyed meanwhile.
        o->componentsInRankOrder(comps);
        std::erase_if(comps, [bit](const Ref<Component>& r) { return !(r->classInfo().phases & bit); });
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || c->destroyRequested()) continue;
            if (trigger) {
                Collider* other = ev.other.get();
                // A component called just before may have destroyed the other collider; the
                // remaining ones then get no call.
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
    // The delivered entries go back along with the storage. gatherContacts clears them before it
    // fills the list again, so deliver must run only after it.
    if (events.empty()) events.swap(todo);  // keep the capacity
}


}  // namespace pf::detail
