#pragma once
// A thruster's exhaust particles: the particle emitter on the object emits in proportion to how
// hard the ship above pushes this way (see ThrusterDrive), from nothing at rest or in full
// reverse up to the emission it was given.
//
//   flame: ParticleEmitter + ParticleAnimator + ParticleRenderer + ShipThrusterEmitter,
//   turned so its forward points out of the nozzle.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "space/ThrusterDrive.h"

namespace pf {
class ParticleEmitter;
}

namespace space {

class ShipThrusterEmitter : public pf::Component, public ThrusterDrive {
public:
    pf::Ref<pf::ParticleEmitter> mEmitter;
    pf::Vec2 mEmission{0, 0};  // the emitter's minimum and maximum emission at start

    void start() override;
    void update() override;
};

}  // namespace space
