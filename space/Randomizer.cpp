/*
 * Computes the loft angle from the level clock instead of accumulating it, so the swing does not
 * depend on frame rate.
 */
#include "space/Randomizer.h"

#include <cmath>

#include "platform/SplineMesh.h"
#include "platform/World.h"

namespace space {

void Randomizer::start() { mSpline = getComponent<pf::SplineMesh>(); }

void Randomizer::update() {
    pf::SplineMesh* s = mSpline.get();
    if (!s) return;
    // The sine takes radians, so one full swing lasts about 6.28 seconds.
    s->loftAngle = float(std::sin(world().time.timeSinceLevelLoad) * 180);
    s->rebuild();
}

}  // namespace space
