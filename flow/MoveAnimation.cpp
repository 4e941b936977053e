/*
 * Drops vertical velocity, then derives speed and heading: (3, 5, 4) gives speed 5 and about 36.9
 * degrees.
 */
#include "flow/MoveAnimation.h"

#include <cmath>

namespace flow {

void MoveAnimation::Init() {
    velocity.y = 0;
    speed = pf::magnitude(velocity);
    angle = std::atan2(velocity.x, velocity.z) * pf::kRad2Deg;
}

}  // namespace flow
