/*
 * Combines two bases each frame: Flicker varies the brightness and ThrusterDrive scales it by the
 * throttle.
 */
#include "space/ShipThrusterLight.h"

#include "platform/ClassInfo.h"
#include "platform/Light.h"
#include "platform/World.h"

namespace space {

void ShipThrusterLight::start() {
    mLight = getComponent<pf::Light>();
    // Both bases have a begin, so each call must name its base.
    if (pf::Light* l = mLight.get()) Flicker::begin(l->intensity);
    ThrusterDrive::begin(transform());
}

void ShipThrusterLight::update() {
    pf::Light* l = mLight.get();
    if (!l) return;
    l->intensity = throttle() * step(world(), l->intensity);
    // Only the light is switched off, not this component, so update keeps running and tests the
    // intensity again next frame.
    l->setEnabled(l->intensity > kOnAbove);
}

void ShipThrusterLight::describe(pf::ClassBuilder<ShipThrusterLight>& c) {
    c.field("variationPercent", &Flicker::variationPercent)
        .field("changeFrequency", &Flicker::changeFrequency)
        .field("changeSpeed", &Flicker::changeSpeed);
}

}  // namespace space
