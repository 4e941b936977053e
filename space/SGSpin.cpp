/*
 * Adds a small rotation each frame, scaled by the frame time.
 */
#include "space/SGSpin.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

void SGSpin::start() { mTrans = &transform(); }

void SGSpin::update() {
    // Multiplying on the right turns about local axes; 0.1 revolutions a second over 0.02 s is
    // 0.72 degrees.
    mTrans->setRotation(mTrans->rotation() * pf::euler(rotationsPerSecond * (world().time.dt() * 360)));
}

void SGSpin::describe(pf::ClassBuilder<SGSpin>& c) { c.field("rotationsPerSecond", &SGSpin::rotationsPerSecond); }

}  // namespace space
