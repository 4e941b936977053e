#pragma once
// A homing missile: a small ship at full thrust whose turning input steers it towards the
// best heat source in its sensor cone (or the target its launcher locked, kept with
// oneTarget). Without a target for two seconds it explodes. Only the owner steers; other
// peers drop this component and follow the missile's state stream.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class HeatSource;
class Spaceship;

class Missile : public pf::Component {
public:
    // Seconds without a target before the missile gives up.
    static constexpr float kGiveUpAfter = 2;

    float sensorRange = 150;   // m
    float sensorAngle = 60;    // degrees, half-angle of the cone
    float updateFrequency = 0; // seconds between steering updates (0: every frame)
    bool oneTarget = false;    // keep the first target
    pf::Ref<HeatSource> currentTarget;

    pf::Ref<Spaceship> mControl;
    float mNextUpdate = 0;
    float mTimeSinceTarget = 0;
    pf::Vec3 mTurn{0, 0, 0};

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<Missile>& c);

private:
    void giveUp();
};

}  // namespace space
