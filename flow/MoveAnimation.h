#pragma once
// A movement clip with the ground velocity it covers, as a plain record.
#include "platform/Animation.h"
#include "platform/Math.h"

namespace flow {

struct MoveAnimation {
    pf::AnimationClipPtr clip;
    pf::Vec3 velocity{0, 0, 0};
    float weight = 0;
    bool currentBest = false;
    float speed = 0;
    float angle = 0;  // heading about the vertical axis, degrees

    // Flattens the velocity onto the ground and derives speed and heading from it.
    void Init();
};

}  // namespace flow
