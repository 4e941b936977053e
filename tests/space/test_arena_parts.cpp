// The arena's own parts: drones that circle and shoot back, the autopilot's keys, the score
// kept from the fight's events, explosions that burn out, and the seeded starfield.
#include <gtest/gtest.h>

#include "SpaceFixture.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/MeshRenderer.h"
#include "platform/Scenes.h"
#include "space/ControlScheme.h"
#include "space/FiredObject.h"
#include "space/HeatSource.h"
#include "space/Player.h"
#include "space/WeaponLauncher.h"
#include "space/arena/ArenaPilot.h"
#include "space/arena/ArenaScore.h"
#include "space/arena/DroneLauncher.h"
#include "space/arena/DronePilot.h"
#include "space/arena/ExplosionFlash.h"
#include "space/arena/Starfield.h"

namespace {

using spacetest::makeShip;

// gtest builds this fixture afresh for each test, so a test starts with its own world and the Bolt
// template already registered. Launchers find that template through the string in their prefab
// field.
class ArenaPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp makes gtest skip the test body. The bolt's damageOnHit of 10
        // is the figure the score test's sums rest on.
        ASSERT_TRUE(w->scenes().registerTemplate("Bolt", pf::Json::parse(R"({
            "layer": "No Collisions",
            "components": [
                {"type": "Rigidbody", "useGravity": false},
                {"type": "NetworkRigidbody"},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.5},
                {"type": "FiredObject", "timeToLive": 3, "firingVelocity": 360, "firingFrequency": 0.3},
                {"type": "PlasmaBeam", "damageOnHit": 10}
            ]})")));
    }
    // A drone of faction 1 with a gun, circling the origin.
    spacetest::Ship drone(pf::Vec3 at) {
        auto s = makeShip(w, "Drone", at, {.shield = false});
        s.unit->factionID = 1;
        s.object->addComponent<space::HeatSource>();
        auto* pilot = s.object->addComponent<space::arena::DronePilot>();
        // The orbit radius is the start distance from the origin, so a drone placed at {30, 0, 0}
        // gets 30 and begins on its own circle.
        pilot->orbitRadius = pf::magnitude(at);
        auto* gun = w.object("Gun", s.object);
        gun->transform().setLocalPosition({0, 0, 2.5f});
        gun->addComponent<space::arena::DroneLauncher>()->prefab = "Bolt";
        return s;
    }
    // Unlike drone(), this sets no factionID and mounts no gun; a test that wants the player to
    // shoot adds the gun as a child.
    spacetest::Ship player(pf::Vec3 at) {
        auto s = makeShip(w, "Hero", at, {.shield = false});
        s.object->addComponent<space::HeatSource>();
        s.object->addComponent<space::Player>();
        return s;
    }
    wpt::TestWorld w;
};

TEST_F(ArenaPartsTest, ADroneCirclesUntilAnEnemyComesNearThenTurnsOnItAndShoots) {
    auto d = drone({30, 0, 0});
    // Four seconds of flight, at 0.02 s a frame.
    w.frames(200);
    const float r = pf::magnitude(d.object->transform().position());
    EXPECT_GT(d.ship->currentSpeed(), 20) << "it flies";
    EXPECT_LT(std::fabs(r - 30), 20) << "round its circle";
    auto* pilot = d.object->getComponent<space::arena::DronePilot>();
    EXPECT_EQ(pilot->target.get(), nullptr);

    // Placed 40 ahead along the drone's present heading, so the meeting does not depend on where
    // on its circle the drone has got to.
    auto p = player(d.object->transform().position() + d.object->transform().forward() * 40.f);
    w.frames(300);
    // Fatal, because the next line dereferences the target.
    ASSERT_NE(pilot->target.get(), nullptr);
    EXPECT_EQ(&pilot->target->gameObject(), p.object);
    auto* gun = d.object->getComponentInChildren<space::arena::DroneLauncher>();
    EXPECT_GT(gun->mShotsFired, 0) << "a drone's gun fires though it is not the player's";
}

TEST_F(ArenaPartsTest, ADroneLeavesItsOwnFactionAlone) {
    auto a = drone({30, 0, 0});
    auto b = drone({-30, 0, 0});
    // Twenty apart is nearer than the 40 at which the player starts in the test above, so the
    // shared faction, not distance, has to explain the empty target.
    b.object->transform().setPosition(a.object->transform().position() + pf::Vec3(0, 0, 20));
    w.frames(60);
    EXPECT_EQ(a.object->getComponent<space::arena::DronePilot>()->target.get(), nullptr);
}

TEST_F(ArenaPartsTest, TheScoreCountsThePlayersShotsHitsDamageHealingEnergyAndKills) {
    w.object("Score")->addComponent<space::arena::ArenaScore>();
    auto p = player({0, 0, 0});
    auto* gun = w.object("Gun", p.object);
    gun->transform().setLocalPosition({0, 0, 3});
    auto* launcher = gun->addComponent<space::WeaponLauncher>();
    launcher->prefab = "Bolt";
    auto target = makeShip(w, "Target", {0, 0, 20}, {.shield = false});
    // With 10 damage a bolt, the first hit leaves 5 and the second kills. That fixes the tally at
    // two hits and one kill, and at 20 damage dealt although only 15 health was there to lose.
    target.unit->currentHealth = 15;
    w.frame();
    p.generator->powerOutput = 0;
    p.generator->effectivenessCurve = pf::AnimationCurve::constant(0, 1, 1);  // every shot is paid in full
    for (int i = 0; i < 40; ++i) {
        launcher->Fire();
        w.frame();
    }
    const auto& tally = space::arena::ArenaTally::of(w.world());
    // A lower bound, since the loop may fire more bolts than the two that land.
    EXPECT_GE(tally.shotsFired, 2);
    EXPECT_EQ(tally.hits, 2);
    EXPECT_FLOAT_EQ(tally.damageDealt, 20);
    EXPECT_EQ(tally.kills, 1);
    // Checked against the counted shots at 2 energy each, so it holds however many were fired:
    // three shots must have used 6.
    EXPECT_FLOAT_EQ(tally.powerUsed, 2.f * float(tally.shotsFired));
    // The tally is held by reference, so these later changes show in it without fetching it again.
    // A negative amount counts as healing: -10 adds 10 to healed and leaves damageTaken at 30.
    p.unit->ApplyDamage(30);
    p.unit->ApplyDamage(-10);
    EXPECT_FLOAT_EQ(tally.damageTaken, 30);
    EXPECT_FLOAT_EQ(tally.healed, 10);
}

TEST_F(ArenaPartsTest, TheAutopilotKeyHandsTheShipOverAndTSwitchesToTheTouchZones) {
    auto p = player({0, 0, 0});
    auto* pilot = p.object->addComponent<space::arena::ArenaPilot>();
    // A ship of another faction straight ahead gives the autopilot something to hunt; the Hunt
    // mode checked below depends on it.
    makeShip(w, "Drone", {0, 0, 60}).unit->factionID = 1;
    w.frame();
    w->input().tap(pf::Key::F9);
    w.frames(3);
    EXPECT_TRUE(pilot->driving);
    EXPECT_EQ(space::ControlScheme::current(w.world()), space::ControlScheme::InputSource::Controller);
    EXPECT_EQ(pilot->mode(), space::arena::ArenaPilot::Mode::Hunt);
    w->input().tap(pf::Key::F9);
    w.frames(3);
    EXPECT_FALSE(pilot->driving);
    EXPECT_FALSE(w->input().getControllerButton(4)) << "off, it holds nothing";
    w->input().tap(pf::Key::T);
    w.frames(2);
    EXPECT_EQ(space::ControlScheme::current(w.world()), space::ControlScheme::InputSource::Touchpad);
    // T works as a toggle: the second tap, made while on the touchpad, goes back to mouse and
    // keyboard.
    w->input().tap(pf::Key::T);
    w.frames(2);
    EXPECT_EQ(space::ControlScheme::current(w.world()), space::ControlScheme::InputSource::MouseKeyboard);
}

TEST_F(ArenaPartsTest, AnExplosionSwellsFadesAndRemovesItself) {
    auto* boom = w.object("Boom");
    auto* flash = boom->addComponent<space::arena::ExplosionFlash>();
    flash->duration = 1;
    flash->endSize = 10;
    boom->addComponent<pf::MeshFilter>();
    auto* ren = boom->addComponent<pf::MeshRenderer>();
    auto mat = pf::Material::create(nullptr, "Glow");
    mat->setColor({1, 0.8f, 0.3f, 1});
    ren->setSharedMaterial(mat);
    // The reference turns false once the object is destroyed, so it can still be asked at the end,
    // when the raw pointer must no longer be used.
    pf::Ref<pf::GameObject> alive(boom);
    // Half a second, the middle of the 1 s duration: the flash has to be past half its end size of
    // 10 and its alpha well down from 1.
    w.frames(25);
    EXPECT_GT(boom->transform().localScale().x, 5);
    EXPECT_LT(ren->material()->color().a, 0.6f);
    // This brings the total to 1.1 s, just past the duration.
    w.frames(30);
    EXPECT_FALSE(alive);
}

TEST_F(ArenaPartsTest, TheStarfieldIsTheSameSkyEveryTime) {
    auto sky = [](wpt::TestWorld& world) {
        auto* o = world.object("Sky");
        auto* field = o->addComponent<space::arena::Starfield>();
        field->count = 50;
        world.frame();
        std::vector<pf::Vec3> at;
        for (pf::GameObject* s : o->transform().children()) at.push_back(s->transform().position());
        return at;
    };
    // A second, separate world: the stars must come out in the same places and the same order,
    // compared exactly and not within a tolerance.
    wpt::TestWorld other;
    const auto a = sky(w), b = sky(other);
    ASSERT_EQ(a.size(), 50u);
    EXPECT_EQ(a, b);
    for (const auto& p : a) EXPECT_NEAR(pf::magnitude(p), 700, 0.01f);
}

}  // namespace
