#include "flow/autolevel.h"

#include "platform/Ads.h"
#include "platform/World.h"

namespace flow {

void autolevel::start() {
    // A scene reached from the pause menu would otherwise inherit its time scale.
    world().setTimeScale(kNormalTimeScale);
    pf::ads(world()).cacheInterstitial();
    startRoutine(change());
}

pf::Routine autolevel::change() {
    co_await pf::wait(startWait);
    if (!loadScene(*this, missing_, levelSelect, "levelSelect")) co_return;
    pf::ads(world()).showInterstitial();
}

void autolevel::describe(pf::ClassBuilder<autolevel>& c) {
    c.field("levelSelect", &autolevel::levelSelect);
    c.field("startWait", &autolevel::startWait);
}

}  // namespace flow
