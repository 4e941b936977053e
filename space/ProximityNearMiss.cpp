/*
 * Colliders entering the volume open a pass by stamping mTriggerStart, and the pass counts only if
 * that stamp is still nonzero when the last one leaves. A ship collision or a physics step below
 * minVelocity zeroes it in between, which cancels the pass without an event. mCols decides when
 * the volume is empty.
 */
#include "space/ProximityNearMiss.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/Networking.h"
#include "space/core/EventListener.h"
#include "space/core/Tools.h"

namespace space {

void ProximityNearMiss::start() {
    if (!networking::isMine(this)) {
        world().destroy(this);
        return;
    }
    mRb = Tools::FindInParents<pf::Rigidbody>(&transform());
}

void ProximityNearMiss::onTriggerEnter(pf::Collider& other) {
    // Listed once per collider, so the single erase on exit is enough.
    if (std::find(mCols.begin(), mCols.end(), pf::Ref<pf::Collider>(&other)) == mCols.end()) mCols.emplace_back(&other);
    if (mTriggerStart == 0) mTriggerStart = float(world().time.time);
}

void ProximityNearMiss::fixedUpdate() {
    const pf::Rigidbody* rb = mRb.get();
    // The factor 3.6 turns m/s into km/h: at the default 100, anything under about 27.8 m/s
    // cancels the pass.
    if (mTriggerStart != 0 && rb && pf::magnitude(rb->velocity()) * 3.6f < minVelocity) mTriggerStart = 0;
}

// Colliders already inside stay listed; a new pass needs another onTriggerEnter.
void ProximityNearMiss::OnSpaceshipCollision(std::shared_ptr<const pf::Collision>) { mTriggerStart = 0; }

void ProximityNearMiss::onTriggerExit(pf::Collider& other) {
    auto it = std::find(mCols.begin(), mCols.end(), pf::Ref<pf::Collider>(&other));
    if (it != mCols.end()) mCols.erase(it);
    auto dead = std::find_if(mCols.begin(), mCols.end(), [](const pf::Ref<pf::Collider>& c) { return !c; });
    if (dead != mCols.end()) mCols.erase(dead);
    if (mCols.empty() && mTriggerStart != 0) {
        mTriggerStart = 0;
        EventListener::Trigger(world(), kEvent);
    }
}

void ProximityNearMiss::describe(pf::ClassBuilder<ProximityNearMiss>& c) {
    c.field("minVelocity", &ProximityNearMiss::minVelocity);
    c.message("OnSpaceshipCollision", &ProximityNearMiss::OnSpaceshipCollision);
}

}  // namespace space
