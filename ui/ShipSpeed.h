#pragma once
// The speed display: on the peer that flies the ship, writes the ship's speed (km/h) as a
// whole number into the head-up text line every frame. The ship is the one on or above this
// object, else the local player's.
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {
class Spaceship;
}

namespace ui {

class ShipSpeed : public pf::Component {
public:
    pf::Ref<space::Spaceship> mControl;

    void update() override;
    static void describe(pf::ClassBuilder<ShipSpeed>&) {}
};

}  // namespace ui
