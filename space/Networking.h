#pragma once
// What the kit asks of the network manager, in one place: ownership, whether a game is
// running, networked creation and removal, the views the kit's objects talk through and pushes
// on networked bodies. Every call works alone too (no network: this peer owns everything,
// creation, removal and pushes are local).
#include <string>

#include "platform/Math.h"
#include "platform/Scenes.h"

namespace pf {
class Component;
class GameObject;
class Rigidbody;
class World;
namespace net {
class NetworkView;
}
}  // namespace pf

namespace space::networking {

// The group gameplay objects and their state travel in.
inline constexpr int kGameChannel = 0;

// A server, a client or still connecting.
bool isConnected(pf::World& w);
// At least one other peer is known.
bool isMultiplayer(pf::World& w);
// A newcomer must get complete state: ships send full updates while this holds.
bool forceSync(pf::World& w);
// True alone, or without a view up the hierarchy; otherwise whether this peer owns the view.
bool isMine(const pf::Component* c);
// The first view on the component's object or, going up, on the nearest ancestor with one.
pf::net::NetworkView* linkbox(const pf::Component* c);
// The view on the component's own object that streams exactly this component.
pf::net::NetworkView* observer(const pf::Component* c);
// The view has been removed over the network in the last few seconds.
bool hasBeenDestroyed(pf::net::NetworkView* view);
// Seconds of the shared network clock (the game's unscaled time alone).
double time(pf::World& w);

// On every peer, owned by this one; alone, a local clone. Null when nothing was made.
pf::GameObject* instantiate(pf::World& w, const pf::TemplateRef& prefab, const pf::Vec3& position,
                            const pf::Quat& rotation, int group = 0);
// On every peer, through the object's own view; alone, locally.
void destroy(pf::GameObject* o);

// Pushes on a networked body, applied on every peer (alone, at once): through the body's
// NetworkRigidbody. A body without one is left alone; false then.
bool setVelocity(pf::GameObject* o, const pf::Vec3& velocity);
bool addForceAtPosition(pf::Rigidbody* body, const pf::Vec3& force, const pf::Vec3& position);
bool addExplosionForce(pf::Rigidbody* body, float force, const pf::Vec3& centre, float radius, float upwardsModifier);

// Whether a number from the network may be used: finite and within [lo, hi].
inline bool inRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
inline bool inRange(const pf::Vec3& v, float lo, float hi) {
    return inRange(v.x, lo, hi) && inRange(v.y, lo, hi) && inRange(v.z, lo, hi);
}

}  // namespace space::networking
