#pragma once
// A thruster's trail: the ImprovedTrail on the object starts its new points as opaque as the
// ship above flies fast, straight and forward: currentSpeed / maximumSpeed x navigation x the
// forward input, never below 0.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace space {

class ImprovedTrail;
class Spaceship;

class ShipThrusterTrail : public pf::Component {
public:
    pf::Ref<ImprovedTrail> mTrail;
    pf::Ref<Spaceship> mControl;

    void start() override;
    void update() override;
};

}  // namespace space
