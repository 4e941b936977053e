#pragma once
// Publishes the chased ship's pose and velocity once per frame, first among the kit's ordered
// after-frame callbacks (level -1), for the chase camera to read.
//
//   ship->addComponent<space::ChaseTarget>();
//   pf::Vec3 p = space::ChaseTarget::position(world);
//
// What it publishes is kept per world. On a networked copy the local peer does not own, it
// removes itself at start.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class Rigidbody;
class World;
}  // namespace pf

namespace space {

class ChaseTarget : public pf::Component {
public:
    static constexpr int kLevel = -1;

    // The last published pose and velocity (zero, identity, zero before any).
    static pf::Vec3& position(pf::World& world);
    static pf::Quat& rotation(pf::World& world);
    static pf::Vec3& velocity(pf::World& world);  // zero without a rigid body

    pf::Transform* mTrans = nullptr;
    pf::Ref<pf::Rigidbody> mRb;

    void start() override;
    bool publish();
};

}  // namespace space
