/*
 * Carries a body's state from its owner to the other copies through the view's state stream.
 * write() sends a record only while mForceUpdate is set or the frequency is Frequent, and the
 * collision callbacks set that flag again. read() tells the kind of record by its length, checks
 * all of it, then moves the body and tells the subscribers the delay.
 */
#include "net/NetworkRigidbodySync.h"

#include <algorithm>

#include "net/NetLimits.h"
#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"

// The order must follow the enumerators' values 0, 1, 2, because names are picked by index.
template <>
inline constexpr std::array pf::enumNames<net::NetworkRigidbodySync::UpdateFrequency> = {"OnStart", "OnCollision",
                                                                                          "Frequent"};

namespace net {

namespace {
// 180 / pi: angular velocity is in radians per second, while pf::euler() is given degrees.
constexpr float kRadiansToDegrees = 57.29578f;
// A kinematic body's record (position, rotation) and a simulated one's (plus velocities).
constexpr size_t kKinematicRecord = 2, kSimulatedRecord = 4;
}  // namespace

void NetworkRigidbodySync::subscribe(pf::Component* owner, OnPostReceive callback) {
    onPostReceive.push_back({owner, std::move(callback)});
}

void NetworkRigidbodySync::unsubscribe(pf::Component* owner) {
    // Removes every subscription of this owner, along with those whose owner is gone.
    std::erase_if(onPostReceive, [&](const Subscriber& s) { return !s.owner || s.owner.get() == owner; });
}

void NetworkRigidbodySync::lookUp() {
    if (!mRb) mRb = getComponent<pf::Rigidbody>();
}

void NetworkRigidbodySync::start() {
    if (pf::net::NetworkView* view = NetworkManager::GetObserver(this)) {
        lookUp();
        // In this group the stream is paused with the other gameplay objects during a level load.
        view->group = NetworkManager::gameChannel;
    } else {
        pf::log::warning(classInfo().name + "  on " + gameObject().name + " needs to have a Linkbox observing it");
    }
}

void NetworkRigidbodySync::onCollisionEnter(const pf::Collision&) {
    // OnStart never sets the flag again, so only its initial true leads to a write.
    if (updateFrequency != UpdateFrequency::OnStart) mForceUpdate = true;
}

void NetworkRigidbodySync::onCollisionExit(const pf::Collision&) {
    if (updateFrequency != UpdateFrequency::OnStart) mForceUpdate = true;
}

void NetworkRigidbodySync::onSerializeState(pf::net::StateStream& stream, const pf::MessageSource& info) {
    lookUp();
    if (stream.isWriting()) write(stream);
    else read(stream, info);
}

void NetworkRigidbodySync::write(pf::net::StateStream& stream) {
    if (!mForceUpdate && updateFrequency != UpdateFrequency::Frequent) return;
    // Returns with the flag still set, so the pending record goes out in a later pass, once there
    // is a body.
    if (!mRb) return;
    pf::Vec3 p = mRb->position();
    pf::Vec3 e = pf::eulerAngles(mRb->rotation());
    // serialize() takes a reference and also fills values in read(), so the state passes through
    // locals; read() relies on this order.
    stream.serialize(p);
    stream.serialize(e);
    if (!mRb->isKinematic) {
        pf::Vec3 v = mRb->velocity(), w = mRb->angularVelocity();
        stream.serialize(v);
        stream.serialize(w);
    }
    mForceUpdate = false;
}

void NetworkRigidbodySync::read(pf::net::StateStream& stream, const pf::MessageSource& info) {
    // The whole record is read and checked before anything moves.
    size_t n = stream.remaining();
    if (n != kKinematicRecord && n != kSimulatedRecord) return stream.reject();
    pf::Vec3 p{0, 0, 0}, e{0, 0, 0}, v{0, 0, 0}, w{0, 0, 0};
    bool ok = stream.serialize(p) && stream.serialize(e);
    if (ok && n == kSimulatedRecord) ok = stream.serialize(v) && stream.serialize(w);
    if (!ok) return;  // values of another kind: the stream has failed already
    // For a two-vector record v and w are still zero, so they pass their limits.
    if (!limits::within(p, limits::kMaxCoordinate) || !limits::within(e, limits::kMaxEulerDegrees) ||
        !limits::magnitudeAtMost(v, limits::kMaxSpeed) || !limits::magnitudeAtMost(w, limits::kMaxAngularSpeed))
        return stream.reject();

    // Placed after the checks so that a refused record does not use up the one-time message, which
    // goes out before the body moves.
    if (mSendOnStartMessage) {
        mSendOnStartMessage = false;
        gameObject().sendMessage("OnStartClientRigidbody", pf::Value(pf::Ref<pf::Component>(this)));
    }
    double transit = pf::net::Network::of(world()).time() - info.timestamp;
    // A negative transit, as when the clocks disagree, becomes 0.
    float delta = std::clamp(float(transit), 0.f, limits::kMaxTransitDelay);
    // NaN passes through clamp() because its comparisons are false; infinities have already been
    // clamped.
    if (!std::isfinite(delta)) delta = 0;
    if (mRb) {
        // A kinematic copy is placed exactly where the record says, without extrapolation, even if
        // velocities came with it.
        if (mRb->isKinematic) {
            mRb->setPosition(p);
            mRb->setRotation(pf::euler(e));
        } else if (n == kSimulatedRecord) {
            // With v = (10, 0, 0) and delta = 0.1 the target lies 1 unit further along x; w = (0,
            // 1, 0) gives a turn of about 5.73 degrees in y.
            mRb->movePosition(p + v * delta);
            mRb->moveRotation(pf::euler(e) * pf::euler(w * (delta * kRadiansToDegrees)));
            mRb->setVelocity(v);
            mRb->setAngularVelocity(w);
        } else {
            // A kinematic owner's record for a simulated copy: placed, velocities kept.
            mRb->movePosition(p);
            mRb->moveRotation(pf::euler(e));
        }
    }
    std::erase_if(onPostReceive, [](const Subscriber& s) { return !s.owner || !s.callback; });
    // The loop walks a copy, so a callback may subscribe or unsubscribe without upsetting it; one
    // unsubscribed meanwhile is still called this time. The owner is tested again because an
    // earlier callback may have destroyed it.
    for (const Subscriber& s : std::vector<Subscriber>(onPostReceive))
        if (s.owner) s.callback(delta);
}

void NetworkRigidbodySync::describe(pf::ClassBuilder<NetworkRigidbodySync>& c) {
    c.field("updateFrequency", &NetworkRigidbodySync::updateFrequency);
}


}  // namespace net
