#pragma once
// Tuning presets for the ship on keys 1 to 4 (slow and loose, standard, fast, very fast).
// Kept only on the peer that flies the ship.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace space {

class Spaceship;

class ShipDebug : public pf::Component {
public:
    struct Preset {
        float maximumSpeed, mainThruster, maneuveringThrusters, turnThrusters, inertiaDampeners;
    };
    static constexpr Preset kPresets[4] = {
        {100, 0.5f, 0, 0.25f, 0},
        {150, 1, 1, 1, 1},
        {200, 2, 2, 1.5f, 2},
        {250, 3, 3, 2, 3},
    };

    pf::Ref<Spaceship> mSc;

    void start() override;
    void update() override;
};

}  // namespace space
