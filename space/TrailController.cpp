/*
 * Looks up the body and the trail renderer once at start, then sets the trail's time from the
 * body's current speed on every update.
 */
#include "space/TrailController.h"

#include "platform/Rigidbody.h"
#include "platform/Trail.h"
#include "platform/World.h"
#include "space/core/Tools.h"

namespace space {

void TrailController::start() {
    mRb = Tools::FindInParents<pf::Rigidbody>(&transform());
    if (!mRb) {
        world().destroy(this);
        return;
    }
    mRen = getComponent<pf::TrailRenderer>();
}

void TrailController::update() {
    pf::Rigidbody* rb = mRb.get();
    pf::TrailRenderer* ren = mRen.get();
    // A speed of 25 gives 0.5 seconds; 80 is clamped to 1.
    if (rb && ren) ren->time = pf::clamp01(pf::magnitude(rb->velocity()) / kFullSpeed);
}

}  // namespace space
