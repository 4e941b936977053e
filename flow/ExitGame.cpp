/*
 * ExitG() starts the quit countdown before asking for the interstitial, so quitting does not wait
 * for the advert to finish.
 */
#include "flow/ExitGame.h"

#include "platform/Ads.h"
#include "platform/World.h"

namespace flow {

void ExitGame::start() { pf::ads(world()).cacheInterstitial(); }

void ExitGame::ExitG() {
    startRoutine(quitLater());
    pf::ads(world()).showInterstitial();
}

pf::Routine ExitGame::quitLater() {
    co_await pf::waitUnscaled(kQuitDelay);
    world().quit();
}

void ExitGame::describe(pf::ClassBuilder<ExitGame>& c) { c.message("ExitG", &ExitGame::ExitG); }

}  // namespace flow
