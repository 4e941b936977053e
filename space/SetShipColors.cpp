/*
 * Applies its settings in one pass at start, so parts added later keep their own colours.
 */
#include "space/SetShipColors.h"

#include "platform/ClassInfo.h"
#include "platform/Light.h"
#include "platform/Particles.h"

namespace space {

void SetShipColors::start() {
    for (pf::ParticleAnimator* a : gameObject().getComponentsInChildren<pf::ParticleAnimator>(true))
        a->colorAnimation = thrusters;
    for (pf::Light* l : gameObject().getComponentsInChildren<pf::Light>(true)) {
        l->color = lightColor;
        // ShipThrusterLight hands its light's intensity to Flicker at its own start, so the value
        // it passes depends on which start runs first.
        l->intensity = intensity;
    }
}

void SetShipColors::describe(pf::ClassBuilder<SetShipColors>& c) {
    c.field("thrusters", &SetShipColors::thrusters)
        .field("lightColor", &SetShipColors::lightColor)
        .field("intensity", &SetShipColors::intensity);
}

}  // namespace space
