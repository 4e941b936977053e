#pragma once
// The state stream of a networked body: its owner writes position, Euler rotation and, for a
// simulated body, velocity and angular velocity; every other peer places its copy there,
// extrapolated over the message's transit time. How often the owner writes is chosen per
// object. Sits on the object with the body and a NetworkView observing this component.
//
// The record is two vectors (position, rotation: 6 floats) from a kinematic body and four
// (plus velocity, angular velocity: 12 floats) from a simulated one; its length says which,
// and a record of any other length, or with values that are not finite or out of bounds
// (net/NetLimits.h), is refused. The transit delay is clamped to 0..kMaxTransitDelay.
//
// A copy's first received state sends "OnStartClientRigidbody" (with this component) to the
// components of its object; subscribers of onPostReceive hear every received state's delay.
#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/net/NetworkCallbacks.h"

namespace pf {
template <class T>
class ClassBuilder;
class Rigidbody;
}  // namespace pf

namespace net {

class NetworkRigidbodySync : public pf::Component, public pf::net::NetworkCallbacks {
public:
    enum class UpdateFrequency {
        OnStart = 0,      // the first write pass only
        OnCollision = 1,  // the first pass and the first after each collision starts or ends
        Frequent = 2,     // every pass
    };
    // Called with the transit delay (s) after each received state.
    using OnPostReceive = std::function<void(float delta)>;
    struct Subscriber {
        pf::Ref<pf::Component> owner;
        OnPostReceive callback;
    };

    UpdateFrequency updateFrequency = UpdateFrequency::OnCollision;
    std::vector<Subscriber> onPostReceive;
    pf::Ref<pf::Rigidbody> mRb;
    bool mForceUpdate = true;
    bool mSendOnStartMessage = true;

    // Subscribers whose owner is gone are dropped when the list is next walked.
    void subscribe(pf::Component* owner, OnPostReceive callback);
    void unsubscribe(pf::Component* owner);

    void start() override;
    void onCollisionEnter(const pf::Collision&) override;
    void onCollisionExit(const pf::Collision&) override;
    void onSerializeState(pf::net::StateStream& stream, const pf::MessageSource& info) override;

    static void describe(pf::ClassBuilder<NetworkRigidbodySync>& c);

private:
    void lookUp();
    void write(pf::net::StateStream& stream);
    void read(pf::net::StateStream& stream, const pf::MessageSource& info);
};

}  // namespace net
