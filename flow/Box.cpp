/*
 * Caches the interstitial at start, before the wait begins, so the routine only has to show it
 * afterwards.
 */
#include "flow/Box.h"

#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace flow {

void Box::start() {
    pf::ads(world()).cacheInterstitial();
    startRoutine(showLater());
}

pf::Routine Box::showLater() {
    co_await pf::wait(kShowAfter);
    pf::ads(world()).showInterstitial();
    pf::log::info("ads show");
}

}  // namespace flow
