#pragma once
// Drives a vehicle round the road by pressing its keys, as a player would: it aims at a point a
// little way along the road, steers towards it and keeps to a speed that drops before bends.
// Switched on and off with its key (the autopilot presses it); off, it holds no key.
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/SplineMesh.h"
#include "vehicles/VehicleTypes.h"

namespace vehicles {

class RoadDriver : public pf::Component {
public:
    pf::Ref<pf::SplineMesh> road;  // none: the spline of the object named "Road"
    std::string throttleKey = "up";
    std::string brakeKey = "down";
    std::string leftKey = "left";
    std::string rightKey = "right";
    std::string toggleKey = "f9";
    bool driving = false;
    float lookAhead = 14;       // m along the road to aim at
    float fullSteerAngle = 30;  // degrees off the aim that ask for full steering
    float cruiseSpeed = 22;     // m/s on the straight
    float cornerSpeed = 11;     // m/s in a right-angle bend
    float brakeMargin = 2;      // m/s over the target before braking
    float minBrakeSpeed = 4;    // m/s; slower than this it never brakes (a brake would reverse)

    // What it wants now: steering -1..1 and speed, from the road ahead.
    struct Aim {
        float steering = 0;
        float speed = 0;
        float headingError = 0;  // degrees, positive: the aim is to the right
    };
    Aim aim() const;

    void update() override;
    void onDisable() override;
    static void describe(pf::ClassBuilder<RoadDriver>& c);

private:
    // The vehicle's present steering, as its own controller or input axis has it.
    float currentSteering() const;
    void hold(pf::Key k, bool down);
    void releaseAll();
    pf::Key held_[4] = {pf::Key::None, pf::Key::None, pf::Key::None, pf::Key::None};
    Complaints complaints_;
};

}  // namespace vehicles
