/*
 * Caches the interstitial, then shows it at once with no wait between.
 */
#include "flow/CBload.h"

#include "platform/Ads.h"
#include "platform/World.h"

namespace flow {

void CBload::start() {
    pf::Ads& ads = pf::ads(world());
    ads.cacheInterstitial();
    ads.showInterstitial();
}

}  // namespace flow
