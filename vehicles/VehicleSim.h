#pragma once
// The seam between the car's drivetrain and wheels and the physics underneath them: a chassis
// body on suspended wheels that cast down for the ground and push the chassis along. The
// drivetrain says per wheel how hard to drive, brake and steer; the model says per wheel how it
// touches the ground. One adapter (BulletVehicle.cpp) puts this on the physics world's own
// raycast vehicle; nothing else in the room sees the physics library.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Math.h"

namespace pf {
class Component;
class Rigidbody;
}  // namespace pf

namespace vehicles {

// Where and how a wheel hangs from the chassis.
struct WheelMount {
    pf::Vec3 position{0, 0, 0};  // top of the suspension, in the chassis object's local axes
    float radius = 0.34f;
    float restLength = 0.3f;       // suspension length without load
    float travel = 0.25f;          // how far it may compress
    float stiffness = 30;          // spring rate per unit of chassis mass (1/s^2)
    float compressionDamping = 4.4f;
    float reboundDamping = 2.3f;
    float grip = 1.2f;             // tyre friction coefficient
    float rollInfluence = 0.1f;    // how much side forces roll the chassis (1 = fully)
};

// What the drivetrain asks of one wheel for the next step.
struct WheelDrive {
    float force = 0;      // N along the wheel's heading (negative backwards)
    float brake = 0;      // N of braking, against the rolling direction
    float steer = 0;      // degrees, positive to the right
    float gripScale = 1;  // the tyre's grip for this step, relative to its mount's
};

// How one wheel met the ground in the last step.
struct WheelContact {
    bool grounded = false;
    float skid = 1;               // 1 = full grip; less while the tyre slides
    float suspensionLength = 0;   // m
    float load = 0;               // N pressing the tyre down
    float forwardSpeed = 0;       // m/s of the ground contact along the wheel's heading
    float sideSpeed = 0;          // m/s across it (sliding sideways)
};

class VehicleModel {
public:
    virtual ~VehicleModel() = default;
    virtual size_t wheelCount() const = 0;
    // Whether it still takes part in the steps (its chassis and owner are still there).
    virtual bool running() const = 0;
    // Before each physics step, from the owner's fixedUpdate.
    virtual void beginStep() = 0;
    virtual void drive(size_t wheel, const WheelDrive& d) = 0;
    virtual WheelContact contact(size_t wheel) const = 0;
};

// The model on the chassis body's physics world, its wheels in the order given. It joins the
// world's steps at once, runs while `owner` is enabled, and leaves them for good when `owner` or
// the chassis goes or the model is destroyed. None when the body has no simulated body yet
// (logged by the caller).
std::unique_ptr<VehicleModel> makeRaycastVehicle(pf::Component& owner, pf::Rigidbody& chassis,
                                                 const std::vector<WheelMount>& wheels);

}  // namespace vehicles
