/*
 * Tries the two kinds of particle renderer in turn and sets the layer on the first one found.
 */
#include "space/SetParticleSortingLayer.h"

#include "platform/ClassInfo.h"
#include "platform/Particles.h"

namespace space {

void SetParticleSortingLayer::start() {
    pf::Renderer* r = getComponent<pf::ParticleSystemRenderer>();
    // Only a fallback: an object with both kinds has just the first changed, and one with neither
    // is left alone.
    if (!r) r = getComponent<pf::ParticleRenderer>();
    if (r) r->sortingLayerName = sortingLayerName;
}

void SetParticleSortingLayer::describe(pf::ClassBuilder<SetParticleSortingLayer>& c) {
    c.field("sortingLayerName", &SetParticleSortingLayer::sortingLayerName);
}

}  // namespace space
