/*
 * Looks for a ship each frame until one is found and keeps it, then writes its rounded speed to
 * the shared head-up text.
 */
#include "ui/ShipSpeed.h"

#include <cmath>
#include <string>

#include "net/NetworkManager.h"
#include "platform/World.h"
#include "space/Player.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"
#include "ui/HUDStats.h"

namespace ui {

void ShipSpeed::update() {
    if (!mControl) {
        space::Spaceship* s = space::Tools::FindInParents<space::Spaceship>(&transform());
        if (!s) s = space::Player::of(world()).ship.get();
        if (!s) return;
        mControl = s;
    }
    const space::Spaceship* s = mControl.get();
    if (!s || !net::NetworkManager::IsMine(s)) return;
    const float v = s->currentSpeed();
    // A speed that is not finite shows as 0, since converting it to long is undefined.
    HUDStats::text(world()) = std::isfinite(v) ? std::to_string(long(std::nearbyint(v))) : "0";
}

}  // namespace ui
