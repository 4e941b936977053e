/*
 * Launches only on the peer that owns the drone, when canFire() allows.
 */
#include "space/arena/DroneLauncher.h"

#include "platform/ClassInfo.h"
#include "space/Networking.h"

namespace space::arena {

void DroneLauncher::Fire() {
    if (networking::isMine(this) && canFire()) launch();
}

}  // namespace space::arena
