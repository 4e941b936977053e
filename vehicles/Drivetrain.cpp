/*
 * Steps the car in a fixed order: wheel contacts in, engine force, gear choice, wheel commands
 * out. wheelForce_ links one step to the next: readWheels() judges the contacts by the force sent
 * last time, engine() then replaces it and driveWheels() sends it. Because gearbox() runs after
 * engine(), a new gear changes the force one step later. Without a running model the whole step is
 * skipped.
 */
#include "vehicles/Drivetrain.h"

#include <algorithm>
#include <cmath>

#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "vehicles/Wheel.h"

namespace vehicles {

namespace {
// About 9.55, so 100 rad/s is 955 rpm.
constexpr float kRadPerSecToRPM = 60.f / (2 * pf::kPi);
constexpr float kSpinUp = 80;        // m/s^2 of wheelspin at a fully sliding driven tyre
constexpr float kSpinDown = 25;      // m/s^2 the spin settles by once the tyre grips
constexpr float kMaxSpin = 40;       // m/s
constexpr float kFreeRevRate = 9000; // rpm per second out of gear
}  // namespace

bool Drivetrain::powered(const Wheel* w) const {
    return std::any_of(poweredWheels.begin(), poweredWheels.end(), [w](const pf::Ref<Wheel>& r) { return r.get() == w; });
}

// A gear outside the list gives 0, the same as neutral: no wheel force, and an engine that revs
// freely.
float Drivetrain::gearRatio() const {
    return gear >= 0 && size_t(gear) < gearRatios.size() ? gearRatios[size_t(gear)] : 0.f;
}

float Drivetrain::torqueAt(float engineRPM) const {
    if (engineRPM >= maxRPM) return 0;
    // Torque falls with the square of the relative distance from the peak. With the default
    // figures, 2100 rpm gives off = -0.5 and a factor of 1 - 0.6 * 0.25 = 0.85, so 297.5 N m of
    // the 350.
    const float off = (engineRPM - torquePeakRPM) / std::max(torquePeakRPM, 1.f);
    return maxTorque * std::clamp(1 - 0.6f * off * off, 0.4f, 1.f);
}

// The shift timer restarts only when the gear really changes, so a request in top gear does not
// hold up the next automatic shift.
void Drivetrain::ShiftUp() {
    if (gear + 1 < int(gearRatios.size())) ++gear, sinceShift_ = 0;
}

void Drivetrain::ShiftDown() {
    if (gear > 0) --gear, sinceShift_ = 0;
}

// Returns at once while the model runs. Otherwise it builds one from the rigid body and the child
// wheels, and as a failure returns false, the next physics step tries again.
bool Drivetrain::build() {
    if (model_ && model_->running()) return true;
    if (model_) {
        // The chassis went (and may come back): the old model has left the steps, and its
        // wheels touch nothing any more.
        for (const pf::Ref<Wheel>& r : built_)
            if (Wheel* w = r.get()) w->lastContact = WheelContact{}, w->grounded = false;
        model_.reset();
    }
    auto* body = getComponent<pf::Rigidbody>();
    if (!complaints_.need(*this, "rigidbody", body != nullptr)) return false;
    std::vector<WheelMount> mounts;
    built_.clear();
    for (Wheel* w : gameObject().getComponentsInChildren<Wheel>()) {
        // built_ and mounts grow together, so index i means the same wheel here, in contact(i) and
        // in drive(i). Skipping a wheel in one list alone would shift the rest.
        built_.emplace_back(w);
        mounts.push_back(w->mount(transform()));
    }
    if (!complaints_.need(*this, "wheels", !mounts.empty())) return false;
    model_ = makeRaycastVehicle(*this, *body, mounts);
    if (!model_) complaints_.once(*this, "model", "the rigid body has no simulated body; the car does not drive");
    return model_ != nullptr;
}

void Drivetrain::fixedUpdate() {
    if (!build()) return;
    model_->beginStep();
    const float dt = world().time.dt();
    readWheels(dt);
    engine();
    gearbox(dt);
    driveWheels();
}

void Drivetrain::readWheels(float dt) {
    float slip = 0, spinning = 0;
    int driven = 0;
    for (size_t i = 0; i < built_.size(); ++i) {
        Wheel* w = built_[i].get();
        if (!w) continue;
        const WheelContact c = model_->contact(i);
        w->lastContact = c;
        w->grounded = c.grounded;
        // wheelForce_ still holds the last step's force here, the one the wheels were driven with
        // before these contacts.
        const bool drives = powered(w) && wheelForce_ != 0;
        const bool braking = (w->brake > 0 || (w->handbrake > 0 && w->handbrakeForce > 0)) && !drives;
        const bool sliding = c.grounded && c.skid < 0.999f;
        // The driven tread runs ahead of the ground while the tyre slides under power, and the
        // spin settles once it grips; a braked tyre that slides is locked.
        if (drives && (sliding || !c.grounded)) {
            // A skid of 1 is full grip. At 0.25 the spin grows by 0.75 * 80 = 60 m/s^2, or 1.2 m/s
            // in a 0.02 s step; a wheel in the air takes half the full rate. The sign of the force
            // makes it spin backwards in reverse.
            const float push = c.grounded ? 1 - c.skid : 0.5f;
            w->spinSpeed = std::clamp(w->spinSpeed + std::copysign(kSpinUp * push * dt, wheelForce_), -kMaxSpin, kMaxSpin);
        } else {
            w->spinSpeed = pf::moveTowards(w->spinSpeed, 0.f, kSpinDown * dt);
        }
        const bool locked = braking && sliding;
        if (locked) w->spinSpeed = 0;
        const float tread = locked ? 0.f : c.forwardSpeed + w->spinSpeed;
        w->angularVelocity = w->radius > 0 ? tread / w->radius : 0.f;
        // A locked tread stands still, so it rubs at the whole forward speed, while a turning one
        // rubs only by its spin.
        const float along = locked ? c.forwardSpeed : w->spinSpeed;
        w->slipVelo = c.grounded ? std::hypot(c.sideSpeed, along) : 0.f;
        if (powered(w)) {
            ++driven;
            spinning += w->angularVelocity;
            // The spin's share of the tread speed: 6 m/s forward with 2 m/s of spin is 2 / 8 =
            // 0.25. The floor of 1 m/s keeps the ratio small near standstill. A driven wheel in
            // the air adds no slip but still counts in the mean.
            if (c.grounded) slip += std::fabs(w->spinSpeed) / std::max(std::fabs(c.forwardSpeed) + std::fabs(w->spinSpeed), 1.f);
        }
    }
    slipRatio = driven ? slip / float(driven) : 0.f;
    // Engine speed from the driven wheels through the gears; at low speed the clutch slips and
    // the throttle holds the engine above idle, and out of gear it revs freely.
    const float ratio = gearRatio() * finalDriveRatio;
    if (ratio == 0 || driven == 0) {
        rpm = pf::moveTowards(rpm, minRPM + throttle * (maxRPM - minRPM), kFreeRevRate * dt);
    } else {
        const float fromWheels = std::fabs(spinning / float(driven) * ratio) * kRadPerSecToRPM;
        // At rest with full throttle the default engine holds 900 + 2200 = 3100 rpm. The cap lies
        // 2% past maxRPM, so the speed can reach the range where torqueAt() returns 0 and the
        // limiter cuts in.
        rpm = std::min(std::max(fromWheels, minRPM + throttle * clutchRPM), maxRPM * 1.02f);
    }
}

void Drivetrain::engine() {
    const float ratio = gearRatio() * finalDriveRatio;
    const int driven = int(std::count_if(built_.begin(), built_.end(), [this](const pf::Ref<Wheel>& r) { return powered(r.get()); }));
    if (ratio == 0 || driven == 0) {
        wheelForce_ = 0;
        return;
    }
    // The throttle blends drive torque with drag that grows with engine speed. Shut at 3400 of
    // 6800 rpm, it leaves -40 * 0.5 = -20 N m, which slows the car.
    float torque = std::clamp(throttle, 0.f, 1.f) * torqueAt(rpm) - (1 - std::clamp(throttle, 0.f, 1.f)) * engineBraking * rpm / maxRPM;
    float radius = 0;
    for (const auto& r : poweredWheels)
        if (r) radius += r->radius;
    radius /= float(driven);
    // In first gear the total ratio is 3.4 * 3.6 = 12.24, so 300 N m at 0.9 efficiency on two
    // wheels of 0.3 m radius gives 5508 N each. The negative reverse ratio turns the force round.
    wheelForce_ = radius > 0 ? torque * ratio * efficiency / radius / float(driven) : 0.f;
}

void Drivetrain::gearbox(float dt) {
    sinceShift_ += dt;
    if (!automatic) return;
    auto* body = getComponent<pf::Rigidbody>();
    const float forward = body ? pf::dot(body->velocity(), transform().forward()) : 0.f;
    if (throttleInput >= 0) reverseLatch_ = false;
    // A brake request at a standstill turns the car round: into reverse, or out of it.
    if (throttleInput < 0 && std::fabs(forward) < kStandstill && !reverseLatch_) {
        gear = gear == kReverse ? kFirst : kReverse;
        reverseLatch_ = true;
        sinceShift_ = 0;
        return;
    }
    if (gear == kNeutral && throttleInput > 0) {
        gear = kFirst;
        sinceShift_ = 0;
        return;
    }
    if (gear < kFirst || sinceShift_ < kAutoShiftPause) return;
    // The two limits need a wide gap: with the default ratios, leaving first at 6000 rpm lands
    // near 6000 * 2.15 / 3.4 = 3794 rpm in second, above shiftDownRPM, so the gearbox does not
    // drop straight back.
    if (rpm > shiftUpRPM && gear + 1 < int(gearRatios.size())) ShiftUp();
    else if (rpm < shiftDownRPM && gear > kFirst) ShiftDown();
}

void Drivetrain::driveWheels() {
    for (size_t i = 0; i < built_.size(); ++i) {
        Wheel* w = built_[i].get();
        if (!w) continue;
        WheelDrive d;
        d.brake = std::clamp(w->brake, 0.f, 1.f) * w->brakeForce +
                  (w->handbrakeForce > 0 ? std::clamp(w->handbrake, 0.f, 1.f) * w->handbrakeForce : 0.f);
        // A braked wheel is not driven (the engine only drags it when the brakes are off).
        d.force = powered(w) && d.brake == 0 ? wheelForce_ : 0.f;
        d.steer = w->steerAngle();
        // The handbrake fades the grip from 1 down to handbrakeGrip: half pulled with a
        // handbrakeGrip of 0.4 gives 1 - 0.5 * 0.6 = 0.7.
        if (w->handbrakeForce > 0) d.gripScale = 1 - std::clamp(w->handbrake, 0.f, 1.f) * (1 - w->handbrakeGrip);
        model_->drive(i, d);
    }
}

void Drivetrain::describe(pf::ClassBuilder<Drivetrain>& c) {
    c.field("gearRatios", &Drivetrain::gearRatios);
    c.field("finalDriveRatio", &Drivetrain::finalDriveRatio);
    c.field("efficiency", &Drivetrain::efficiency);
    c.field("maxTorque", &Drivetrain::maxTorque);
    c.field("torquePeakRPM", &Drivetrain::torquePeakRPM);
    c.field("minRPM", &Drivetrain::minRPM);
    c.field("maxRPM", &Drivetrain::maxRPM);
    c.field("shiftUpRPM", &Drivetrain::shiftUpRPM);
    c.field("shiftDownRPM", &Drivetrain::shiftDownRPM);
    c.field("clutchRPM", &Drivetrain::clutchRPM);
    c.field("engineBraking", &Drivetrain::engineBraking);
    c.field("poweredWheels", &Drivetrain::poweredWheels);
    c.field("automatic", &Drivetrain::automatic);
    c.field("gear", &Drivetrain::gear);
    c.field("throttle", &Drivetrain::throttle);
    c.field("throttleInput", &Drivetrain::throttleInput);
    c.field("slipRatio", &Drivetrain::slipRatio);
    c.field("rpm", &Drivetrain::rpm);
    c.message("ShiftUp", &Drivetrain::ShiftUp);
    c.message("ShiftDown", &Drivetrain::ShiftDown);
}

}  // namespace vehicles
