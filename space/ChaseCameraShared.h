#pragma once
// The chase camera's shared values, one set per world: how much shake is left and how much of
// the ship's rotation the camera follows. Ship collisions add to `rumble` and the player's
// ship writes its navigation into `followFactor` every frame; the chase camera reads them,
// lets `rumble` run down and publishes `rumbleRotation` for the head-up camera.
#include "platform/Math.h"
#include "platform/World.h"

namespace space {

struct ChaseCameraShared {
    float rumble = 0;        // remaining shake; each impact adds to it
    float followFactor = 1;  // 0..1 of the target's rotation taken each frame
    pf::Quat rumbleRotation{1, 0, 0, 0};

    static ChaseCameraShared& of(pf::World& w) { return w.shared<ChaseCameraShared>(); }
};

}  // namespace space
