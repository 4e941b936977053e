/*
 * Starts two looping sources on child objects, then sets their pitch and volume from the
 * drivetrain's and the car's readings in each update. start() overwrites whatever level data put
 * in the source, car and drivetrain references, and update() changes nothing unless both the
 * drivetrain and the car are there.
 */
#include "vehicles/SoundController.h"

#include <cmath>

#include "platform/World.h"

namespace vehicles {

pf::AudioSource* SoundController::loop(const pf::AudioClipPtr& clip) {
    pf::GameObject* o = world().createObject(kSourceName, &gameObject());
    o->transform().setLocalPosition({0, 0, 0});
    o->transform().setLocalRotation(pf::identity());
    auto* s = o->addComponent<pf::AudioSource>();
    s->clip = clip;
    s->loop = true;
    // Both loops play from the start but stay silent until update() gives them a volume.
    s->volume = 0;
    s->play();
    return s;
}

void SoundController::start() {
    engineSource = loop(engine);
    skidSource = loop(skid);
    car = getComponent<CarController>();
    drivetrain = getComponent<Drivetrain>();
}

void SoundController::update() {
    if (!complaints_.need(*this, "drivetrain", bool(drivetrain)) || !complaints_.need(*this, "car", bool(car))) return;
    if (pf::AudioSource* e = engineSource.get()) {
        // Pitch runs from 0.5 at rest to 1.8 at maxRPM: 3000 of 6000 rpm gives 1.15. Without a
        // positive maxRPM it stays at 0.5 instead of dividing by zero.
        e->pitch = drivetrain->maxRPM > 0 ? drivetrain->rpm * 1.3f / drivetrain->maxRPM + 0.5f : 0.5f;
        e->volume = drivetrain->throttle * 0.6f + 0.4f;
    }
    // Silent up to a slip of 2.5 and full from 7.5, in either direction; 5 gives 0.5.
    if (pf::AudioSource* s = skidSource.get()) s->volume = pf::clamp01(std::fabs(car->slipVelo()) * 0.2f - 0.5f);
}

void SoundController::describe(pf::ClassBuilder<SoundController>& c) {
    c.field("engine", &SoundController::engine);
    c.field("skid", &SoundController::skid);
    c.field("engineSource", &SoundController::engineSource);
    c.field("skidSource", &SoundController::skidSource);
    c.field("car", &SoundController::car);
    c.field("drivetrain", &SoundController::drivetrain);
}

}  // namespace vehicles
