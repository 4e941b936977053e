#pragma once
// Pushes on a networked body: a peer that pushes it (a beam hit, an explosion) calls this, and
// every peer applies the same change to its copy. Without a network the change is applied at
// once. Sits on the object with the body and its network view.
//
//   if (auto* nrb = net::NetworkRigidbody::Find(hit.body)) nrb->AddExplosionForce(800, centre, 12, 1);
//
// Messages (mode all, through the object's own view): "OnSetVelocity"(vel),
// "OnAddForceAtPosition"(force, pos), "OnAddExplosionForce"(force, pos, radius, upwardsModifier).
// Any peer may push a shared body, but a push whose values are not finite or not within the
// bounds of net/NetLimits.h is refused by every receiver, and the server relays none.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Rigidbody;
class World;
namespace net {
class NetworkView;
}
}  // namespace pf

namespace net {

class NetworkRigidbody : public pf::Component {
public:
    pf::Ref<pf::net::NetworkView> mView;  // looked up on first use
    pf::Ref<pf::Rigidbody> mRb;           // looked up on first use

    // Every live instance of the world, in order of creation.
    static std::vector<pf::Ref<NetworkRigidbody>>& mList(pf::World& w);
    // The instance whose (already looked up) body is rb; null otherwise.
    static NetworkRigidbody* Find(pf::Rigidbody* rb);

    // Makes the body simulated, then sets its velocity.
    void SetVelocity(const pf::Vec3& vel);
    // A continuous force at a world point, unless the body is kinematic.
    void AddForceAtPosition(const pf::Vec3& force, const pf::Vec3& pos);
    void AddExplosionForce(float force, const pf::Vec3& pos, float radius, float upwardsModifier);

    void OnSetVelocity(const pf::Vec3& vel);
    void OnAddForceAtPosition(const pf::Vec3& force, const pf::Vec3& pos);
    void OnAddExplosionForce(float force, const pf::Vec3& pos, float radius, float upwardsModifier);

    void awake() override;
    void onDestroy() override;

    static void describe(pf::ClassBuilder<NetworkRigidbody>& c);

private:
    struct Registry {
        std::vector<pf::Ref<NetworkRigidbody>> list;
    };
    void lookUp();
    // 1: apply here now (offline), 0: send through the view, -1: nothing (the view is gone
    // or going away).
    int route();
    bool velocityInBounds(const pf::Vec3& vel) const;
    bool forceInBounds(const pf::Vec3& force, const pf::Vec3& pos) const;
    bool explosionInBounds(float force, const pf::Vec3& pos, float radius, float upwardsModifier) const;
};

}  // namespace net
