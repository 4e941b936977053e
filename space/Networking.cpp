#include "space/Networking.h"

#include "platform/Component.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"

namespace space::networking {

bool isConnected(pf::World& w) {
    const pf::net::Network* n = pf::net::Network::find(w);
    return n && n->isConnected();
}

bool isMultiplayer(pf::World& w) {
    const pf::net::Network* n = pf::net::Network::find(w);
    return n && n->isConnected() && !n->connections().empty();
}

bool forceSync(pf::World&) { return false; }

pf::net::NetworkView* linkbox(const pf::Component* c) {
    if (!c) return nullptr;
    for (pf::Transform* t = &c->transform(); t; t = t->parent())
        if (auto* v = t->gameObject().getComponent<pf::net::NetworkView>()) return v;
    return nullptr;
}

bool isMine(const pf::Component* c) {
    if (!c || !isConnected(c->world())) return true;
    pf::net::NetworkView* v = linkbox(c);
    return !v || v->isMine();
}

pf::net::NetworkView* observer(const pf::Component* c) {
    if (!c) return nullptr;
    for (auto* v : c->gameObject().getComponents<pf::net::NetworkView>())
        if (v->observedComponent() == c && v->stateSynchronization != pf::net::SyncMode::Off) return v;
    return nullptr;
}

bool hasBeenDestroyed(pf::net::NetworkView* view) { return !view || view->destroyRequested(); }

double time(pf::World& w) {
    if (const pf::net::Network* n = pf::net::Network::find(w); n && n->isConnected()) return n->time();
    return w.time.unscaledTime;
}

pf::GameObject* instantiate(pf::World& w, const pf::TemplateRef& prefab, const pf::Vec3& position,
                            const pf::Quat& rotation, int group) {
    if (prefab.empty()) return nullptr;
    if (!isConnected(w)) return w.scenes().instantiate(prefab, position, rotation);
    return pf::net::Network::of(w).instantiate(prefab, position, rotation, group);
}

void destroy(pf::GameObject* o) {
    if (!o) return;
    if (!isConnected(o->world())) {
        o->world().destroy(o);
        return;
    }
    pf::net::Network::of(o->world()).destroy(o);
}

// Until the networked push component is in, every body takes pushes directly.
bool setVelocity(pf::GameObject* o, const pf::Vec3& velocity) {
    auto* rb = o ? o->getComponent<pf::Rigidbody>() : nullptr;
    if (!rb) return false;
    rb->isKinematic = false;
    rb->setVelocity(velocity);
    return true;
}

bool addForceAtPosition(pf::Rigidbody* body, const pf::Vec3& force, const pf::Vec3& position) {
    if (!body) return false;
    if (!body->isKinematic) body->addForceAtPosition(force, position);
    return true;
}

bool addExplosionForce(pf::Rigidbody* body, float force, const pf::Vec3& centre, float radius, float upwardsModifier) {
    if (!body) return false;
    body->addExplosionForce(force, centre, radius, upwardsModifier);
    return true;
}

}  // namespace space::networking
