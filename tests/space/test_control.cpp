// Ship control: which input source is in use, the player record, mouse, controller and touch
// steering, paid braking, the response curve, group fire in turn, and the arcade controller.
#include <gtest/gtest.h>

#include "SpaceFixture.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/Scenes.h"
#include "space/ArcadeMovement.h"
#include "space/ControlScheme.h"
#include "space/FiredObject.h"
#include "space/Player.h"
#include "space/SpaceshipController.h"
#include "space/Weapon.h"
#include "space/core/Tools.h"

namespace {

using space::ControlScheme;
using Source = space::ControlScheme::InputSource;
using spacetest::makeShip;

// A weapon that is always ready and counts its shots, with the time of each.
class CountingWeapon : public space::Weapon {
public:
    std::vector<float> shots;
    // It has no cooldown of its own, so the rhythm of the recorded shots comes entirely from the
    // controller. The one condition is that its prefab yields a FiredObject.
    bool canFire() override { return firedObject() != nullptr; }
    void Fire() override { shots.push_back(float(world().time.time)); }
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::registerClass<CountingWeapon>("CountingWeapon", "Weapon");
        // The firing frequency of 0.25 s is what the cadence checks build on: two weapons sharing
        // it fire every 0.125 s.
        ASSERT_TRUE(w->scenes().registerTemplate(
            "Shot", pf::Json::parse(R"({"components": [{"type": "FiredObject", "firingFrequency": 0.25}]})")));
    }
    // The player's ship with a controller and the input source chosen.
    spacetest::Ship playerShip(Source source, spacetest::ShipParts parts = {}) {
        auto s = makeShip(w, "Ship", {}, parts);
        s.object->addComponent<space::Player>();
        s.object->addComponent<space::SpaceshipController>();
        ControlScheme::setCurrent(w.world(), source);
        return s;
    }
    // Guns belong on the ship before its first frame, because the controller collects its weapons
    // when it starts. A gun added later is not used until start() is called again.
    CountingWeapon* gun(pf::GameObject* on, space::Weapon::Group g = space::Weapon::Group::Primary) {
        auto* weapon = w.object("Gun", on)->addComponent<CountingWeapon>();
        weapon->prefab = "Shot";
        weapon->group = g;
        return weapon;
    }
    pf::Input& in() { return w->input(); }
    wpt::TestWorld w;
};

TEST_F(ControlTest, TheInputSourceFollowsTheLastDeviceUsed) {
    EXPECT_EQ(ControlScheme::current(w.world()), Source::Controller);
    // The test creates no such object itself; it is there once the current source has been asked
    // for.
    ASSERT_NE(w->find("_ControlScheme"), nullptr);
    w.frame();
    in().tap(pf::Key::W);
    w.frame();
    EXPECT_EQ(ControlScheme::current(w.world()), Source::MouseKeyboard);
    in().tap(pf::controllerKey(3));
    w.frames(2);
    EXPECT_EQ(ControlScheme::current(w.world()), Source::Controller);
    in().tap(pf::mouseKey(0));
    w.frames(2);
    EXPECT_EQ(ControlScheme::current(w.world()), Source::MouseKeyboard);
}

TEST_F(ControlTest, ATouchDeviceStaysOnTouch) {
    // The device is described before the source is first asked for, so the first answer already
    // takes it into account.
    in().setTouchSupported(true);
    in().setMousePresent(false);
    EXPECT_EQ(ControlScheme::current(w.world()), Source::Touchpad);
    in().tap(pf::Key::W);
    in().tap(pf::controllerKey(0));
    w.frames(3);
    EXPECT_EQ(ControlScheme::current(w.world()), Source::Touchpad);
}

TEST_F(ControlTest, ThePlayerRecordPublishesTheLocalShipAndEscapeTogglesInterfaceMode) {
    auto s = playerShip(Source::MouseKeyboard);
    // No frame has run yet: adding the component is enough to publish the ship, and it also
    // renames the object to "Player".
    const auto& me = space::Player::of(w.world());
    EXPECT_EQ(me.unit.get(), s.unit);
    EXPECT_EQ(me.ship.get(), s.ship);
    EXPECT_EQ(me.shield.get(), s.shield);
    EXPECT_EQ(me.transform(), &s.object->transform());
    EXPECT_EQ(s.object->name, "Player");

    w.frame();
    in().tap(pf::Key::Escape);
    w.frame();
    EXPECT_TRUE(ControlScheme::uiMode(w.world()));
    // Interface mode is left with Space here, not with a second Escape.
    in().tap(pf::Key::Space);
    w.frames(2);
    EXPECT_FALSE(ControlScheme::uiMode(w.world()));

    wpt::TestWorld other;
    EXPECT_EQ(space::Player::of(other.world()).ship.get(), nullptr) << "each world has its own player";
}

TEST_F(ControlTest, ADisabledPlayerComponentRemovesItself) {
    // The component comes from scene text so that it is disabled from the beginning. Added in code
    // it would start out enabled and publish itself straight away, as in playerShip.
    ASSERT_TRUE(w->scenes().loadSceneText(
        R"({"objects": [{"name": "Ship", "components": [{"type": "Player", "enabled": false}]}]})"));
    w.frame();
    EXPECT_EQ(w->find("Ship")->getComponent<space::Player>(), nullptr);
    // The record stays empty as well, so a disabled component never passes for the player.
    EXPECT_EQ(space::Player::of(w.world()).trans.get(), nullptr);
}

TEST_F(ControlTest, MouseMotionOfHalfTheScreenGivesFullPitch) {
    auto s = playerShip(Source::MouseKeyboard);
    w.frame();
    // Full deflection is half of the shorter screen side, in pixels. The move is purely vertical,
    // so yaw has to stay at zero.
    in().moveMouse(0, float(std::min(in().screenWidth(), in().screenHeight())) / 2);
    w.frame();
    EXPECT_NEAR(s.ship->turningInput().x, 1, 1e-5f);
    EXPECT_NEAR(s.ship->turningInput().y, 0, 1e-5f);
    EXPECT_TRUE(in().cursorLocked());
    // No more motion arrives in these frames, yet the pitch holds: the offset is accumulated and
    // not read as a speed.
    w.frames(3);
    EXPECT_NEAR(s.ship->turningInput().x, 1, 1e-5f) << "the mouse offset is never re-centred";
}

TEST_F(ControlTest, SmallDeflectionsTurnGentlyThroughTheResponseCurve) {
    auto s = playerShip(Source::Controller);
    w.frame();
    in().setControllerAxis("Look Up", 0.5f);
    w.frames(2);
    // Half a deflection yields 33/160, about 0.21, well below the 0.5 that a straight line would
    // give.
    EXPECT_NEAR(pf::magnitude(s.ship->turningInput()), 33.f / 160, 1e-5f);
    EXPECT_FALSE(in().cursorLocked());
    in().setControllerAxis("Look Up", 1);
    // Both axes at full give a vector of length 1.41, which has to be shortened to 1.
    in().setControllerAxis("Look Right", 1);
    w.frames(2);
    EXPECT_NEAR(pf::magnitude(s.ship->turningInput()), 1, 1e-5f) << "longer than 1 is cut to 1";
}

TEST_F(ControlTest, BrakingIsPaidForAndStopsStrafing) {
    struct Case {
        const char* name;
        bool generator;
        float reserve;
        float forward;        // stick
        float brake, strafe;  // expected movement input
    };
    // The strafe that remains is the stick's 1 less the strength of the brake: 0 under a full
    // brake, 1 when no brake is granted, and 0.5 under half a brake.
    for (const Case& c : {
             Case{"a full generator makes any brake full", true, 100, -0.5f, -1, 0},
             Case{"an empty generator does not brake at full stick", true, 0, -1, 0, 1},
             Case{"without a generator the brake is kept", false, 0, -0.5f, -0.5f, 0.5f},
         }) {
        wpt::TestWorld fresh;
        auto s = makeShip(fresh, "Ship", {}, {.generator = c.generator});
        s.object->addComponent<space::Player>();
        s.object->addComponent<space::SpaceshipController>();
        ControlScheme::setCurrent(fresh.world(), Source::Controller);
        if (s.generator) {
            s.generator->currentReserve = c.reserve;
            // Without output the reserve cannot refill during the frames, so the empty generator
            // stays empty.
            s.generator->powerOutput = 0;
        }
        fresh.frame();
        fresh->input().setControllerAxis("Forward", c.forward);
        // The strafe stick is held fully over, so whatever is missing from 1 in the result was
        // taken by the brake.
        fresh->input().setControllerAxis("Right", 1);
        fresh.frames(2);
        EXPECT_NEAR(s.ship->moveInput().z, c.brake, 1e-4f) << c.name;
        EXPECT_NEAR(s.ship->moveInput().x, c.strafe, 1e-4f) << c.name;
    }
}

TEST_F(ControlTest, InterfaceModeIgnoresFlightInput) {
    auto s = playerShip(Source::Controller);
    w.frame();
    // Both sticks are deflected fully after the switch, so any input that leaked through would
    // show in the movement or the turning.
    ControlScheme::setUIMode(w.world(), true);
    in().setControllerAxis("Forward", 1);
    in().setControllerAxis("Look Right", 1);
    w.frames(3);
    EXPECT_TRUE(pf::approx(s.ship->moveInput(), {0, 0, 0}));
    EXPECT_TRUE(pf::approx(s.ship->turningInput(), {0, 0, 0}));
}

TEST_F(ControlTest, TwoWeaponsOfAGroupFireInTurnTwiceAsOftenAsOne) {
    auto s = playerShip(Source::MouseKeyboard);
    auto* left = gun(s.object);
    auto* right = gun(s.object);
    auto* missile = gun(s.object, space::Weapon::Group::Secondary);
    w.frame();
    in().pressMouse(0);
    w.frames(50);  // one second
    in().releaseMouse(0);
    w.frame();
    // Mouse button 0 fires the primary group alone, so the secondary weapon stays silent although
    // it is ready.
    EXPECT_EQ(missile->shots.size(), 0u);
    // Only the first weapon that can fire fires each time; these are always ready, so the
    // group's cadence is what is shared: one shot every 0.125 s.
    const size_t total = left->shots.size() + right->shots.size();
    // One second at 0.125 s a shot makes 8; the margin of one covers the shots at either end of
    // the interval.
    EXPECT_NEAR(double(total), 8, 1);
    std::vector<float> all = left->shots;
    // The shots of both weapons are merged and put in order of time, since the gap to check is the
    // one between any two shots of the group.
    all.insert(all.end(), right->shots.begin(), right->shots.end());
    std::sort(all.begin(), all.end());
    // Shots fall on frames 0.02 s apart, so 0.125 s cannot be met exactly and a gap comes out as,
    // say, 0.12 or 0.14. The tolerance is therefore just over one frame.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_NEAR(all[i] - all[i - 1], 0.125f, 0.021f);
}

TEST_F(ControlTest, AWeaponThatCannotFireIsPassedOverForTheNext) {
    // A weapon that cannot fire is passed over for the next one of the list.
    auto s = playerShip(Source::MouseKeyboard);
    auto* a = gun(s.object);
    auto* b = gun(s.object);
    w.frame();
    const std::vector<pf::Ref<space::Weapon>> list{a, b};
    // The weapon keeps the FiredObject it has found. Dropping it forces a new lookup under the
    // name set next, which matches no template, so canFire() turns false.
    a->mFo.reset();
    a->prefab = "NoSuchTemplate";
    const float next = space::SpaceshipController::Fire(w.world(), list);
    EXPECT_EQ(a->shots.size(), 0u);
    EXPECT_EQ(b->shots.size(), 1u);
    // The interval is still 0.25 / 2: the weapon that was passed over counts toward the size of
    // the group although only the other one fired.
    EXPECT_NEAR(next, float(w->time.time) + 0.125f, 1e-5f);
    EXPECT_TRUE(pf::log::contains("Weapon's prefab must have a FiredObject script attached to it"));
}

class TouchTest : public ControlTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, as it registers the "Shot" template that the guns
        // refer to.
        ControlTest::SetUp();
        ship = playerShip(Source::Touchpad);
        w.frame();
    }
    // Turns fractions of the screen into pixels, with (0, 0) at the bottom left, so y = 0.9 is
    // near the top.
    pf::Vec2 at(float x, float y) { return {x * float(in().screenWidth()), y * float(in().screenHeight())}; }
    spacetest::Ship ship;
};

TEST_F(TouchTest, ZonesOfTheScreenThrustBrakeRollAndFire) {
    auto* primary = gun(ship.object);
    auto* secondary = gun(ship.object, space::Weapon::Group::Secondary);
    ship.object->getComponent<space::SpaceshipController>()->start();  // takes the new weapons
    struct Case {
        const char* name;
        pf::Vec2 where;
        float thrust, roll;
        size_t primaryShots, secondaryShots;
    };
    for (const Case& c : {
             Case{"top left thrusts", {0.1f, 0.9f}, 1, 0, 0, 0},
             Case{"bottom left brakes", {0.1f, 0.1f}, -1, 0, 0, 0},
             Case{"middle left rolls", {0.1f, 0.5f}, 0, -1, 0, 0},
             Case{"middle right rolls the other way", {0.9f, 0.5f}, 0, 1, 0, 0},
             Case{"bottom right fires primary", {0.9f, 0.1f}, 0, 0, 1, 0},
             Case{"top right fires secondary", {0.9f, 0.9f}, 0, 0, 0, 1},
         }) {
        primary->shots.clear();
        secondary->shots.clear();
        // Braking draws on the generator, so each case starts with a full reserve and does not
        // depend on what the one before it used.
        ship.generator->currentReserve = 100;
        in().addTouch(1, at(c.where.x, c.where.y));
        // Three frames are 0.06 s, shorter than the 0.25 s between shots of a single weapon, so a
        // finger held in a fire zone gives exactly one shot.
        for (int i = 0; i < 3; ++i) {
            w.frame();
            EXPECT_NEAR(ship.ship->moveInput().z, c.thrust, 1e-4f) << c.name << " frame " << i;
        }
        // Thrust is at full strength from the first frame, while roll goes through Ramp; the
        // expected value uses the same function with the sign of the case.
        const float rollAfterRamp = c.roll * space::Tools::Ramp(1, 0.35f);
        EXPECT_NEAR(ship.ship->turningInput().z, rollAfterRamp, 1e-4f) << c.name;
        EXPECT_EQ(primary->shots.size(), c.primaryShots) << c.name;
        EXPECT_EQ(secondary->shots.size(), c.secondaryShots) << c.name;
        in().endTouch(1);
        // Lifting the finger has to bring the movement back to zero, which also gives the next
        // case a neutral start.
        w.frames(2);
        EXPECT_TRUE(pf::approx(ship.ship->moveInput(), {0, 0, 0})) << c.name << ": released";
    }
}

TEST_F(TouchTest, AFingerLandingInTheCentreSteersByDraggingAndReleasingRecentresAtOnce) {
    in().addTouch(4, at(0.5f, 0.5f));
    // The controller has to see the finger land in the centre before it moves, since the landing
    // place decides whether it steers.
    w.frame();
    const float s = std::min(0.4f * float(in().screenWidth()), 0.4f * float(in().screenHeight()));
    // The drag is half the steering range to the right and a quarter of it up.
    in().moveTouch(4, at(0.5f, 0.5f) + pf::Vec2(s * 0.5f, s * 0.25f));
    w.frame();
    const pf::Vec3 t = ship.ship->turningInput();
    EXPECT_GT(t.y, 0) << "dragging right yaws right";
    EXPECT_GT(t.x, 0) << "dragging up pitches up";
    // The response curve changes the length of the deflection but keeps its direction, so the
    // ratio 0.5 : 0.25 survives as 2. Bending each axis separately would alter it.
    EXPECT_NEAR(t.y / t.x, 2, 1e-3f);
    in().endTouch(4);
    w.frame();
    EXPECT_TRUE(pf::approx(ship.ship->turningInput(), {0, 0, 0}));
    // The value -1 means that no finger is steering, so the next one to land in the centre can
    // take over.
    EXPECT_EQ(ship.object->getComponent<space::SpaceshipController>()->mSteeringTouch, -1);
}

TEST_F(TouchTest, AFingerThatLandsInAZoneNeverBecomesTheSteeringTouch) {
    in().addTouch(2, at(0.1f, 0.5f));
    w.frame();
    // The finger landed in the roll zone and is now dragged through the centre and beyond. The
    // second move would give a deflection if the controller had adopted it on the way.
    in().moveTouch(2, at(0.5f, 0.5f));
    w.frame();
    in().moveTouch(2, at(0.6f, 0.6f));
    w.frames(2);
    EXPECT_EQ(ship.object->getComponent<space::SpaceshipController>()->mSteeringTouch, -1);
    EXPECT_NEAR(ship.ship->turningInput().x, 0, 1e-6f);
    EXPECT_NEAR(ship.ship->turningInput().y, 0, 1e-6f);
}

TEST(ArcadeMovementTest, TheObjectFollowsThePointerInsideItsBoxAndLeansWhileItLags) {
    wpt::TestWorld w;
    auto* o = w.object("Hull", w.object("Rail"));
    auto* arcade = o->addComponent<space::ArcadeMovement>();
    pf::Input& in = w->input();
    // The pointer is at the right edge and at mid height: full deflection in x and none in y.
    in.setPointer(float(in.screenWidth()), float(in.screenHeight()) / 2);  // far right
    w.frames(3);
    EXPECT_GT(o->transform().localPosition().x, 0);
    EXPECT_LT(o->transform().localPosition().x, 1);
    const pf::Vec3 leaning = o->transform().localEulerAngles();
    // Euler angles can read 0..360, so a lean of -5 degrees may appear as 355. Taking the smaller
    // of y and 360 - y gives its size for either direction.
    EXPECT_GT(std::min(leaning.y, 360 - leaning.y), 1) << "it leans while it lags behind";
    // Four seconds are enough for the object to catch up with the pointer, and with no lag left
    // the lean has to vanish too.
    w.frames(200);
    EXPECT_NEAR(o->transform().localPosition().x, 1, 1e-3f) << "a full deflection is movementDistance";
    EXPECT_NEAR(o->transform().localPosition().y, 0, 1e-4f);
    const pf::Vec3 settled = o->transform().localEulerAngles();
    EXPECT_NEAR(std::min(settled.y, 360 - settled.y), 0, 0.05f) << "caught up, it stops leaning";
    (void)arcade;
}

}  // namespace
