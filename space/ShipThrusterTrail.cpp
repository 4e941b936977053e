/*
 * Finds the trail and the ship once at start, then sets the trail's alpha from the ship's state
 * each update.
 */
#include "space/ShipThrusterTrail.h"

#include <algorithm>

#include "space/ImprovedTrail.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"

namespace space {

void ShipThrusterTrail::start() {
    mTrail = getComponent<ImprovedTrail>();
    mControl = Tools::FindInParents<Spaceship>(&transform());
}

void ShipThrusterTrail::update() {
    ImprovedTrail* trail = mTrail.get();
    const Spaceship* ship = mControl.get();
    if (!trail || !ship) return;
    // At 75 of 150 km/h, full navigation and forward movement 0.8, alpha becomes 0.4.
    const float speed = ship->maximumSpeed > 0 ? ship->currentSpeed() / ship->maximumSpeed : 0.f;
    trail->alpha = std::max(0.f, speed * ship->navigation() * std::max(0.f, ship->movement().z));
}

}  // namespace space
