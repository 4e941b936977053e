/*
 * Copies the followed object's pose and velocity into one record per world, which the accessors
 * return by reference. Every instance in a world writes that same record, so start() keeps only
 * the one the local peer owns.
 */
#include "space/ChaseTarget.h"

#include "net/NetworkManager.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/core/SGUpdateManager.h"

namespace space {

namespace {
struct Published {
    pf::Vec3 position{0, 0, 0};
    pf::Quat rotation = pf::identity();
    pf::Vec3 velocity{0, 0, 0};
};
}  // namespace

pf::Vec3& ChaseTarget::position(pf::World& world) { return world.shared<Published>().position; }
pf::Quat& ChaseTarget::rotation(pf::World& world) { return world.shared<Published>().rotation; }
pf::Vec3& ChaseTarget::velocity(pf::World& world) { return world.shared<Published>().velocity; }

void ChaseTarget::start() {
    if (!net::NetworkManager::IsMine(this)) {
        world().destroy(this);
        return;
    }
    mTrans = &transform();
    mRb = getComponent<pf::Rigidbody>();
    SGUpdateManager::AddLateUpdate(kLevel, this, &ChaseTarget::publish);
    // Publishes once right away so readers have a real pose before the first after-frame callback.
    publish();
}

bool ChaseTarget::publish() {
    Published& p = world().shared<Published>();
    p.position = mTrans->position();
    p.rotation = mTrans->rotation();
    // Looked up through the Ref on each call; without a body the velocity is zero.
    pf::Rigidbody* rb = mRb.get();
    p.velocity = rb ? rb->velocity() : pf::vec::zero;
    return true;
}

}  // namespace space
