#pragma once
// Small aiming sums the arena's pilots share.
#include "platform/Math.h"
#include "platform/Object.h"

namespace space::arena {

// A turning input (x pitch, y yaw, each -1..1) that brings the ship's nose round to a world
// point: the point's height and side in the ship's axes, times gain.
pf::Vec3 turnTowards(const pf::Transform& ship, const pf::Vec3& point, float gain);
// Degrees between the ship's nose and a world point.
float angleOff(const pf::Transform& ship, const pf::Vec3& point);

}  // namespace space::arena
