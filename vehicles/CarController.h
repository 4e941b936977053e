#pragma once
// Turns the arrow keys into a car's steering, throttle, brake and handbrake: steering ramps
// towards the key's side at a speed-dependent rate with help to counter-steer a slide; the
// throttle ramps up with grip and backs off while the driven wheels slip (traction control,
// bypassed by left shift); the throttle is cut at a gear shift and comes back over shiftSpeed.
// Draws the speed and the traction-control switch.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "vehicles/Drivetrain.h"
#include "vehicles/VehicleTypes.h"
#include "vehicles/Wheel.h"

namespace vehicles {

class CarController : public pf::Component {
public:
    static constexpr float kCounterSteerMinSpeed = 1;  // m/s
    static constexpr float kGripSlip = 0.1f;           // slip ratio below which the throttle builds
    static constexpr float kSlipThreshold = 0.2f;      // slip ratio that switches to the slipping times

    std::vector<pf::Ref<Wheel>> wheels;
    pf::Ref<pf::GameObject> centerOfMass;
    float inertiaFactor = 1.5f;
    float brake = 0;
    float throttle = 0;
    float throttleInput = 0;
    float steering = 0;
    float lastShiftTime = -1;
    float handbrake = 0;
    pf::Ref<Drivetrain> drivetrain;
    float shiftSpeed = 0.8f;
    float throttleTime = 1;
    float throttleTimeTraction = 10;
    float throttleReleaseTime = 0.5f;
    float throttleReleaseTimeTraction = 0.1f;
    bool tractionControl = true;
    float steerTime = 1.2f;
    float veloSteerTime = 0.1f;
    float steerReleaseTime = 0.6f;
    float veloSteerReleaseTime = 0;
    float steerCorrectionFactor = 4;

    // The mean of the wheels' tyre slip speeds (m/s).
    float slipVelo() const;

    void start() override;
    void update() override;
    void onGUI() override;
    static void describe(pf::ClassBuilder<CarController>& c);

private:
    // The steering value that would point the wheels along the car's travel.
    float optimalSteering(float speed) const;
    void steer(float target, float optimal, float speed, float dt);
    Complaints complaints_;
};

}  // namespace vehicles
