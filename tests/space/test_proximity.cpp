// Proximity volumes: bodies rather than colliders, listeners, gravity wells, heal zones and
// the near-miss event.
#include <gtest/gtest.h>

#include "SpaceFixture.h"
#include "platform/ClassInfo.h"
#include "space/ApplyGravityWhileInside.h"
#include "space/HealWhileInside.h"
#include "space/ProximityManager.h"
#include "space/ProximityNearMiss.h"
#include "space/core/EventListener.h"

namespace {

using space::ProximityManager;

// Counts what a volume tells its listeners.
class VolumeProbe : public pf::Component {
public:
    int enters = 0, exits = 0, updates = 0;
    // Overwritten by each tick, so it shows only the latest size; a test that wants the peak has
    // to sample it after every frame.
    size_t lastInside = 0;
    bool entered(pf::Rigidbody*) {
        ++enters;
        return true;
    }
    // Like entered() and tick(), answers true to stay registered; a listener that answers false is
    // dropped after that call.
    bool left(pf::Rigidbody*) {
        ++exits;
        return true;
    }
    bool tick(const std::vector<ProximityManager::Entry>& inside) {
        ++updates;
        lastInside = inside.size();
        return true;
    }
    // Shares the enters counter with entered(), but its false answer takes it off the list, so a
    // second body coming in must leave the count at 1.
    bool once(pf::Rigidbody*) {
        ++enters;
        return false;
    }
};

class NearMissCounter : public space::EventListener {
public:
    int heard = 0;
    void Trigger() override { ++heard; }
};

class ProximityTest : public ::testing::Test {
protected:
    // Both classes are registered by name before a test adds them as components; NearMissCounter
    // also passes the name of its C++ base.
    void SetUp() override {
        pf::registerClass<VolumeProbe>("VolumeProbe");
        pf::registerClass<NearMissCounter>("NearMissCounter", "EventListener");
    }
    // A trigger box of the given size at the origin.
    pf::GameObject* volume(pf::Vec3 size = {10, 10, 10}) {
        auto* v = w.object("Volume");
        auto* box = v->addComponent<pf::BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return v;
    }
    // A ship of three colliders flying along +Z from far behind the origin.
    spacetest::Ship threeColliderShip(float speed, pf::Vec3 from = {0, 0, -20}) {
        auto s = spacetest::makeShip(w, "Ship", from, {.shield = false});
        // The two wings sit on child objects without a Rigidbody of their own, so their colliders
        // belong to the ship's body. That is what lets a test tell counting bodies from counting
        // colliders.
        for (float x : {-1.5f, 1.5f}) {
            auto* wing = w.object("Wing", s.object);
            wing->transform().setLocalPosition({x, 0, 0});
            wing->addComponent<pf::BoxCollider>()->size = {1, 0.2f, 2};
        }
        s.body->setVelocity({0, 0, speed});
        return s;
    }
    wpt::TestWorld w;
};

// The box spans z -5 to 5 and the ship starts at -20. At 20 units a second, 150 frames of 1/50 s
// carry it about 60 units, right through and out the far side.
TEST_F(ProximityTest, AShipOfThreeCollidersEntersAndLeavesOnce) {
    auto* probe = volume()->addComponent<VolumeProbe>();
    ProximityManager::AddOnEnter(probe, &VolumeProbe::entered);
    ProximityManager::AddOnExit(probe, &VolumeProbe::left);
    ProximityManager::AddOnUpdate(probe, &VolumeProbe::tick);
    ProximityManager::AddOnEnter(probe, &VolumeProbe::entered);  // twice: still one listener
    auto* manager = probe->getComponent<ProximityManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mOnEnter.size(), 1u);
    auto s = threeColliderShip(20);
    // The list is empty again by the end, so the peak is kept here. Counting colliders instead of
    // bodies would push it to 3.
    size_t mostInside = 0;
    for (int i = 0; i < 150; ++i) {
        w.frame();
        mostInside = std::max(mostInside, probe->lastInside);
    }
    EXPECT_GT(s.object->transform().position().z, 20);
    EXPECT_EQ(probe->enters, 1);
    EXPECT_EQ(probe->exits, 1);
    EXPECT_EQ(mostInside, 1u);
    // The crossing itself takes only about half a second, some 30 frames, so passing 100 means
    // updates also arrive while nobody is inside.
    EXPECT_GT(probe->updates, 100);
    EXPECT_TRUE(manager->rigidbodiesInside().empty());
}

// Both early objects lie inside the box and have colliders; one fails to count because its body is
// kinematic, the other because it has no body at all.
TEST_F(ProximityTest, KinematicBodiesAndBodilessCollidersAreIgnoredAndListenersThatSayNoAreDropped) {
    auto* probe = volume()->addComponent<VolumeProbe>();
    ProximityManager::AddOnEnter(probe, &VolumeProbe::once);
    auto* still = w.object("Kinematic");
    still->addComponent<pf::Rigidbody>()->isKinematic = true;
    still->addComponent<pf::SphereCollider>();
    auto* rock = w.object("Rock");
    rock->transform().setPosition({2, 0, 0});
    rock->addComponent<pf::SphereCollider>();
    w.frames(3);
    EXPECT_EQ(probe->enters, 0);
    // Speed 0 at the origin puts this ship inside from the start, and it stays there until it is
    // destroyed below.
    auto s = threeColliderShip(0, {0, 0, 0});
    w.frames(2);
    EXPECT_EQ(probe->enters, 1);
    auto* second = spacetest::makeShip(w, "Second", {0, 2, 0}).object;
    (void)second;
    w.frames(2);
    EXPECT_EQ(probe->enters, 1) << "a listener that answered false was dropped";
    w->destroy(s.object);
    w.frames(2);
    // Two ships were inside and one was destroyed, so Second remains. The manager goes on tracking
    // bodies even after its only enter listener has been dropped.
    EXPECT_EQ(probe->getComponent<ProximityManager>()->rigidbodiesInside().size(), 1u)
        << "a destroyed body leaves the list";
}

// A tick gives half the rate, 15 / 2 = 7.5, and 25 frames make one half-second. Both ships stand
// inside the 20-unit box, so only their factions set them apart.
TEST_F(ProximityTest, AHealZoneHealsItsFactionHalfItsRateEveryHalfSecondUpToTheMaximum) {
    auto* zone = volume({20, 20, 20});
    zone->addComponent<space::GameFaction>()->factionID = 1;
    zone->addComponent<space::HealWhileInside>()->rate = 15;
    auto friendly = spacetest::makeShip(w, "Friend", {-4, 0, 0}, {.shield = false});
    auto enemy = spacetest::makeShip(w, "Enemy", {4, 0, 0}, {.shield = false});
    friendly.unit->factionID = 1;
    enemy.unit->factionID = 2;
    friendly.unit->currentHealth = 50;
    enemy.unit->currentHealth = 50;
    w.frame();
    const float first = friendly.unit->currentHealth;
    // Whether a tick already falls in the first frame is left open, so the later checks count from
    // this value rather than from 50.
    EXPECT_TRUE(first == 50 || first == 57.5f) << first;
    w.frames(25);  // half a second later: one more tick
    EXPECT_FLOAT_EQ(friendly.unit->currentHealth, first + 7.5f);
    w.frames(25);
    EXPECT_FLOAT_EQ(friendly.unit->currentHealth, first + 15);
    EXPECT_FLOAT_EQ(enemy.unit->currentHealth, 50) << "another faction is not healed";
    // Four seconds are eight ticks, or 60 points. From 65 or 72.5 that would overshoot 100, so the
    // result shows the cap.
    w.frames(200);
    EXPECT_FLOAT_EQ(friendly.unit->currentHealth, 100);
}

TEST_F(ProximityTest, AZoneWithoutAFactionHealsEverybody) {
    volume({20, 20, 20})->addComponent<space::HealWhileInside>();
    auto s = spacetest::makeShip(w, "Anyone", {}, {.shield = false});
    s.unit->factionID = 7;
    s.unit->currentHealth = 50;
    // 60 frames are 1.2 s, at least two ticks, which together must give more than 10 points at the
    // default rate.
    w.frames(60);
    EXPECT_GT(s.unit->currentHealth, 60);
}

TEST_F(ProximityTest, GravityPullsAlongTheVolumesOwnAxes) {
    struct Case {
        const char* name;
        // Euler angles in degrees. 180 about z flips the up axis and 90 lays it on its side, at
        // right angles to the well's.
        pf::Vec3 volumeTurn, bodyTurn;
        bool twoSided;
        int sign;  // of the body's vertical speed after a while
    };
    for (const Case& c : {
             Case{"upright pulls down", {0, 0, 0}, {0, 0, 0}, false, -1},
             Case{"upside down pulls up", {0, 0, 180}, {0, 0, 0}, false, 1},
             Case{"two-sided pushes an upside-down body the other way", {0, 0, 0}, {0, 0, 180}, true, 1},
             Case{"two-sided leaves a body on its side alone", {0, 0, 0}, {0, 0, 90}, true, 0},
         }) {
        // Each case gets its own world, so wells and rocks from earlier cases cannot act on this
        // one.
        wpt::TestWorld fresh;
        auto* v = fresh.object("Well");
        v->transform().setEulerAngles(c.volumeTurn);
        auto* box = v->addComponent<pf::BoxCollider>();
        box->isTrigger = true;
        box->size = {50, 50, 50};
        v->addComponent<space::ApplyGravityWhileInside>()->twoSidedGravity = c.twoSided;
        auto* rock = fresh.object("Rock");
        rock->transform().setEulerAngles(c.bodyTurn);
        auto* rb = rock->addComponent<pf::Rigidbody>();
        // World gravity is off, so any vertical speed comes from the well alone.
        rb->useGravity = false;
        rb->mass = 5;
        // Keeps the body at the turn its case gives it; the two-sided cases depend on that angle.
        rb->constraints = pf::constraints::FreezeRotation;
        rock->addComponent<pf::SphereCollider>();
        fresh.frames(10);
        const float vy = rb->velocity().y;
        // Zero needs its own check, since vy * 0 could never exceed 1. For the others the sign
        // folds up and down into one comparison.
        if (c.sign == 0) EXPECT_NEAR(vy, 0, 1e-3f) << c.name;
        else EXPECT_GT(vy * float(c.sign), 1) << c.name;
    }
}

// The asteroid's near edge is 3 - 0.8 = 2.2 units from the flight line, well within the 5-unit
// trigger sphere, so both runs pass equally close and only speed decides.
TEST_F(ProximityTest, PassingCloseAtSpeedWithoutTouchingRaisesNearMiss) {
    struct Case {
        const char* name;
        float kmh;
        bool raised;
    };
    for (const Case& c : {Case{"fast", 150, true}, Case{"slow", 80, false}}) {
        wpt::TestWorld fresh;
        auto* counter = fresh.object("Counter")->addComponent<NearMissCounter>();
        counter->eventName = "near miss";
        auto* asteroid = fresh.object("Asteroid");
        asteroid->transform().setPosition({3, 0, 0});
        asteroid->addComponent<pf::SphereCollider>()->radius = 0.8f;
        auto s = spacetest::makeShip(fresh, "Ship", {0, 0, -30}, {.shield = false});
        // The trigger sphere is on a child of the ship, so it travels along with it.
        auto* around = fresh.object("NearMiss", s.object);
        auto* sphere = around->addComponent<pf::SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 5;
        around->addComponent<space::ProximityNearMiss>();
        fresh.frame();
        // km/h to units a second: 150 gives about 41.7 and 80 about 22.2. In 100 frames, 2 s, even
        // the slow ship gets from -30 to about 14, past the asteroid.
        s.body->setVelocity({0, 0, c.kmh / 3.6f});
        fresh.frames(100);
        EXPECT_GT(s.object->transform().position().z, 10) << c.name;
        EXPECT_EQ(counter->heard, c.raised ? 1 : 0) << c.name;
    }
}

}  // namespace
