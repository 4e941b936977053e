// The car on its drivetrain and wheels over real physics: it settles on its suspension, launches
// and shifts up, steers, brakes to a stop and reverses, slides under the handbrake, and traction
// control holds back wheelspin.
#include "platform/Input.h"
#include "vehicle_support.h"
#include "vehicles/CarController.h"
#include "vehicles/Drivetrain.h"
#include "vehicles/SoundController.h"
#include "vehicles/Wheel.h"

namespace {

using pf::Key;
using pf::Vec3;
using vehicletest::VehicleTest;

class CarDrive : public VehicleTest {
protected:
    void SetUp() override {
        ground(500);
        car = makeCar({0, 0.3f, 0});
        w.frames(50);  // settle on the springs
    }
    pf::GameObject* makeCar(Vec3 at) {
        pf::GameObject* c = vehicle("Car", at);
        EXPECT_NE(c, nullptr);
        return c;
    }
    static vehicles::CarController& controllerOf(pf::GameObject* c) { return *c->getComponent<vehicles::CarController>(); }
    static vehicles::Drivetrain& drivetrainOf(pf::GameObject* c) { return *c->getComponent<vehicles::Drivetrain>(); }
    static pf::Rigidbody& bodyOf(pf::GameObject* c) { return *c->getComponent<pf::Rigidbody>(); }
    static float forwardSpeed(pf::GameObject* c) { return pf::dot(bodyOf(c).velocity(), c->transform().forward()); }
    std::vector<vehicles::Wheel*> wheels() { return car->getComponentsInChildren<vehicles::Wheel>(); }
    // Runs frames, keeping the largest value of f seen.
    template <class F>
    float runKeepingMax(int frames, F f) {
        float most = -INFINITY;
        for (int i = 0; i < frames; ++i) {
            w.frame();
            most = std::max(most, f());
        }
        return most;
    }
    pf::GameObject* car = nullptr;
};

TEST_F(CarDrive, SettlesOnItsSuspensionWithTheCentreOfMassAndInertiaItWasGiven) {
    pf::Rigidbody& body = bodyOf(car);
    EXPECT_TRUE(pf::approx(body.centerOfMass(), car->transform().find("CenterOfMass")->localPosition()));
    const Vec3 at = car->transform().position();
    float load = 0;
    for (int i = 0; i < 50; ++i) {
        w.frame();
        for (vehicles::Wheel* wh : wheels()) {
            EXPECT_TRUE(wh->grounded);
            EXPECT_LT(wh->lastContact.suspensionLength, wh->suspensionRestLength) << "springs carry the weight";
            EXPECT_GT(wh->lastContact.suspensionLength, wh->suspensionRestLength - wh->suspensionTravel);
            load += wh->lastContact.load;
        }
    }
    EXPECT_NEAR(load / 50, 1200 * 9.81f, 1200 * 9.81f * 0.1f) << "the four tyres carry the car";
    EXPECT_LT(pf::distance(car->transform().position(), at), 0.03f) << "at rest";
    EXPECT_NEAR(at.y, 0, 0.1f) << "on its wheels, not on its belly";
    // Its inertia is what its colliders give about that centre of mass, times the factor.
    const Vec3 given = body.inertiaTensor();
    body.resetInertiaTensor();
    EXPECT_TRUE(pf::approx(given, body.inertiaTensor() * 1.5f, 0.5f));
}

TEST_F(CarDrive, LaunchesShiftsUpAndStaysUnderTheLimiter) {
    vehicles::Drivetrain& d = drivetrainOf(car);
    EXPECT_EQ(d.gear, vehicles::Drivetrain::kNeutral);
    w->input().press(Key::UpArrow);
    const float highestRPM = runKeepingMax(300, [&] { return d.rpm; });
    EXPECT_GT(forwardSpeed(car), 20) << "over 70 km/h in six seconds";
    EXPECT_GE(d.gear, 4) << "shifted up by itself";
    EXPECT_LE(highestRPM, d.maxRPM * 1.02f);
    EXPECT_GT(pf::dot(car->transform().up(), pf::vec::up), 0.98f) << "upright";
    EXPECT_LT(std::fabs(car->transform().position().x), 0.5f) << "straight on";
    // The drawn wheels roll with the car.
    vehicles::Wheel* front = wheels()[0];
    ASSERT_TRUE(front->model);
    EXPECT_NEAR(front->angularVelocity, forwardSpeed(car) / front->radius, 2);
}

TEST_F(CarDrive, SteersTowardsTheArrowAndTheDrawnWheelsTurn) {
    w->input().press(Key::UpArrow);
    w.frames(100);
    w->input().release(Key::UpArrow);
    w->input().press(Key::RightArrow);
    w.frames(60);
    const float yaw = pf::wrapAngle180(pf::eulerAngles(car->transform().rotation()).y);
    EXPECT_GT(yaw, 10) << "turned right";
    vehicles::Wheel* front = wheels()[0];
    EXPECT_GT(front->steerAngle(), 5);
    // The drawn wheel's axle turns by the steering angle (it also rolls, about that axle).
    const Vec3 axle = pf::rotate(front->model->transform().localRotation(), pf::vec::right);
    EXPECT_NEAR(std::atan2(-axle.z, axle.x) * pf::kRad2Deg, front->steerAngle(), 0.5f);
    EXPECT_FLOAT_EQ(wheels()[2]->steerAngle(), 0) << "the rear does not steer";
}

TEST_F(CarDrive, BrakesToAStopThenABrakeRequestReverses) {
    vehicles::Drivetrain& d = drivetrainOf(car);
    w->input().press(Key::UpArrow);
    w.frames(150);
    ASSERT_GT(forwardSpeed(car), 12);
    w->input().release(Key::UpArrow);
    w->input().press(Key::DownArrow);
    int frames = 0;
    while (forwardSpeed(car) > 0.3f && frames < 500) w.frame(), ++frames;
    EXPECT_LT(frames, 250) << "stops within five seconds";
    w.frames(150);
    EXPECT_EQ(d.gear, vehicles::Drivetrain::kReverse);
    EXPECT_LT(forwardSpeed(car), -2) << "holding the down arrow backs up";
    // The up arrow now brakes, and once stopped a brake request goes forward again.
    w->input().release(Key::DownArrow);
    w->input().press(Key::UpArrow);
    frames = 0;
    while (d.gear == vehicles::Drivetrain::kReverse && frames < 500) w.frame(), ++frames;
    EXPECT_LT(frames, 400);
    EXPECT_EQ(d.gear, vehicles::Drivetrain::kFirst);
}

TEST_F(CarDrive, TheHandbrakeSlidesTheRearAndTheSkidSoundComesIn) {
    auto* sound = car->getComponent<vehicles::SoundController>();
    ASSERT_NE(sound, nullptr);
    w->input().press(Key::UpArrow);
    w.frames(150);
    w->input().release(Key::UpArrow);
    w->input().press(Key::Space);
    w->input().press(Key::LeftArrow);
    float loudest = 0;
    const float slid = runKeepingMax(80, [&] {
        if (sound->skidSource) loudest = std::max(loudest, sound->skidSource->volume);
        return controllerOf(car).slipVelo();
    });
    EXPECT_GT(slid, 2.5f) << "the tyres slide";
    EXPECT_GT(wheels()[2]->slipVelo, wheels()[0]->slipVelo) << "the rear more than the front";
    EXPECT_GT(loudest, 0);
}

TEST_F(CarDrive, TractionControlHoldsBackWheelspinOnSlipperyTyres) {
    // Two cars side by side on slippery tyres, one with traction control off; the same keys drive both.
    pf::GameObject* wild = makeCar({30, 0.3f, 0});
    controllerOf(wild).tractionControl = false;
    for (pf::GameObject* c : {car, wild})
        for (vehicles::Wheel* wh : c->getComponentsInChildren<vehicles::Wheel>()) wh->grip = 0.25f;
    w.frames(20);
    w->input().press(Key::UpArrow);
    float tamedSlip = 0, wildSlip = 0;
    for (int i = 0; i < 150; ++i) {
        w.frame();
        tamedSlip += drivetrainOf(car).slipRatio;
        wildSlip += drivetrainOf(wild).slipRatio;
    }
    EXPECT_GT(wildSlip / 150, 0.1f) << "the driven wheels spin";
    EXPECT_LT(tamedSlip, wildSlip * 0.7f);
}

// The car's suspension is a physics action owned by the drivetrain: switching the drivetrain off
// pauses it (the car sinks onto its belly) and on again resumes it; removing the drivetrain,
// the chassis body or the whole car takes it out of the steps, which go on safely.
TEST_F(CarDrive, TheSuspensionRunsOnlyWhileTheDrivetrainAndChassisAreThere) {
    vehicles::Drivetrain& dt = drivetrainOf(car);
    ASSERT_TRUE(dt.running());
    const float rideHeight = car->transform().position().y;
    dt.setEnabled(false);
    w.frames(50);
    const float sunk = car->transform().position().y;
    EXPECT_LT(sunk, rideHeight - 0.05f) << "no springs while the drivetrain is off";
    EXPECT_TRUE(dt.running()) << "paused, not dropped";
    dt.setEnabled(true);
    w.frames(50);
    EXPECT_NEAR(car->transform().position().y, rideHeight, 0.03f) << "back up on its springs";

    enum class Gone { Drivetrain, Chassis, Car };
    for (Gone gone : {Gone::Drivetrain, Gone::Chassis, Gone::Car}) {
        SCOPED_TRACE(int(gone));
        pf::GameObject* c = makeCar({10, 0.3f, 0});
        w.frames(50);
        ASSERT_TRUE(drivetrainOf(c).running());
        pf::log::clear();
        if (gone == Gone::Drivetrain) w->destroy(&drivetrainOf(c));
        if (gone == Gone::Chassis) w->destroy(&bodyOf(c));
        if (gone == Gone::Car) w->destroy(c);
        w.frames(20);
        if (gone == Gone::Chassis) {
            EXPECT_FALSE(drivetrainOf(c).running());
            for (auto* wh : c->getComponentsInChildren<vehicles::Wheel>()) EXPECT_FALSE(wh->grounded);
            EXPECT_EQ(logged("Drivetrain on \"/Car(Clone)\": rigidbody is not set"), 1u);
        }
        if (gone != Gone::Car) w->destroy(c);
        w.frames(2);
    }
    EXPECT_NEAR(car->transform().position().y, rideHeight, 0.03f) << "the first car drove on throughout";
}

TEST_F(CarDrive, WithoutWheelsTheDrivetrainLogsOnce) {
    pf::GameObject* bare = w.object("Bare");
    bare->addComponent<pf::Rigidbody>();
    bare->addComponent<pf::BoxCollider>();
    bare->addComponent<vehicles::Drivetrain>();
    w.frames(5);
    EXPECT_EQ(logged("Drivetrain on \"/Bare\": wheels is not set"), 1u);
}

}  // namespace
