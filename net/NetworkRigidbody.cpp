/*
 * Each push becomes either a direct local call or a message to all peers, and both ways end in the
 * same On... method, which alone touches the body. route() makes that choice for the three public
 * calls, after lookUp() has filled in the view and the body. The ...InBounds predicates run twice:
 * describe() registers them with the messages, and the On... methods test them again. A list kept
 * per world, filled in awake() and pruned in onDestroy(), lets Find() get from a body to its
 * component.
 */
#include "net/NetworkRigidbody.h"

#include "net/NetLimits.h"
#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "platform/net/NetworkView.h"

namespace net {

using pf::net::Target;

std::vector<pf::Ref<NetworkRigidbody>>& NetworkRigidbody::mList(pf::World& w) { return w.shared<Registry>().list; }

NetworkRigidbody* NetworkRigidbody::Find(pf::Rigidbody* rb) {
    if (!rb) return nullptr;
    // A linear scan; references that have gone null are skipped.
    for (auto& r : mList(rb->world()))
        if (NetworkRigidbody* n = r.get(); n && n->mRb.get() == rb) return n;
    return nullptr;
}

void NetworkRigidbody::awake() { mList(world()).emplace_back(this); }

void NetworkRigidbody::onDestroy() {
    auto& list = mList(world());
    // Also drops references that went null earlier, so the list does not collect dead entries.
    std::erase_if(list, [&](const pf::Ref<NetworkRigidbody>& r) { return !r || r.get() == this; });
}

void NetworkRigidbody::lookUp() {
    // Only empty references are looked up, so one that was set beforehand is kept, and a component
    // added later is found by the next call.
    if (!mView) mView = getComponent<pf::net::NetworkView>();
    if (!mRb) mRb = getComponent<pf::Rigidbody>();
}

int NetworkRigidbody::route() {
    lookUp();
    // Tested before the view, so a body with no view can still be pushed offline.
    if (!NetworkManager::isConnected(world())) return 1;
    if (!mView || NetworkManager::HasBeenDestroyed(mView.get())) return -1;
    return 0;
}

void NetworkRigidbody::SetVelocity(const pf::Vec3& vel) {
    int r = route();
    if (r > 0) OnSetVelocity(vel);
    else if (r == 0) mView->rpc("OnSetVelocity", Target::All, vel);
}

void NetworkRigidbody::AddForceAtPosition(const pf::Vec3& force, const pf::Vec3& pos) {
    int r = route();
    if (r > 0) OnAddForceAtPosition(force, pos);
    else if (r == 0) mView->rpc("OnAddForceAtPosition", Target::All, force, pos);
}

void NetworkRigidbody::AddExplosionForce(float force, const pf::Vec3& pos, float radius, float upwardsModifier) {
    int r = route();
    if (r > 0) OnAddExplosionForce(force, pos, radius, upwardsModifier);
    else if (r == 0) mView->rpc("OnAddExplosionForce", Target::All, force, pos, radius, upwardsModifier);
}

// The receivers check again: a local caller's values reach physics by the same door.
void NetworkRigidbody::OnSetVelocity(const pf::Vec3& vel) {
    lookUp();
    // The bounds are tested before the flag is cleared, so a refused velocity leaves a kinematic
    // body kinematic.
    if (!mRb || !velocityInBounds(vel)) return;
    mRb->isKinematic = false;
    mRb->setVelocity(vel);
}

void NetworkRigidbody::OnAddForceAtPosition(const pf::Vec3& force, const pf::Vec3& pos) {
    lookUp();
    // A kinematic body drops the force here, whereas OnSetVelocity() releases it first.
    if (!mRb || mRb->isKinematic || !forceInBounds(force, pos)) return;
    mRb->addForceAtPosition(force, pos, pf::ForceMode::Force);
}

void NetworkRigidbody::OnAddExplosionForce(float force, const pf::Vec3& pos, float radius, float upwardsModifier) {
    lookUp();
    if (!mRb || !explosionInBounds(force, pos, radius, upwardsModifier)) return;
    mRb->addExplosionForce(force, pos, radius, upwardsModifier);
}

bool NetworkRigidbody::velocityInBounds(const pf::Vec3& vel) const {
    return limits::magnitudeAtMost(vel, limits::kMaxSpeed);
}

bool NetworkRigidbody::forceInBounds(const pf::Vec3& force, const pf::Vec3& pos) const {
    return limits::magnitudeAtMost(force, limits::kMaxForce) && limits::within(pos, limits::kMaxCoordinate);
}

bool NetworkRigidbody::explosionInBounds(float force, const pf::Vec3& pos, float radius, float upwardsModifier) const {
    // The force may be negative and the upwards modifier may have either sign, but the radius must
    // not be below 0.
    return limits::within(force, -limits::kMaxForce, limits::kMaxForce) && limits::within(pos, limits::kMaxCoordinate) &&
           limits::within(radius, 0, limits::kMaxRadius) &&
           limits::within(upwardsModifier, -limits::kMaxRadius, limits::kMaxRadius);
}

void NetworkRigidbody::describe(pf::ClassBuilder<NetworkRigidbody>& c) {
    // The names must match the strings given to rpc(), and each check takes the same parameters as
    // its receiver.
    c.remote("OnSetVelocity", &NetworkRigidbody::OnSetVelocity, pf::CallerRule::Anyone,
             &NetworkRigidbody::velocityInBounds);
    c.remote("OnAddForceAtPosition", &NetworkRigidbody::OnAddForceAtPosition, pf::CallerRule::Anyone,
             &NetworkRigidbody::forceInBounds);
    c.remote("OnAddExplosionForce", &NetworkRigidbody::OnAddExplosionForce, pf::CallerRule::Anyone,
             &NetworkRigidbody::explosionInBounds);
}


}  // namespace net
