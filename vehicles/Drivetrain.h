#pragma once
// A car's engine, gearbox and driven wheels, on the vehicle model of its physics world. Every
// physics step it reads how the wheels met the ground, works out wheel spin, engine speed and
// torque, shifts when the gearbox is automatic, and drives, brakes and steers the wheels for the
// next step. The car controller writes the throttle and the throttle request and reads the
// gear, the gearbox kind, the driven wheels' slip and the engine speed.
#include <memory>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "vehicles/VehicleSim.h"
#include "vehicles/VehicleTypes.h"

namespace vehicles {

class Wheel;

class Drivetrain : public pf::Component {
public:
    static constexpr int kReverse = 0;
    static constexpr int kNeutral = 1;
    static constexpr int kFirst = 2;
    static constexpr float kAutoShiftPause = 0.6f;  // seconds between two automatic shifts
    static constexpr float kStandstill = 0.5f;      // m/s under which a brake request may reverse

    // ---- how it is built (level data) ----
    std::vector<float> gearRatios{-3.3f, 0, 3.4f, 2.15f, 1.55f, 1.2f, 0.95f};  // reverse, neutral, forward gears
    float finalDriveRatio = 3.6f;
    float efficiency = 0.9f;
    float maxTorque = 350;       // N m at the peak
    float torquePeakRPM = 4200;
    float minRPM = 900;          // idle
    float maxRPM = 6800;         // the limiter
    float shiftUpRPM = 6000;
    float shiftDownRPM = 2600;
    float clutchRPM = 2200;      // what throttle adds to idle while the clutch slips at low speed
    float engineBraking = 40;    // N m at the limiter with the throttle shut
    std::vector<pf::Ref<Wheel>> poweredWheels;

    // ---- exchanged with the car controller ----
    bool automatic = true;
    int gear = kNeutral;
    float throttle = 0;       // written: the throttle applied, 0..1
    float throttleInput = 0;  // written: the signed request, -1..1
    float slipRatio = 0;      // read: the driven wheels' slip, 0 = full grip
    float rpm = 900;          // read: engine speed

    void ShiftUp();
    void ShiftDown();

    void fixedUpdate() override;
    // The engine's torque at full throttle at an engine speed (0 past the limiter).
    float torqueAt(float engineRPM) const;
    float gearRatio() const;
    bool running() const { return model_ && model_->running(); }
    static void describe(pf::ClassBuilder<Drivetrain>& c);

private:
    bool build();
    void readWheels(float dt);
    void engine();
    void gearbox(float dt);
    void driveWheels();
    bool powered(const Wheel* w) const;

    std::unique_ptr<VehicleModel> model_;
    std::vector<pf::Ref<Wheel>> built_;  // the model's wheels, in its order
    float wheelForce_ = 0;               // N on each driven wheel in the last step
    float sinceShift_ = 1e9f;
    bool reverseLatch_ = false;          // one direction change per brake request
    Complaints complaints_;
};

}  // namespace vehicles
