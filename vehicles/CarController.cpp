/*
 * Turns the arrow, shift, space, A and Z keys into gradually moving steering, throttle, brake and
 * handbrake values. Each frame update eases the steering, ramps the pedals according to the
 * drivetrain's slip, hands the throttle and gear changes to the drivetrain and copies brake,
 * handbrake and steering to the wheels. The values persist between frames, so every ramp continues
 * from where the last frame left it. Without a drivetrain the wheels are still served and slip
 * counts as zero.
 */
#include "vehicles/CarController.h"

#include <charconv>
#include <cmath>

#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace vehicles {

// Averages over the wheels that still exist, and gives 0 when there are none.
float CarController::slipVelo() const {
    float sum = 0;
    int n = 0;
    for (const auto& w : wheels)
        if (w) sum += w->slipVelo, ++n;
    return n ? sum / float(n) : 0.f;
}

void CarController::start() {
    auto* body = getComponent<pf::Rigidbody>();
    if (!complaints_.need(*this, "rigidbody", body != nullptr)) return;
    if (centerOfMass) body->setCenterOfMass(centerOfMass->transform().localPosition());
    // Scales the body's present tensor, so running this again would multiply the factor in twice.
    body->setInertiaTensor(body->inertiaTensor() * inertiaFactor);
    drivetrain = getComponent<Drivetrain>();
}

// The steering, as a fraction of the first wheel's lock, that would point the wheels along the
// car's motion. Sliding 15 degrees to the right with a 30 degree lock gives 0.5. It can pass 1, as
// steer uses it only to set a rate.
float CarController::optimalSteering(float speed) const {
    if (speed < kCounterSteerMinSpeed || wheels.empty() || !wheels[0]) return 0;
    const float lock = wheels[0]->steeringLock * 0.017453292f;
    if (lock == 0) return 0;  // a car that cannot steer has nothing to suggest
    const pf::Vec3 v = getComponent<pf::Rigidbody>()->velocity() / speed;
    // For two unit vectors the y of the cross product is the sine of the slide angle on level
    // ground. Rounding can push it just past 1, where asin gives NaN, hence the clamp.
    const float a = std::asin(std::clamp(pf::cross(v, transform().forward()).y, -1.f, 1.f));
    return -a / lock;
}

// Moves the steering toward the target without overshooting it. The rate is one over a time that
// grows with speed, with separate times for turning in and for returning to centre.
void CarController::steer(float target, float optimal, float speed, float dt) {
    auto rate = [&](bool returning) {
        const float t = returning ? steerReleaseTime : steerTime, v = returning ? veloSteerReleaseTime : veloSteerTime;
        const float time = t + speed * v;
        return time > 0 ? 1 / time : INFINITY;
    };
    if (steering > target) {
        float r = rate(steering > 0);
        // Moving toward the optimal angle goes faster: from 0.5 with an optimal of -0.5 and a
        // correction factor of 2, the rate triples.
        if (optimal < steering) r *= 1 + (steering - optimal) * steerCorrectionFactor;
        steering = std::max(steering - r * dt, target);
    } else if (steering < target) {
        float r = rate(steering < 0);
        if (optimal > steering) r *= 1 + (optimal - steering) * steerCorrectionFactor;
        steering = std::min(steering + r * dt, target);
    }
}

void CarController::update() {
    auto* body = getComponent<pf::Rigidbody>();
    if (!complaints_.need(*this, "rigidbody", body != nullptr)) return;
    if (!drivetrain) drivetrain = getComponent<Drivetrain>();
    const pf::Input& in = world().input();
    const float dt = world().time.dt();
    const float speed = pf::magnitude(body->velocity());

    const float target = in.getKey(pf::Key::RightArrow) ? 1.f : in.getKey(pf::Key::LeftArrow) ? -1.f : 0.f;
    steer(target, optimalSteering(speed), speed, dt);

    Drivetrain* d = drivetrain.get();
    bool accelerate = in.getKey(pf::Key::UpArrow), braking = in.getKey(pf::Key::DownArrow);
    // In automatic reverse the pedals trade places, so the down arrow drives the car backward and
    // the up arrow brakes.
    if (d && d->automatic && d->gear == Drivetrain::kReverse) std::swap(accelerate, braking);
    const float slip = d ? d->slipRatio : 0.f;
    const bool gripping = slip < kSlipThreshold;

    // Shift raises the throttle whatever the slip, which is how it bypasses traction control.
    if (in.getKey(pf::Key::LeftShift)) {
        throttle += dt / throttleTime;
        throttleInput += dt / throttleTime;
    } else if (accelerate) {
        // Once the wheels slip, traction control backs the throttle off; without it the throttle
        // still rises, at its own traction rate.
        if (slip < kGripSlip) throttle += dt / throttleTime;
        else if (tractionControl) throttle -= dt / throttleReleaseTime;
        else throttle += dt / throttleTimeTraction;
        if (throttleInput < 0) throttleInput = 0;
        throttleInput += dt / throttleTime;
        brake = 0;
    } else {
        throttle -= dt / (gripping ? throttleReleaseTime : throttleReleaseTimeTraction);
    }
    throttle = pf::clamp01(throttle);

    if (braking) {
        brake += dt / (gripping ? throttleTime : throttleTimeTraction);
        // Braking overrides whatever the accelerator added above.
        throttle = 0;
        throttleInput -= dt / throttleTime;
    } else {
        brake -= dt / (gripping ? throttleReleaseTime : throttleReleaseTimeTraction);
    }
    brake = pf::clamp01(brake);
    throttleInput = std::clamp(throttleInput, -1.f, 1.f);

    handbrake = pf::clamp01(handbrake + (in.getKey(pf::Key::Space) ? dt : -dt));

    const float now = float(world().time.time);
    if (d) {
        // After a gear key the throttle fades back in: with a shiftSpeed of 0.5, 0.1 seconds later
        // a fifth of it gets through. The keys are read below, so the cut starts on the next
        // frame.
        const float back = shiftSpeed > 0 ? pf::clamp01((now - lastShiftTime) / shiftSpeed) : 1.f;
        d->throttle = back * throttle;
        d->throttleInput = throttleInput;
        if (in.getKeyDown(pf::Key::A)) {
            lastShiftTime = now;
            d->ShiftUp();
        }
        if (in.getKeyDown(pf::Key::Z)) {
            lastShiftTime = now;
            d->ShiftDown();
        }
    }
    for (const auto& w : wheels)
        if (Wheel* wheel = w.get()) {
            wheel->brake = brake;
            wheel->handbrake = handbrake;
            wheel->steering = steering;
        }
}

void CarController::onGUI() {
    auto* body = getComponent<pf::Rigidbody>();
    const float kmh = body ? pf::magnitude(body->velocity()) * 3.6f : 0.f;
    char digits[32];
    // to_chars writes no terminating zero, so the string is built from the returned end.
    const auto end = std::to_chars(digits, digits + sizeof digits, kmh).ptr;
    pf::gui::label(pf::Rect(0, 60, 100, 200), "km/h: " + std::string(digits, end));
    tractionControl = pf::gui::toggle(pf::Rect(0, 80, 300, 20), tractionControl, "Traction Control (bypassed by shift key)");
}

void CarController::describe(pf::ClassBuilder<CarController>& c) {
    c.field("wheels", &CarController::wheels);
    c.field("centerOfMass", &CarController::centerOfMass);
    c.field("inertiaFactor", &CarController::inertiaFactor);
    c.field("brake", &CarController::brake);
    c.field("throttle", &CarController::throttle);
    c.field("throttleInput", &CarController::throttleInput);
    c.field("steering", &CarController::steering);
    c.field("lastShiftTime", &CarController::lastShiftTime);
    c.field("handbrake", &CarController::handbrake);
    c.field("drivetrain", &CarController::drivetrain);
    c.field("shiftSpeed", &CarController::shiftSpeed);
    c.field("throttleTime", &CarController::throttleTime);
    c.field("throttleTimeTraction", &CarController::throttleTimeTraction);
    c.field("throttleReleaseTime", &CarController::throttleReleaseTime);
    c.field("throttleReleaseTimeTraction", &CarController::throttleReleaseTimeTraction);
    c.field("tractionControl", &CarController::tractionControl);
    c.field("steerTime", &CarController::steerTime);
    c.field("veloSteerTime", &CarController::veloSteerTime);
    c.field("steerReleaseTime", &CarController::steerReleaseTime);
    c.field("veloSteerReleaseTime", &CarController::veloSteerReleaseTime);
    c.field("steerCorrectionFactor", &CarController::steerCorrectionFactor);
}

}  // namespace vehicles
