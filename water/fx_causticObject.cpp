/*
 * Drives one caustic spot light from two repeating timers. SetHeight samples the water once a
 * second and stores a height; SetCaustics, at the caustic module's frame rate, places the light by
 * that height, copies the module's current frame and layer mask, and works out a colour and a
 * brightness that fades with distance from the camera. The module's layout moves the light
 * sideways, so this code leaves x and z alone. Manual lights keep their own placement, range and
 * spot angle.
 */
#include "water/fx_causticObject.h"

#include <cmath>

#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/fx_causticModule.h"

namespace water {

using pf::Color;
using pf::Vec3;

pf::Light* fx_causticObject::light() const { return light_.get(); }
pf::Light* fx_causticObject::sunLight() const { return sun_.get(); }
UndaraModule* fx_causticObject::module() const { return module_.get(); }
fx_causticModule* fx_causticObject::causticModule() const { return caustics_.get(); }

void fx_causticObject::awake() {
    if (pf::GameObject* o = world().find(kModuleObjectName)) module_ = o->getComponent<UndaraModule>();
    if (pf::GameObject* o = world().find(kCausticModuleObjectName)) caustics_ = o->getComponent<fx_causticModule>();
    light_ = getComponent<pf::Light>();
    if (fx_causticModule* cm = caustics_.get())
        if (pf::GameObject* sun = cm->sceneLightObject.get()) sun_ = sun->getComponent<pf::Light>();
    // Each light draws from its own generator, seeded by where it was made, so the shared one
    // is left alone.
    const Vec3 p = transform().position();
    // The sum can be negative, for instance at a height of -500, and converting a negative float
    // straight to unsigned is undefined, so it goes through int first.
    random_.seed(uint32_t(int(p.x + p.y + p.z)));
    shiftTime = random_.range(0.f, 12.f) + 3.f;
}

void fx_causticObject::start() { schedule(); }

void fx_causticObject::onEnable() {
    if (started()) schedule();
}

void fx_causticObject::onDisable() {
    cancelInvoke("SetCaustics");
    cancelInvoke("SetHeight");
}

void fx_causticObject::schedule() {
    cancelInvoke("SetCaustics");
    cancelInvoke("SetHeight");
    stagger = takeStagger(staggerOffset(world()));
    const fx_causticModule* cm = caustics_.get();
    const float period = cm && cm->causticFPS > 0 ? 1.f / float(cm->causticFPS) : 1.f;
    invokeRepeating("SetCaustics", stagger + 0.1f, period);
    invokeRepeating("SetHeight", stagger + 0.2f, 1.f);
}

void fx_causticObject::SetHeight() {
    fx_causticModule* cm = caustics_.get();
    if (!cm || !cm->enableCaustics) return;
    if (setManual) {
        surfaceHeight = transform().position().y;
        return;
    }
    UndaraModule* mod = module_.get();
    if (!mod) return;
    heightValues = mod->UndaraGetHeightAll(transform().position());
    // SetCaustics takes the same offset off again, so the light ends up at the base level the
    // query reported; the two places must change together.
    surfaceHeight = heightValues[SlotBaseLevel] + kBelowSurface;
}

void fx_causticObject::SetCaustics() {
    fx_causticModule* cm = caustics_.get();
    pf::Light* l = light_.get();
    if (!cm || !l) return;
    if (!cm->enableCaustics && !setManual) {
        l->setEnabled(false);
        return;
    }
    UndaraModule* mod = module_.get();
    // The fade is measured from the module's setCamera, while the pool is laid out around
    // setTrack, so the two centres can differ.
    followObject = mod ? mod->setCamera : pf::Ref<pf::GameObject>();
    if (!followObject)
        if (pf::Camera* c = pf::Camera::main(world())) followObject = &c->gameObject();

    if (!setManual) {
        // A causticRange of 50 gives a light range of 20 and a falloff of 10, so the fade runs
        // from 20 to 30 units.
        lightRange = 0.4f * cm->causticRange;
        lightFalloff = 0.2f * cm->causticRange;
    }
    l->cookie = cm->useTex;
    l->cullingMask = cm->useTheseLayers;
    if (!setManual) {
        l->spotAngle = kSpotAngle;
        const Vec3 p = transform().position();
        transform().setPosition(Vec3(p.x, surfaceHeight - kBelowSurface, p.z));
        transform().setEulerAngles(Vec3(90, 0, 0));
    }

    float strength = 2;
    Color tint(1, 1, 1, 1);
    if (pf::Light* sun = sun_.get(); sun && inheritLighting) {
        // A disabled sun gives strength 0, while having no sun, or inheritLighting off, keeps the
        // white default of 2.
        strength = sun->isActiveAndEnabled() ? 2.f * sun->intensity : 0.f;
        tint = sun->color;
    }
    sceneIntense = strength;
    sceneTint = tint;
    lTime = float(world().time.time);
    // A flicker period of none would divide by zero: such a light holds steady.
    const float flicker = shiftTime > 0.f ? 0.85f + 0.15f * std::sin(lTime / (0.4f * shiftTime)) : 1.f;
    // The flicker factor swings between 0.7 and 1, and a full cycle lasts about 2.5 times
    // shiftTime: some 12.6 seconds when it is 5.
    localTint = tint * cm->causticTint * flicker;
    l->color = localTint;

    pf::GameObject* follow = followObject.get();
    // With nothing to follow the distance counts as 0, so the light is not cut off below.
    calcDist = follow ? pf::distance(transform().position(), follow->transform().position()) : 0.f;
    if (calcDist > lightRange + lightFalloff) {
        l->setEnabled(false);
        l->intensity = 0;
        return;
    }
    l->setEnabled(true);
    // Fade over the falloff; with no falloff the edge is a step (never 0 / 0).
    float t;
    if (lightFalloff > 0.f)
        t = (calcDist - lightRange) / lightFalloff;
    else
        t = calcDist > lightRange ? 1.f : 0.f;
    // At distance 25 with range 20 and falloff 10, t is 0.5, so a strength of 2 drops to 1 and the
    // intensity is 2.
    l->intensity = pf::lerp(strength, 0.f, t) * 2.f;
}

void fx_causticObject::describe(pf::ClassBuilder<fx_causticObject>& c) {
    using U = fx_causticObject;
    c.field("setManual", &U::setManual);
    c.field("inheritLighting", &U::inheritLighting);
    c.field("lightRange", &U::lightRange);
    c.field("lightFalloff", &U::lightFalloff);
    c.field("shiftTime", &U::shiftTime);
    c.field("surfaceHeight", &U::surfaceHeight);
    c.message("SetCaustics", &U::SetCaustics);
    c.message("SetHeight", &U::SetHeight);
}

}  // namespace water
