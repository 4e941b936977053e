#pragma once
// What a thruster effect reads off its ship: the ship above it and the way its exhaust points,
// taken once at start in the ship's own axes (the effect's forward is the way the plume leaves,
// so its backward is the way it pushes). Mixed into the thruster effects.
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class Transform;
}

namespace space {

class Spaceship;

struct ThrusterDrive {
    pf::Ref<Spaceship> mControl;  // the ship above
    pf::Vec3 mDir{0, 0, 1};       // the way this thruster pushes, in the ship's axes

    // Finds the ship above `self` and takes its direction; false without a ship.
    bool begin(pf::Transform& self);
    // How hard the thruster fires for the ship's smoothed movement input m, with e = mDir:
    // min(m.z + 1, 1) x (m . e), never below 0 (full reverse, or a push the other way, is off).
    float throttle() const;
};

}  // namespace space
