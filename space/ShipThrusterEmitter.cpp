/*
 * Scales the emitter's starting emission range by the throttle each frame.
 */
#include "space/ShipThrusterEmitter.h"

#include "platform/Particles.h"
#include "platform/World.h"

namespace space {

void ShipThrusterEmitter::start() {
    mEmitter = getComponent<pf::ParticleEmitter>();
    // Saved before update first writes the emitter, so each frame scales the original values
    // rather than already scaled ones.
    if (pf::ParticleEmitter* e = mEmitter.get()) mEmission = {e->minEmission, e->maxEmission};
    begin(transform());
}

void ShipThrusterEmitter::update() {
    pf::ParticleEmitter* e = mEmitter.get();
    if (!e) return;
    const float k = throttle();
    e->minEmission = k * mEmission.x;
    e->maxEmission = k * mEmission.y;
}

}  // namespace space
