#pragma once
// The hero's motions: for each clip name, a pose as a function of the clip's progress (0 at its
// start, 1 at its end; looping clips end where they start). The clip tool samples them into
// keyframes; lengths, wrap modes, fades and speeds stay with the template and the code.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/HeroRig.h"

namespace heroclips {

struct Motion {
    int keys = 8;  // key intervals across the clip
    std::function<Pose(float u)> pose;
};

// The motion of a clip, or null when there is none for that name.
const Motion* findMotion(std::string_view clip);
std::vector<std::string> motionNames();

// The pose every clip without its own motion holds: standing at ease.
Pose standingPose();

}  // namespace heroclips
