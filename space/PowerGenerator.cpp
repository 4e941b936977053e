/*
 * Keeps an energy reserve that refills with time and is drained on request. Every peer refills its
 * own copy each frame, so the reserve is sent only after a drain, and a received value replaces
 * the local one.
 */
#include "space/PowerGenerator.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/net/NetworkView.h"
#include "space/Networking.h"

namespace space {

float PowerGenerator::powerPercent() const { return maxReserve > 0 ? pf::clamp01(currentReserve / maxReserve) : 0.f; }

float PowerGenerator::effectiveness() const {
    return effectivenessCurve.evaluate(maxReserve > 0 ? currentReserve / maxReserve : 0.f);
}

float PowerGenerator::DrainPower(float amount) {
    // Read before the reserve is lowered, so a request is weighted by the fill level it found.
    const float e = pf::clamp01(effectiveness());
    const float shortfall = std::max(0.f, amount - currentReserve);
    const float before = currentReserve;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    currentReserve = std::clamp(currentReserve - amount, 0.f, std::max(0.f, maxReserve));
    mDrained += std::max(0.f, before - currentReserve);
    // The lookup covers a drain that comes before start has stored the view.
    pf::net::NetworkView* view = mView ? mView.get() : getComponent<pf::net::NetworkView>();
    if (networking::isConnected(world()) && view && !networking::hasBeenDestroyed(view))
        view->rpc("SetPowerLevel", pf::net::Target::Others, currentReserve);
    // With the default curve, asking 30 of a reserve of 20 out of 100 gives effectiveness 0.104
    // and a shortfall of 10, so 27.92 is reported uncovered.
    return pf::lerp(amount, shortfall, e);
}

void PowerGenerator::SetPowerLevel(float reserve) {
    // Also rejects NaN and infinity, which would otherwise spread through every later refill and
    // drain.
    if (!networking::inRange(reserve, 0, std::max(0.f, maxReserve))) {
        pf::log::warning("SetPowerLevel for " + gameObject().name + " ignored: reserve out of range");
        return;
    }
    currentReserve = reserve;
}

void PowerGenerator::start() { mView = getComponent<pf::net::NetworkView>(); }

void PowerGenerator::update() {
    currentReserve = std::clamp(currentReserve + powerOutput * world().time.dt(), 0.f, std::max(0.f, maxReserve));
}

void PowerGenerator::describe(pf::ClassBuilder<PowerGenerator>& c) {
    c.field("powerOutput", &PowerGenerator::powerOutput);
    c.field("currentReserve", &PowerGenerator::currentReserve, pf::UsageConfig | pf::UsageState);
    c.field("maxReserve", &PowerGenerator::maxReserve);
    c.field("effectivenessCurve", &PowerGenerator::effectivenessCurve);
    c.remote("SetPowerLevel", &PowerGenerator::SetPowerLevel, pf::CallerRule::OwnerOrServer);
}

}  // namespace space
