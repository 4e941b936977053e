#include "space/ShipExhibit.h"

#include <cmath>

#include "platform/World.h"

namespace space {

namespace {
// Two unrelated rates, so the sway never looks like a loop.
constexpr float kPitchRate = 0.3326f, kRollRate = 0.765f;
constexpr float kPitchDegrees = 0.75f, kRollDegrees = 1.5f;
}  // namespace

void ShipExhibit::start() {
    mTrans = &transform();
    mOffset = {world().random().range(0.f, 10.f), world().random().range(0.f, 10.f)};
}

void ShipExhibit::update() {
    const float dt = world().time.dt();
    mTime.x += dt * kPitchRate;
    mTime.y += dt * kRollRate;
    mTrans->setLocalRotation(pf::euler(std::sin(mOffset.x + mTime.x) * kPitchDegrees, 0,
                                       std::sin(mOffset.y + mTime.y) * kRollDegrees));
}

}  // namespace space
