#pragma once
// One wheel of a car: where it hangs and how it grips, brakes and steers, what the car controller
// sets on it (brake, handbrake, steering) and reads back (the tyre's slip speed), and the drawn
// wheel it turns, steers and lets ride on its suspension. The drivetrain on the car runs it.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "vehicles/VehicleSim.h"

namespace vehicles {

class Wheel : public pf::Component {
public:
    // ---- how it is built (level data) ----
    float radius = 0.34f;
    float suspensionRestLength = 0.3f;
    float suspensionTravel = 0.25f;
    float suspensionStiffness = 30;
    float compressionDamping = 4.4f;
    float reboundDamping = 2.3f;
    float grip = 1.2f;
    float rollInfluence = 0.1f;
    float steeringLock = 0;      // degrees at full steering
    float brakeForce = 6000;     // N at full brake
    float handbrakeForce = 0;    // N at full handbrake; wheels without one ignore it
    float handbrakeGrip = 0.5f;  // of the tyre's grip left under full handbrake
    pf::Ref<pf::GameObject> model;  // the drawn wheel (a child), posed every frame

    // ---- set by the car controller ----
    float brake = 0;      // 0..1
    float handbrake = 0;  // 0..1
    float steering = 0;   // -1..1, negative left

    // ---- the tyre as it runs (kept by the drivetrain) ----
    float slipVelo = 0;         // m/s the tyre slides over the ground
    float angularVelocity = 0;  // rad/s, positive rolling forwards
    float spinSpeed = 0;        // m/s the tread runs ahead of the ground (wheelspin)
    float rotation = 0;         // degrees turned so far
    bool grounded = false;
    WheelContact lastContact;

    // Where it hangs, in the car's axes (the car is the object of the drivetrain).
    WheelMount mount(const pf::Transform& car) const;
    // Steering angle now, degrees.
    float steerAngle() const { return steering * steeringLock; }

    void lateUpdate() override;
    static void describe(pf::ClassBuilder<Wheel>& c);
};

}  // namespace vehicles
