/*
 * Eases a light's intensity toward random goals. The start value is stored once and each goal is a
 * factor of it, not of the current intensity, so the flicker cannot drift.
 */
#include "space/LightFlicker.h"

#include "platform/ClassInfo.h"
#include "platform/Light.h"
#include "platform/World.h"

namespace space {

void Flicker::begin(float original) {
    mOriginal = original;
    mTarget = original;
}

float Flicker::step(pf::World& world, float current) {
    const float now = float(world.time.time);
    // At most one goal is drawn per call: with 0.01 s between goals and 1/60 s frames, each frame
    // draws one.
    if (now > mNextChange) {
        mNextChange = now + changeFrequency;
        mTarget = mOriginal * world.random().range(variationPercent.x, variationPercent.y);
    }
    return pf::lerp(current, mTarget, world.time.dt() * changeSpeed);
}

void LightFlicker::start() {
    mLight = getComponent<pf::Light>();
    if (pf::Light* l = mLight.get()) begin(l->intensity);
}

void LightFlicker::update() {
    if (pf::Light* l = mLight.get()) l->intensity = step(world(), l->intensity);
}

void LightFlicker::describe(pf::ClassBuilder<LightFlicker>& c) {
    c.field("variationPercent", &Flicker::variationPercent)
        .field("changeFrequency", &Flicker::changeFrequency)
        .field("changeSpeed", &Flicker::changeSpeed);
}

}  // namespace space
