/*
 * Passes the kit's network requests on to the network manager and the networked bodies, so that
 * callers depend on neither directly. Ownership, creation and removal are plain forwards. Time
 * picks between two clocks, and the push functions first look up the networked component of a body
 * and report whether they found one.
 */
#include "space/Networking.h"

#include "net/NetworkManager.h"
#include "net/NetworkRigidbody.h"
#include "platform/Component.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"

namespace space::networking {

bool isConnected(pf::World& w) { return net::NetworkManager::isConnected(w); }
bool isMultiplayer(pf::World& w) { return net::NetworkManager::isMultiplayer(w); }
bool forceSync(pf::World& w) { return net::NetworkManager::forceSync(w); }
bool isMine(const pf::Component* c) { return net::NetworkManager::IsMine(c); }
pf::net::NetworkView* linkbox(const pf::Component* c) { return net::NetworkManager::GetLinkbox(c); }
pf::net::NetworkView* observer(const pf::Component* c) { return net::NetworkManager::GetObserver(c); }

bool hasBeenDestroyed(pf::net::NetworkView* view) {
    // A missing view counts as destroyed, and testing it first keeps the later checks from using a
    // null pointer.
    return !view || view->destroyRequested() || net::NetworkManager::HasBeenDestroyed(view);
}

double time(pf::World& w) {
    // A network that exists but is not connected falls through to the local clock. The source can
    // therefore change during a run, so a time saved before connecting need not compare with one
    // read afterwards.
    if (const pf::net::Network* n = pf::net::Network::find(w); n && n->isConnected()) return n->time();
    return w.time.unscaledTime;
}

pf::GameObject* instantiate(pf::World& w, const pf::TemplateRef& prefab, const pf::Vec3& position,
                            const pf::Quat& rotation, int group) {
    return net::NetworkManager::RemoteInstantiate(w, prefab, position, rotation, group);
}

void destroy(pf::GameObject* o) { net::NetworkManager::RemoteDestroy(o); }

namespace {
// The networked push component of a body: on the body's own object (looked for there, so a
// body nobody has pushed yet is found too), else the manager's registry.
net::NetworkRigidbody* pushOf(pf::Rigidbody* body) {
    // Null is accepted here, so the force functions can be given the result of a failed body
    // lookup and simply return false.
    if (!body) return nullptr;
    if (auto* n = body->getComponent<net::NetworkRigidbody>()) return n;
    return net::NetworkRigidbody::Find(body);
}
}  // namespace

bool setVelocity(pf::GameObject* o, const pf::Vec3& velocity) {
    // Starts from an object rather than a body, so only that object is searched, without the
    // registry the force functions fall back on.
    auto* n = o ? o->getComponent<net::NetworkRigidbody>() : nullptr;
    if (!n) return false;
    n->SetVelocity(velocity);
    return true;
}

bool addForceAtPosition(pf::Rigidbody* body, const pf::Vec3& force, const pf::Vec3& position) {
    net::NetworkRigidbody* n = pushOf(body);
    // False means that no push was applied or sent, so a caller that wants a local push must make
    // it itself.
    if (!n) return false;
    n->AddForceAtPosition(force, position);
    return true;
}

bool addExplosionForce(pf::Rigidbody* body, float force, const pf::Vec3& centre, float radius, float upwardsModifier) {
    net::NetworkRigidbody* n = pushOf(body);
    if (!n) return false;
    n->AddExplosionForce(force, centre, radius, upwardsModifier);
    return true;
}

}  // namespace space::networking
