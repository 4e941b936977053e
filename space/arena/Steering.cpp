#include "space/arena/Steering.h"

#include <algorithm>

namespace space::arena {

pf::Vec3 turnTowards(const pf::Transform& ship, const pf::Vec3& point, float gain) {
    const pf::Vec3 local = ship.inverseTransformDirection(pf::normalize(point - ship.position()));
    // Behind the ship: turn hard the shorter way round rather than dither.
    const float behind = local.z < 0 ? 1.f : 0.f;
    const float yaw = local.x + behind * (local.x >= 0 ? 1.f : -1.f);
    return {std::clamp(local.y * gain, -1.f, 1.f), std::clamp(yaw * gain, -1.f, 1.f), 0};
}

float angleOff(const pf::Transform& ship, const pf::Vec3& point) { return pf::angle(ship.forward(), point - ship.position()); }

}  // namespace space::arena
