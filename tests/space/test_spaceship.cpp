// The flight model: the speed cap, coasting, braking, dampening, torque build-up and fade,
// navigation outages (and the durations refused), collisions, tuning presets, and the state
// stream written and read, with every kind of unsound update refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SpaceFixture.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "space/ChaseCamera.h"
#include "space/ChaseCameraShared.h"
#include "space/Player.h"
#include "space/ShipCollisionReaction.h"
#include "space/ShipDebug.h"

namespace {

using spacetest::makeShip;
using spacetest::Ship;

// NaN compares false with everything, so a limit written as a plain "less than" or "greater than"
// test lets it through. The cases built on it show that refusals do not rest on such comparisons
// alone.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Hears the ship's collisions on a part of the ship.
class CollisionListener : public pf::Component {
public:
    // Counts messages rather than noting that one came, so a collision delivered twice would show
    // as 2.
    int heard = 0;
    void OnSpaceshipCollision(std::shared_ptr<const pf::Collision>) { ++heard; }
    // The message is bound by name: the string has to match the name the ship sends, or the
    // handler stays silent and the count remains 0.
    static void describe(pf::ClassBuilder<CollisionListener>& c) {
        c.message("OnSpaceshipCollision", &CollisionListener::OnSpaceshipCollision);
    }
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// world and no ship, clock or input carries over.
class SpaceshipTest : public ::testing::Test {
protected:
    // Runs again before each test, so when the whole binary runs the same name is registered
    // repeatedly and registerClass has to accept that.
    void SetUp() override { pf::registerClass<CollisionListener>("CollisionListener"); }
    wpt::TestWorld w;
};

TEST_F(SpaceshipTest, AShipOverItsSpeedCapIsSlowedToTheCapAtTheNextStep) {
    auto s = makeShip(w);
    w.frame();
    // The body works in metres per second, the cap in km/h: 200 km/h is about 55.6 m/s, and the
    // cap of 150 is about 41.7 m/s. The speed is set after the first frame, so the next one has to
    // do the slowing.
    s.body->setVelocity({0, 0, 200 / 3.6f});
    w.frame();
    EXPECT_NEAR(pf::magnitude(s.body->velocity()) * 3.6f, 150, 0.01f);
    // The reported speed is already in km/h and is compared exactly, while the body's own gets a
    // tolerance for the conversion.
    EXPECT_EQ(s.ship->currentSpeed(), 150);
}

TEST_F(SpaceshipTest, WithoutInputTheShipCoasts) {
    auto s = makeShip(w);
    w.frame();
    // The sideways part is deliberate: dampening acts while the ship thrusts, and it would eat the
    // 3 m/s here if it also ran without input.
    s.body->setVelocity({3, 0, 10});
    w.frames(20);
    EXPECT_TRUE(pf::approx(s.body->velocity(), {3, 0, 10}, 1e-4f));
    EXPECT_EQ(s.ship->appliedThrust(), 0);
}

TEST_F(SpaceshipTest, FullReverseBrakesAgainstTheVelocityInTheShipsOwnAxes) {
    auto s = makeShip(w);
    // With the nose along +X the velocity set below is 10 forward and 2 sideways in the ship's
    // axes. Mixing up world and ship axes would brake the two parts differently.
    s.object->transform().setRotation(pf::euler(0, 90, 0));  // nose along +X
    w.frame();
    s.ship->setMoveInput({0, 0, -1});
    w.frame();  // the smoothed input catches up after the frame's step
    // Set only now, so that exactly one step brakes this velocity, and does so with the smoothed
    // input already at full reverse.
    s.body->setVelocity({10, 0, 2});
    w.frame();
    // Per step dv = -0.15 v dt 1000 dt (the force over the mass, for one step).
    const float keep = 1 - 0.15f * 0.02f * 1000 * 0.02f;
    // The factor is 1 - 0.15 * 0.02 * 1000 * 0.02 = 0.94, so (10, 0, 2) becomes (9.4, 0, 1.88).
    // Both parts shrink alike, which means the direction of flight is kept.
    EXPECT_TRUE(pf::approx(s.body->velocity(), pf::Vec3(10, 0, 2) * keep, 1e-3f)) << s.body->velocity().x;
}

TEST_F(SpaceshipTest, ThrustingCancelsDriftAcrossTheThrustDirection) {
    auto s = makeShip(w);
    w.frame();
    s.body->setVelocity({8, 0, 20});
    s.ship->setMoveInput({0, 0, 1});
    // A hundred frames of 0.02 s are two seconds: long enough for 8 m/s of drift to fall below 1
    // and for the smoothed thrust to come within a hundredth of full.
    w.frames(100);
    const pf::Vec3 v = s.body->velocity();
    EXPECT_LT(std::fabs(v.x), 1.f) << "sideways drift is damped";
    EXPECT_GT(v.z, 20) << "forward thrust speeds the ship up";
    EXPECT_GT(s.ship->appliedThrust(), 0.99f);
}

TEST_F(SpaceshipTest, ATurnHeldForOneStepLeavesTorqueThatFadesByAFifthOfTheStepEachStep) {
    auto s = makeShip(w);
    w.frame();
    s.ship->setTurningInput({0, 1, 0});
    w.frame();
    s.ship->setTurningInput({0, 0, 0});
    float torque = s.ship->mTorque.y;
    // One step of full turn builds 0.02 * 250 = 5, and the fade by 0.9 is already applied in that
    // same step, leaving 4.5.
    EXPECT_NEAR(torque, 0.02f * 250 * 0.9f, 1e-4f);
    for (int i = 0; i < 5; ++i) {
        w.frame();
        EXPECT_NEAR(s.ship->mTorque.y, torque * 0.9f, 1e-4f);
        // Each step is compared with the one before, not with the first value, so rounding does
        // not pile up: 4.5, 4.05, 3.645 and so on.
        torque = s.ship->mTorque.y;
    }
    EXPECT_GT(s.body->angularVelocity().y, 0) << "positive yaw turns right";
}

TEST_F(SpaceshipTest, PitchInputNosesTheShipUp) {
    auto s = makeShip(w);
    w.frame();
    s.ship->setTurningInput({1, 0, 0});
    w.frames(20);
    // A level ship has a forward y of 0. Positive rotation about X would lower the nose, so this
    // pins the sign: positive pitch input has to raise it.
    EXPECT_GT(s.object->transform().forward().y, 0.05f);
}

TEST_F(SpaceshipTest, NavigationOutagesAddUpToAtMostFourSecondsAhead) {
    auto s = makeShip(w);
    w.frame();
    const double start = w->time.time;
    // Two hits of 3 s would add up to 6 but are held to 4. If the second merely replaced the
    // first, navigation would be back at 3 s; without the limit it would still be 0 at 4 s.
    s.ship->DamageNavigation(3);
    s.ship->DamageNavigation(3);
    // Only moves the clock forward, so the times asked for must ascend. The 1e-9 keeps rounding in
    // the summed time from costing one frame too many.
    auto navAt = [&](double t) {
        while (w->time.time + 1e-9 < start + t) w.frame();
        return s.ship->navigation();
    };
    EXPECT_FLOAT_EQ(navAt(0.5), 0);
    EXPECT_FLOAT_EQ(navAt(2.9), 0);
    // Navigation returns evenly over the last second of the outage: with full control due at 4 s,
    // 3.5 s gives 1 - 0.5 = 0.5. The tolerance covers a frame's 0.02 s of lateness.
    EXPECT_NEAR(navAt(3.5), 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(navAt(4.0), 1);
}

TEST_F(SpaceshipTest, NavigationDamageThatIsNotANumberNegativeOrEndlessNeverReachesTheForces) {
    struct Case {
        const char* name;
        float seconds;
        float outage;  // seconds of disturbance expected from now
    };
    for (const Case& c : {
             Case{"not a number", kNan, 0},
             Case{"negative", -10, 0},
             Case{"huge", 1e30f, 4},
             Case{"endless", kInf, 4},
         }) {
        // A world per case, so an outage or a broken velocity from one case cannot colour the
        // next.
        wpt::TestWorld fresh;
        auto s = makeShip(fresh);
        fresh.frame();
        // Thrust and turn are both held so that there are forces for navigation to act on; an idle
        // ship would stay finite even with a bad navigation value.
        s.ship->setMoveInput({0, 0, 1});
        s.ship->setTurningInput({0.5f, 0.5f, 0});
        const float now = float(fresh->time.time);
        s.ship->DamageNavigation(c.seconds);
        EXPECT_TRUE(std::isfinite(s.ship->mFullNavTime)) << c.name;
        // The time of full navigation may lie in the past, which counts as no outage.
        // std::max(0.f, NaN) also returns 0, so this check alone would take NaN for "undisturbed";
        // the finite check before it is what catches that.
        EXPECT_NEAR(std::max(0.f, s.ship->mFullNavTime - now), c.outage, 1e-4f) << c.name;
        fresh.frames(10);
        EXPECT_TRUE(std::isfinite(s.ship->navigation())) << c.name;
        EXPECT_TRUE(std::isfinite(pf::magnitude(s.body->velocity()))) << c.name;
        EXPECT_TRUE(std::isfinite(pf::magnitude(s.body->angularVelocity()))) << c.name;
    }
}

TEST_F(SpaceshipTest, CollisionsDamageTheHullDisturbNavigationAndShakeThePlayersCamera) {
    struct Case {
        const char* name;
        float speed;  // m/s into the wall
        bool player;
        bool disturbed;
    };
    for (const Case& c : {
             Case{"a slow bump", 10, false, false},
             Case{"a hard crash", 30, false, true},
             Case{"the player's crash", 30, true, true},
         }) {
        wpt::TestWorld fresh;
        auto* wall = fresh.object("Wall");
        wall->transform().setPosition({0, 0, 6});
        // Centred at z = 6 and 1 thick, the wall shows its face at 5.5. Even the slow case covers
        // 6 m in the 30 frames allowed below, so it gets there.
        wall->addComponent<pf::BoxCollider>()->size = {20, 20, 1};
        // No shield, so that the collision's damage arrives at the hull in full and can be
        // measured as lost health.
        auto s = makeShip(fresh, "Ship", {}, {.shield = false, .mass = 10});
        s.object->addComponent<space::ShipCollisionReaction>();
        if (c.player) s.object->addComponent<space::Player>();
        fresh.frame();
        s.body->setVelocity({0, 0, c.speed});
        // Stops at the first frame that costs health, so the outage and the camera shake are read
        // right after the impact, before either has had time to fade.
        for (int i = 0; i < 30 && s.unit->currentHealth == 100; ++i) fresh.frame();
        const float lost = 100 - s.unit->currentHealth;
        // Damage is about twice the speed in m/s, within a tenth of itself: 10 m/s costs 18 to 22
        // and 30 m/s costs 54 to 66. Each case therefore leaves the ship alive for the checks that
        // follow.
        EXPECT_NEAR(lost, c.speed * 2, c.speed * 0.2f) << c.name;
        // The middle and last cases crash equally hard and differ only in the Player component, so
        // a difference in camera shake between them can come from nothing else.
        EXPECT_EQ(s.ship->mFullNavTime > float(fresh->time.time), c.disturbed) << c.name;
        EXPECT_EQ(space::ChaseCameraShared::of(fresh.world()).rumble > 0, c.player) << c.name;
        EXPECT_EQ(space::ChaseCamera::rumble(fresh.world()) > 0, c.player) << c.name << ": the chase camera shakes";
    }
}

TEST_F(SpaceshipTest, TheShipsCollisionReachesEveryObjectOfTheShip) {
    auto* wall = w.object("Wall");
    wall->transform().setPosition({0, 0, 5});
    wall->addComponent<pf::BoxCollider>()->size = {20, 20, 1};
    auto s = makeShip(w);
    // The listener sits on a child, not on the object that carries the body, so it hears something
    // only if the message travels down the ship's hierarchy.
    auto* wing = w.object("Wing", s.object)->addComponent<CollisionListener>();
    w.frame();
    s.body->setVelocity({0, 0, 20});
    w.frames(20);
    // At 20 m/s the wall is met well within the 20 frames; the frames that remain must not report
    // the same impact again.
    EXPECT_EQ(wing->heard, 1);
}

TEST_F(SpaceshipTest, NumberKeysSwitchTheTuningPreset) {
    auto s = makeShip(w);
    // The component lives on a child object, so the key has to change the ship above it.
    w.object("Debug", s.object)->addComponent<space::ShipDebug>();
    w.frame();
    w->input().tap(pf::Key::Alpha4);
    w.frame();
    // Ships here start with a cap of 150, as the speed cap test relies on, so neither 250 nor the
    // 100 of the second key could be there without a switch.
    EXPECT_EQ(s.ship->maximumSpeed, 250);
    EXPECT_EQ(s.ship->inertiaDampeners, 3);
    w.frame();
    w->input().tap(pf::Key::Alpha1);
    w.frame();
    EXPECT_EQ(s.ship->maximumSpeed, 100);
    EXPECT_EQ(s.ship->maneuveringThrusters, 0);
}

// ---- the state stream ---------------------------------------------------------------------

class StateStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        sender = makeShip(w, "Sender");
        // Placed 50 m aside, so the two ships do not touch and an update that moves the receiver
        // is plain to see.
        receiver = makeShip(w, "Receiver", {50, 0, 0});
        w.frame();
    }
    // What the sender writes now (nothing when it has nothing to say).
    std::vector<pf::Value> write() {
        // Writing is not a pure read: the ship remembers what it last sent, so a second call at
        // the same moment normally yields nothing. The tests depend on this, and an extra call
        // between two checks would swallow the change being tested.
        pf::net::StateStream s;
        sender.ship->onSerializeState(s, {});
        return s.values();
    }
    // Reads values into the receiver with a time stamp; whether the stream was refused.
    bool refused(std::vector<pf::Value> values, double stamp) {
        pf::net::StateStream s(std::move(values));
        pf::MessageSource info;
        info.timestamp = stamp;
        info.remote = true;
        receiver.ship->onSerializeState(s, info);
        return s.failed();
    }
    // An empty stream reads as 0, which is no valid set of flags. The flags must be stored as an
    // int, since std::get throws for another kind.
    static int flagsOf(const std::vector<pf::Value>& v) { return v.empty() ? 0 : std::get<int>(v[0]); }
    wpt::TestWorld w;
    Ship sender, receiver;
};

TEST_F(StateStreamTest, OnlyChangesAreSentWithAFullUpdateEverySecondAndAfterCollisions) {
    EXPECT_TRUE(write().empty()) << "a ship that has not moved has nothing to say";
    // Sixty frames are 1.2 s, which carries the sender past the one-second interval for a full
    // update.
    w.frames(60);
    auto first = write();
    EXPECT_EQ(flagsOf(first), 3);
    EXPECT_EQ(first.size(), 8u) << "flags, move, smoothed move, turn, position, velocity, rotation, spin";
    EXPECT_TRUE(write().empty()) << "steady flight sends nothing";

    sender.ship->setTurningInput({0.3f, 0, 0});
    auto turning = write();
    // Flag 1 announces the movement block and flag 2 the turning block, which holds turn, rotation
    // and spin: 4 values with the flags. Movement alone takes 7. Rotation and spin belong to both
    // but are sent once, so flags 3 means 8 values, not 10.
    EXPECT_EQ(flagsOf(turning), 2);
    EXPECT_EQ(turning.size(), 4u);
    EXPECT_TRUE(write().empty());

    sender.ship->setMoveInput({0, 0, 1});
    auto moving = write();
    EXPECT_EQ(flagsOf(moving), 1);
    EXPECT_EQ(moving.size(), 7u);
    w.frame();
    EXPECT_EQ(flagsOf(write()), 1) << "the movement block repeats until the smoothed input has caught up";
    w.frames(60);
    EXPECT_EQ(flagsOf(write()), 3) << "a full update at least once a second";
    EXPECT_TRUE(write().empty());

    // Set directly after a write that had nothing to say, so neither a change nor the elapsed
    // second can explain the full update.
    sender.ship->mForceSync = true;
    EXPECT_EQ(flagsOf(write()), 3) << "after a collision";
}

TEST_F(StateStreamTest, ASoundUpdateMovesTheCopyAndOlderOnesAreIgnored) {
    sender.object->transform().setPosition({1, 2, 3});
    sender.body->setVelocity({0, 0, 12});
    sender.ship->setMoveInput({0, 0, 1});
    sender.ship->setTurningInput({0, 0.5f, 0});
    auto values = write();
    // Stamped with the current time, the update has no age for the receiver to make up for.
    const double now = w->time.unscaledTime;
    EXPECT_FALSE(refused(values, now));
    w.frame();
    EXPECT_TRUE(pf::approx(receiver.ship->moveInput(), {0, 0, 1}));
    EXPECT_TRUE(pf::approx(receiver.ship->turningInput(), {0, 0.5f, 0}));
    // One frame at 12 m/s adds 0.24 to the sent 3. The receiver began at z = 0, so an ignored
    // update could not pass.
    EXPECT_NEAR(receiver.object->transform().position().z, 3 + 12 * 0.02f, 0.05f);
    EXPECT_NEAR(receiver.body->velocity().z, 12, 0.5f);

    sender.ship->setMoveInput({0, 0, 0});
    auto older = write();
    // Half a second older than the stamp just applied. Late arrival is normal on a network, so it
    // is dropped without marking the stream as failed.
    EXPECT_FALSE(refused(older, now - 0.5)) << "an old update is not hostile";
    EXPECT_TRUE(pf::approx(receiver.ship->moveInput(), {0, 0, 1})) << "but it is not applied";
}

TEST_F(StateStreamTest, UnsoundUpdatesAreRefusedAndChangeNothing) {
    using V = std::vector<pf::Value>;
    const pf::Vec3 z{0, 0, 0};
    // Eight acceptable values with a position away from the receiver's own. With flags 3 nothing
    // but the time stamp can be at fault, and if the update were applied the ship would visibly
    // move.
    auto full = [&](pf::Value flags) { return V{flags, z, z, z, pf::Vec3(5, 5, 5), z, z, z}; };
    struct Case {
        const char* name;
        V values;
        double stampOffset = 0;
    };
    // The expected length follows from the flags: 7 values for 1, 4 for 2 and 8 for 3. From "a
    // value of the wrong kind" downwards each length is right, so the refusal has to come from the
    // content or the stamp and not from the count.
    const Case cases[] = {
        {"flags of zero", V{0, z, z}},
        {"unknown flags", V{4, z, z}},
        {"negative flags", V{-1, z, z}},
        {"flags not a number of their own", V{pf::Value(1.5f), z, z}},
        {"one value short", V{1, z, z, z, z, z}},
        {"one value too many", V{2, z, z, z, z}},
        {"nothing after the flags", V{3}},
        {"a value of the wrong kind", V{2, z, 7, z}},
        {"a position that is not a number", V{3, z, z, z, pf::Vec3(kNan, 0, 0), z, z, z}},
        {"an input outside -1..1", V{2, pf::Vec3(0, 3, 0), z, z}},
        {"an endless velocity", V{3, z, z, z, z, pf::Vec3(0, 0, kInf), z, z}},
        {"a position beyond the world", V{3, z, z, z, pf::Vec3(0, 0, 5e6f), z, z, z}},
        {"a spin beyond any ship", V{2, z, z, pf::Vec3(0, 1e5f, 0)}},
        {"a time stamp from the future", full(3), 60},
        {"a time stamp that is not a number", full(3), kNan},
    };
    for (const Case& c : cases) {
        wpt::TestWorld fresh;
        auto r = makeShip(fresh, "Receiver", {50, 0, 0});
        fresh.frame();
        pf::net::StateStream s(c.values);
        pf::MessageSource info;
        info.timestamp = fresh->time.unscaledTime + c.stampOffset;
        r.ship->onSerializeState(s, info);
        EXPECT_TRUE(s.failed()) << c.name;
        // A frame runs before the checks, so a value that was stored first and would act only in
        // the next step is noticed too.
        fresh.frame();
        EXPECT_NEAR(r.object->transform().position().x, 50, 1e-4f) << c.name;
        EXPECT_TRUE(pf::approx(r.ship->moveInput(), z)) << c.name;
        EXPECT_TRUE(pf::approx(r.ship->turningInput(), z)) << c.name;
        // The stamp must not be kept either. Had the one 60 s ahead been remembered, sound updates
        // would look older than it and be ignored for the next minute.
        EXPECT_EQ(r.ship->mLastPacketTime, 0) << c.name;
    }
}

}  // namespace
