#pragma once
// A drone's gun: a launcher that fires for whoever owns the drone, not only for the player.
#include "space/WeaponLauncher.h"

namespace space::arena {

class DroneLauncher : public WeaponLauncher {
public:
    void Fire() override;
};

}  // namespace space::arena
