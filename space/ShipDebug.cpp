/*
 * Finds the ship among its parents at start, then copies a preset into it whenever a number key
 * goes down. The values overwrite the ship's own and nothing here saves them, so the earlier
 * tuning cannot be restored from this component.
 */
#include "space/ShipDebug.h"

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/World.h"
#include "space/Networking.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"

namespace space {

void ShipDebug::start() {
    if (!networking::isMine(this)) {
        world().destroy(this);
        return;
    }
    mSc = Tools::FindInParents<Spaceship>(&transform());
}

void ShipDebug::update() {
    Spaceship* ship = mSc.get();
    if (!ship) return;
    const pf::Input& in = world().input();
    constexpr pf::Key keys[4] = {pf::Key::Alpha1, pf::Key::Alpha2, pf::Key::Alpha3, pf::Key::Alpha4};
    for (int i = 0; i < 4; ++i) {
        // Keys are tested in order and the first match returns, so if 1 and 3 go down in the same
        // frame, 1 wins.
        if (!in.getKeyDown(keys[i])) continue;
        const Preset& p = kPresets[i];
        ship->maximumSpeed = p.maximumSpeed;
        ship->mainThruster = p.mainThruster;
        ship->maneuveringThrusters = p.maneuveringThrusters;
        ship->turnThrusters = p.turnThrusters;
        ship->inertiaDampeners = p.inertiaDampeners;
        return;
    }
}

}  // namespace space
