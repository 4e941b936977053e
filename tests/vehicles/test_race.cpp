// Keeping a race: laps round the road's nodes, best lap, top speed and skid time; the road driver
// that presses a vehicle's keys; the chase camera.
#include "platform/Input.h"
#include "vehicle_support.h"
#include "vehicles/VehicleCamera.h"
#include "vehicles/KartScript.h"
#include "vehicles/LapCounter.h"
#include "vehicles/RoadDriver.h"

namespace {

using pf::Vec3;
using vehicletest::VehicleTest;

// A square loop of sixteen nodes, 40 m a side.
constexpr size_t kNodes = 16;
std::vector<Vec3> squareLoop() {
    std::vector<Vec3> p;
    for (int i = 0; i < 4; ++i) p.push_back({0, 0, 10.f * float(i)});
    for (int i = 0; i < 4; ++i) p.push_back({10.f * float(i), 0, 40});
    for (int i = 0; i < 4; ++i) p.push_back({40, 0, 40 - 10.f * float(i)});
    for (int i = 0; i < 4; ++i) p.push_back({40 - 10.f * float(i), 0, 0});
    return p;
}

class Race : public VehicleTest {
protected:
    void SetUp() override {
        r = road(squareLoop(), true);
        pf::Rigidbody* b = body("Runner", {0, 0, 0}, false);
        b->isKinematic = true;
        laps = b->gameObject().addComponent<vehicles::LapCounter>();
        runner = &b->gameObject();
    }
    // Puts the runner on node i (of the loop) and lets `frames` frames pass.
    void at(size_t i, int frames = 1) {
        runner->transform().setPosition(squareLoop()[i % kNodes]);
        w.frames(frames);
    }
    pf::SplineMesh* r = nullptr;
    pf::GameObject* runner = nullptr;
    vehicles::LapCounter* laps = nullptr;
};

TEST_F(Race, LapsCountWhenTheStartNodeComesRoundAgainInOrder) {
    at(0);
    EXPECT_EQ(laps->road.get(), r);
    EXPECT_EQ(laps->nextNode, 1);
    // Three laps of 5, 2 and 6 frames at each node. A lap runs from the frame the start node
    // is reached to the frame it is reached again: the first lap started after one frame there.
    for (size_t i = 1; i <= kNodes; ++i) at(i, 5);
    EXPECT_EQ(laps->laps, 1);
    EXPECT_NEAR(laps->lastLapTime, (1 + 15 * 5) * 0.02f, 1e-4);
    for (size_t i = 1; i <= kNodes; ++i) at(i, 2);
    for (size_t i = 1; i <= kNodes; ++i) at(i, 6);
    EXPECT_EQ(laps->laps, 3);
    EXPECT_NEAR(laps->bestLapTime, (4 + 15 * 2 + 1) * 0.02f, 1e-4);
    EXPECT_NEAR(laps->lastLapTime, (1 + 15 * 6 + 1) * 0.02f, 1e-4);
}

TEST_F(Race, BackwardsShortcutsAndAStartBehindTheLineDoNotCount) {
    at(15);  // on the grid behind the start node: its first pass starts the clock
    at(0);
    EXPECT_EQ(laps->laps, 0);
    // Backwards round the loop.
    for (size_t i = 15; i >= 1; --i) at(i);
    at(0);
    EXPECT_EQ(laps->laps, 0);
    // Across the middle: from node 1 straight to node 10 skips too much to count.
    at(1);
    at(10);
    for (size_t i = 11; i <= kNodes; ++i) at(i);
    EXPECT_EQ(laps->laps, 0);
    // A clean lap from here counts once the start comes round.
    for (size_t i = 1; i <= kNodes; ++i) at(i);
    EXPECT_EQ(laps->laps, 1);
    // Nodes a few at a time still count (a fast car between two looks).
    for (size_t i : {3, 6, 9, 12, 15, 16}) at(i);
    EXPECT_EQ(laps->laps, 2);
}

TEST_F(Race, KeepsTheTopSpeedAndTheTimeSpentSliding) {
    pf::Rigidbody* b = body("Slider", {5, 0, 5}, false);
    b->constraints = pf::constraints::FreezeRotation;
    auto* counter = b->gameObject().addComponent<vehicles::LapCounter>();
    b->setVelocity({0, 0, 6});  // along its nose
    w.frames(10);
    EXPECT_NEAR(counter->topSpeed, 6, 1e-3);
    EXPECT_FLOAT_EQ(counter->skidTime, 0);
    b->setVelocity({3, 0, 2});  // sideways at 3 m/s
    w.frames(10);
    EXPECT_NEAR(counter->skidTime, 10 * 0.02f, 1e-4);
    EXPECT_NEAR(counter->topSpeed, 6, 1e-3);
}

TEST_F(Race, WithoutARoadItLogsOnce) {
    w->destroy(&r->gameObject());
    w.frame();
    pf::Rigidbody* b = body("Lost", {0, 0, 0}, false);
    b->gameObject().addComponent<vehicles::LapCounter>();
    w.frames(3);
    EXPECT_EQ(logged("LapCounter on \"/Lost\": road is not set"), 1u);
}

// ---- the road driver --------------------------------------------------------------------------

class Driver : public VehicleTest {
protected:
    void SetUp() override {
        ground(200);
        std::vector<Vec3> loop;
        for (int i = 0; i < 24; ++i) {
            const float a = 2 * pf::kPi * float(i) / 24;
            loop.push_back({40 * std::sin(a), 0.02f, 30 * std::cos(a) - 30});
        }
        road(loop, true, 6);
    }
};

TEST_F(Driver, OnlyDrivesOnceItsKeyIsPressedAndGetsAKartRoundTheLoop) {
    pf::Rigidbody* b = body("Kart", {0, 0.1f, 0});
    b->transform().setRotation(pf::euler(0, 90, 0));  // along the loop
    auto* kart = b->gameObject().addComponent<vehicles::KartScript>();
    auto* driver = b->gameObject().addComponent<vehicles::RoadDriver>();
    driver->throttleKey = "w", driver->brakeKey = "s", driver->leftKey = "a", driver->rightKey = "d";
    driver->lookAhead = 9;
    driver->cruiseSpeed = 9;
    driver->cornerSpeed = 7;
    auto* laps = b->gameObject().addComponent<vehicles::LapCounter>();
    w.frames(20);
    EXPECT_FALSE(driver->driving);
    EXPECT_FALSE(w->input().getKey(pf::Key::W));
    w->input().tap(pf::Key::F9);
    w.frames(2);
    EXPECT_TRUE(driver->driving);
    w.frames(2);
    EXPECT_TRUE(w->input().getKey(pf::Key::W)) << "it presses the throttle";
    EXPECT_GT(kart->_accelerateAxis, 0);
    // Round the loop (about 220 m) and back past the start.
    w.frames(2500);
    EXPECT_GE(laps->laps, 1);
    EXPECT_EQ(kart->respawns(), 0) << "it stayed on the road";
    // Off again, it lets every key go.
    w->input().tap(pf::Key::F9);
    w.frames(3);
    EXPECT_FALSE(driver->driving);
    for (pf::Key k : {pf::Key::W, pf::Key::S, pf::Key::A, pf::Key::D}) EXPECT_FALSE(w->input().getKey(k));
}

TEST_F(Driver, AimsAlongTheRoadAndSlowsForBends) {
    pf::Rigidbody* b = body("Car", {0, 0.1f, 0});
    auto* driver = b->gameObject().addComponent<vehicles::RoadDriver>();
    w.frame();
    driver->road = pf::Ref<pf::SplineMesh>(vehicles::findRoad(*driver));
    // Facing +z at the top of a loop that runs towards +x: the aim is to the right.
    const vehicles::RoadDriver::Aim ahead = driver->aim();
    EXPECT_GT(ahead.headingError, 30);
    EXPECT_FLOAT_EQ(ahead.steering, 1);
    b->transform().setRotation(pf::euler(0, 90, 0));
    const vehicles::RoadDriver::Aim along = driver->aim();
    EXPECT_NEAR(along.headingError, 0, 25);
    EXPECT_LT(along.speed, driver->cruiseSpeed) << "the loop bends all the way round";
    EXPECT_GT(along.speed, driver->cornerSpeed);
}

// ---- the chase camera -----------------------------------------------------------------------

TEST(VehicleCameraTest, SettlesBehindAndAboveItsTargetLookingAtIt) {
    wpt::TestWorld w;
    pf::GameObject* target = w.object("Target");
    target->transform().setPosition({10, 0, 5});
    target->transform().setRotation(pf::euler(0, 90, 0));  // nose along +x
    auto* cam = w.object("Camera")->addComponent<vehicles::VehicleCamera>();
    cam->target = target;
    w.frame();
    EXPECT_TRUE(pf::approx(cam->transform().position(), {10 - 8, 3, 5}, 1e-3f)) << "placed at once at start";
    target->transform().setPosition({30, 0, 5});
    w.frame(0.02, 0);
    const float x = cam->transform().position().x;
    EXPECT_GT(x, 2);
    EXPECT_LT(x, 22) << "eases after it";
    w.frames(200, 0.02, 0);
    EXPECT_TRUE(pf::approx(cam->transform().position(), {22, 3, 5}, 1e-2f));
    const Vec3 look = pf::normalize(Vec3(30, 1, 5) - cam->transform().position());
    EXPECT_LT(pf::angle(cam->transform().forward(), look), 0.1f);
}

}  // namespace
