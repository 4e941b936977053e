#include "space/ThrusterDrive.h"

#include <algorithm>

#include "platform/Object.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"

namespace space {

bool ThrusterDrive::begin(pf::Transform& self) {
    Spaceship* ship = Tools::FindInParents<Spaceship>(&self);
    mControl = ship;
    if (!ship) return false;
    // The movement input is in the ship's axes, so the direction is too: it stays right however
    // the ship is turned when the effect starts.
    const pf::Quat local = pf::inverse(ship->transform().rotation()) * self.rotation();
    mDir = pf::normalize(pf::rotate(local, pf::vec::back));
    return true;
}

float ThrusterDrive::throttle() const {
    const Spaceship* ship = mControl.get();
    if (!ship) return 0;
    const pf::Vec3& m = ship->movement();
    return std::max(0.f, std::min(m.z + 1, 1.f) * pf::dot(m, mDir));
}

}  // namespace space
