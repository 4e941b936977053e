// The car controller's shaping of the keys (steering, counter-steer help, throttle with traction
// control, brake, handbrake, the shift cut, reverse with an automatic gearbox), its overlay, and
// the car's sounds.
#include "platform/AudioSource.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/Rendering.h"
#include "vehicle_support.h"
#include "vehicles/CarController.h"
#include "vehicles/Drivetrain.h"
#include "vehicles/SoundController.h"
#include "vehicles/Wheel.h"

namespace {

using pf::Key;
using pf::Vec3;
using vehicletest::VehicleTest;

// A car body floating free (no gravity, no ground) whose speed the test sets, with a drivetrain
// that does not run, so the controller's numbers can be checked one frame at a time.
class CarControls : public VehicleTest {
protected:
    void SetUp() override {
        car = w.object("Car");
        body = car->addComponent<pf::Rigidbody>();
        body->useGravity = false;
        body->mass = 1000;
        car->addComponent<pf::BoxCollider>();
        drivetrain = car->addComponent<vehicles::Drivetrain>();
        drivetrain->setEnabled(false);
        controller = car->addComponent<vehicles::CarController>();
        for (int i = 0; i < 4; ++i) {
            auto* wheel = w.object("Wheel" + std::to_string(i))->addComponent<vehicles::Wheel>();
            wheel->steeringLock = i < 2 ? 30.f : 0.f;
            wheels.push_back(wheel);
            controller->wheels.emplace_back(wheel);
        }
        w.frame();
    }
    // One frame of dt with the car moving at `velocity`.
    void frame(Vec3 velocity = {0, 0, 0}, double dt = 0.02) {
        body->setVelocity(velocity);
        body->setAngularVelocity({0, 0, 0});
        w.frame(dt);
    }
    void hold(Key k) { w->input().press(k); }
    void letGo(Key k) { w->input().release(k); }

    pf::GameObject* car = nullptr;
    pf::Rigidbody* body = nullptr;
    vehicles::Drivetrain* drivetrain = nullptr;
    vehicles::CarController* controller = nullptr;
    std::vector<vehicles::Wheel*> wheels;
};

TEST_F(CarControls, FieldDefaults) {
    const pf::ClassInfo* c = pf::classes::find("CarController");
    ASSERT_NE(c, nullptr);
    const std::pair<const char*, pf::Json> defaults[] = {
        {"inertiaFactor", 1.5}, {"lastShiftTime", -1.0}, {"shiftSpeed", 0.8}, {"throttleTime", 1.0},
        {"throttleTimeTraction", 10.0}, {"throttleReleaseTime", 0.5}, {"throttleReleaseTimeTraction", 0.1},
        {"tractionControl", true}, {"steerTime", 1.2}, {"veloSteerTime", 0.1}, {"steerReleaseTime", 0.6},
        {"veloSteerReleaseTime", 0.0}, {"steerCorrectionFactor", 4.0}, {"steering", 0.0}};
    for (const auto& [field, value] : defaults) {
        const pf::FieldInfo* f = c->findField(field);
        ASSERT_NE(f, nullptr) << field;
        if (value.is_boolean()) EXPECT_EQ(f->defaultValue(), value) << field;
        else EXPECT_NEAR(f->defaultValue().get<double>(), value.get<double>(), 1e-6) << field;
    }
    EXPECT_EQ(controller->drivetrain.get(), drivetrain) << "taken at start";
}

TEST_F(CarControls, SteeringRampsWithSpeedAndReturnsFasterTheFurtherOut) {
    hold(Key::RightArrow);
    frame();  // a key pressed between frames is seen by the next one
    float before = controller->steering;
    frame();
    EXPECT_NEAR(controller->steering - before, 0.02f / 1.2f, 1e-5) << "1.2 s from centre to lock at a standstill";
    for (int i = 0; i < 70; ++i) frame();
    EXPECT_FLOAT_EQ(controller->steering, 1);
    for (auto* wheel : wheels) EXPECT_FLOAT_EQ(wheel->steering, 1);

    // Released at a standstill: back at (1 / 0.6) x (1 + 4 x steering) per second.
    letGo(Key::RightArrow);
    frame();
    before = controller->steering;
    frame();
    EXPECT_NEAR(before - controller->steering, 0.02f / 0.6f * (1 + 4 * before), 1e-4);

    // At 10 m/s straight ahead it takes 1.2 + 10 x 0.1 = 2.2 s.
    for (int i = 0; i < 40; ++i) frame();
    ASSERT_FLOAT_EQ(controller->steering, 0);
    hold(Key::LeftArrow);
    frame({0, 0, 10});
    before = controller->steering;
    frame({0, 0, 10});
    EXPECT_NEAR(before - controller->steering, 0.02f / 2.2f, 1e-5);
}

TEST_F(CarControls, CounterSteerHelpTurnsIntoASlide) {
    // Sliding: the car travels 20 degrees to the right of its nose at 15 m/s.
    const float a = 20 * pf::kDeg2Rad;
    const Vec3 slide{15 * std::sin(a), 0, 15 * std::cos(a)};
    // Steering left, the help speeds the way back towards the optimum (20 / 30 of the lock).
    controller->steering = -0.5f;
    frame(slide);
    const float optimal = 20.f / 30.f;
    const float plain = 0.02f / 0.6f;
    EXPECT_NEAR(controller->steering - -0.5f, plain * (1 + (optimal + 0.5f) * 4), 1e-3);
    // Below 1 m/s the optimum is the centre, whatever the slide.
    controller->steering = -0.5f;
    frame(slide * (0.9f / 15));
    EXPECT_NEAR(controller->steering - -0.5f, plain * (1 + 0.5f * 4), 1e-4);
}

TEST_F(CarControls, TractionControlBacksOffWhileTheDrivenWheelsSlip) {
    hold(Key::UpArrow);
    for (int i = 0; i < 25; ++i) frame();
    const float built = controller->throttle;
    EXPECT_NEAR(built, 25 * 0.02f, 1e-4) << "a second to full throttle with grip";
    drivetrain->slipRatio = 0.15f;
    frame();
    EXPECT_NEAR(controller->throttle, built - 0.02f / 0.5f, 1e-4) << "traction control backs off";
    controller->tractionControl = false;
    const float now = controller->throttle;
    frame();
    EXPECT_NEAR(controller->throttle, now + 0.02f / 10, 1e-5) << "without it the throttle creeps up";
    // The shift key bypasses traction control.
    controller->tractionControl = true;
    hold(Key::LeftShift);
    frame();
    const float shifted = controller->throttle;
    frame();
    EXPECT_NEAR(controller->throttle, shifted + 0.02f, 1e-5);
    EXPECT_FLOAT_EQ(controller->brake, 0);
}

TEST_F(CarControls, BrakingCutsTheThrottleAndPullsTheRequestNegative) {
    hold(Key::UpArrow);
    frame();
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FLOAT_EQ(controller->throttleInput, 1);
    letGo(Key::UpArrow);
    hold(Key::DownArrow);
    frame();
    frame();
    EXPECT_FLOAT_EQ(controller->throttle, 0);
    EXPECT_NEAR(controller->brake, 0.04f, 1e-4);
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_FLOAT_EQ(controller->brake, 1);
    EXPECT_FLOAT_EQ(controller->throttleInput, -1);
    for (auto* wheel : wheels) EXPECT_FLOAT_EQ(wheel->brake, 1);
    // Released with the wheels slipping, the brake lets go in a tenth of a second.
    letGo(Key::DownArrow);
    drivetrain->slipRatio = 0.5f;
    frame();
    EXPECT_NEAR(controller->brake, 1 - 0.02f / 0.1f, 1e-4);
}

TEST_F(CarControls, HandbrakeFollowsTheSpaceBarAtOnePerSecond) {
    hold(Key::Space);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(controller->handbrake, 0.6f, 1e-4);
    for (auto* wheel : wheels) EXPECT_NEAR(wheel->handbrake, 0.6f, 1e-4);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FLOAT_EQ(controller->handbrake, 1);
    letGo(Key::Space);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_NEAR(controller->handbrake, 0.8f, 1e-4);
}

TEST_F(CarControls, AShiftCutsTheThrottleWhichComesBackOverShiftSpeed) {
    hold(Key::UpArrow);
    frame();
    for (int i = 0; i < 60; ++i) frame();
    ASSERT_FLOAT_EQ(drivetrain->throttle, 1);
    drivetrain->gear = 2;
    w->input().tap(Key::A);
    frame();
    EXPECT_EQ(drivetrain->gear, 3);
    EXPECT_NEAR(controller->lastShiftTime, w->time.time, 1e-4);
    frame();
    EXPECT_NEAR(drivetrain->throttle, 0.02f / 0.8f, 1e-3) << "cut at the shift";
    for (int i = 0; i < 19; ++i) frame();
    EXPECT_NEAR(drivetrain->throttle, 0.5f, 1e-3) << "half back after 0.4 s";
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(drivetrain->throttle, 1);
    w->input().tap(Key::Z);
    frame();
    EXPECT_EQ(drivetrain->gear, 2);
    // Shifting stops at the ends of the gearbox.
    drivetrain->gear = 0;
    drivetrain->ShiftDown();
    EXPECT_EQ(drivetrain->gear, 0);
    drivetrain->gear = int(drivetrain->gearRatios.size()) - 1;
    drivetrain->ShiftUp();
    EXPECT_EQ(drivetrain->gear, int(drivetrain->gearRatios.size()) - 1);
}

TEST_F(CarControls, InReverseWithAnAutomaticGearboxTheArrowsSwap) {
    drivetrain->gear = vehicles::Drivetrain::kReverse;
    hold(Key::DownArrow);
    frame();
    frame();
    EXPECT_GT(controller->throttle, 0) << "down accelerates";
    EXPECT_FLOAT_EQ(controller->brake, 0);
    letGo(Key::DownArrow);
    hold(Key::UpArrow);
    frame();
    frame();
    EXPECT_FLOAT_EQ(controller->throttle, 0) << "up brakes";
    EXPECT_GT(controller->brake, 0);
    // A manual gearbox keeps the keys as they are.
    drivetrain->automatic = false;
    frame();
    EXPECT_GT(controller->throttle, 0);
}

TEST_F(CarControls, OverlayShowsTheSpeedAndSwitchesTractionControl) {
    frame({0, 0, 10});
    const auto& commands = w->rendering().gui().commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, pf::GuiCommandKind::Label);
    EXPECT_EQ(commands[0].rect, pf::Rect(0, 60, 100, 200));
    EXPECT_EQ(commands[0].text.substr(0, 6), "km/h: ");
    EXPECT_NEAR(std::stof(commands[0].text.substr(6)), 36, 1e-3);
    EXPECT_EQ(commands[1].kind, pf::GuiCommandKind::Toggle);
    EXPECT_EQ(commands[1].rect, pf::Rect(0, 80, 300, 20));
    EXPECT_EQ(commands[1].text, "Traction Control (bypassed by shift key)");
    EXPECT_TRUE(commands[1].value);
    // A click on the toggle (pointer pixels, bottom-left) switches it off.
    pf::gui::click(w.world(), {10, float(w->rendering().screenHeight()) - 90});
    frame();
    EXPECT_FALSE(controller->tractionControl);
}

TEST_F(CarControls, SoundsFollowEngineSpeedThrottleAndSlip) {
    auto* sound = car->addComponent<vehicles::SoundController>();
    sound->engine = std::make_shared<pf::AudioClip>();
    sound->skid = std::make_shared<pf::AudioClip>();
    frame();
    ASSERT_TRUE(sound->engineSource && sound->skidSource);
    for (auto* s : {sound->engineSource.get(), sound->skidSource.get()}) {
        EXPECT_EQ(s->gameObject().name, "audio");
        EXPECT_EQ(s->transform().parent(), &car->transform());
        EXPECT_TRUE(s->loop);
        EXPECT_TRUE(s->isPlaying());
    }
    struct Case {
        float rpm, throttle, slip;
        float pitch, volume, skid;
    };
    for (const Case& c : {Case{900, 0, 0, 900 * 1.3f / 6800 + 0.5f, 0.4f, 0}, Case{6800, 1, 5, 1.8f, 1, 0.5f},
                          Case{3400, 0.5f, 2.5f, 1.15f, 0.7f, 0}, Case{3400, 0.5f, 7.5f, 1.15f, 0.7f, 1}, Case{3400, 0.5f, 20, 1.15f, 0.7f, 1}}) {
        SCOPED_TRACE("slip " + std::to_string(c.slip));
        drivetrain->rpm = c.rpm;
        drivetrain->maxRPM = 6800;
        for (auto* wheel : wheels) wheel->slipVelo = c.slip;
        controller->throttle = 0;
        frame();
        drivetrain->throttle = c.throttle;  // after the controller's hand-over, as the drivetrain sees it
        sound->update();
        EXPECT_NEAR(sound->engineSource->pitch, c.pitch, 1e-4);
        EXPECT_NEAR(sound->engineSource->volume, c.volume, 1e-4);
        EXPECT_NEAR(sound->skidSource->volume, c.skid, 1e-4);
    }
    EXPECT_FLOAT_EQ(controller->slipVelo(), 20);
}

}  // namespace
