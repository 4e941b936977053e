#pragma once
// A car's two sound loops: the engine, pitched by engine speed and louder with throttle, and the
// tyres' skid, which comes in as the wheels slide.
#include "platform/Audio.h"
#include "platform/AudioSource.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "vehicles/CarController.h"
#include "vehicles/Drivetrain.h"
#include "vehicles/VehicleTypes.h"

namespace vehicles {

class SoundController : public pf::Component {
public:
    static constexpr const char* kSourceName = "audio";

    pf::AudioClipPtr engine;
    pf::AudioClipPtr skid;
    pf::Ref<pf::AudioSource> engineSource;
    pf::Ref<pf::AudioSource> skidSource;
    pf::Ref<CarController> car;
    pf::Ref<Drivetrain> drivetrain;

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<SoundController>& c);

private:
    pf::AudioSource* loop(const pf::AudioClipPtr& clip);
    Complaints complaints_;
};

}  // namespace vehicles
