// Head-up indicators: markers over units (placement, range, fading, the player's target, a unit
// destroyed while marked), lock brackets, health and power bars, the aim mark, the speed text,
// flicker, and the components that make markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/TextMesh.h"
#include "space/DamageShield.h"
#include "space/GameUnit.h"
#include "space/HUDCamera.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "space/Spaceship.h"
#include "ui/HUDStats.h"
#include "ui/HUDTargets.h"
#include "ui/HealthBar.h"
#include "ui/InterfaceContent.h"
#include "ui/SGFlicker.h"
#include "ui/SGHealthBar.h"
#include "ui/SGPlayerAim.h"
#include "ui/SGPowerBar.h"
#include "ui/SGProgressBar.h"
#include "ui/SGTarget.h"
#include "ui/SGTargetLock.h"
#include "ui/ShipSpeed.h"
#include "ui/TargetReticle.h"
#include "ui/UiFixture.h"

namespace {

using pf::Color;
using pf::Vec3;

// The interface camera sits far above the world and looks along +Z like the main camera at the
// origin; a viewport point (x, y) at depth d is the interface world point (.., 5000 + .., d).
constexpr float kHudY = 5000;

// A scene with both cameras and helpers for building marked units. It is a plain class and not a
// gtest fixture, so a test can make a fresh one for each table row, or two side by side. Creating
// one empties the log, so log checks must come before the next scene is made.
class HudScene : public uit::UiWorld {
public:
    HudScene() {
        pf::log::setEcho(false);
        pf::log::clear();
        mainCam = w.object("Main Camera");
        mainCam->tag = "MainCamera";
        // Far enough to hold the most distant unit in these tests, at 900, so a marker hidden
        // there is hidden by its range and not by the clip plane.
        mainCam->addComponent<pf::Camera>()->farClipPlane = 2000;
        hud = w.object("HUD Camera");
        hud->transform().setPosition({0, kHudY, 0});
        hudCam = hud->addComponent<pf::Camera>();
        hudCam->orthographic = true;
        // Half the screen's height makes one interface unit equal to one pixel.
        hudCam->orthographicSize = kHeight / 2.f;
        hudCam->depth = 1;
        hudCam->farClipPlane = 1000;
        hud->addComponent<space::HUDCamera>();
        // The interface content has to be registered first, because the material is then looked up
        // by name.
        ui::registerInterfaceContent(w.world());
        mat = w->rendering().findMaterial(ui::kInterfaceMaterial);
    }

    // A unit to mark, at p; health as given.
    space::GameUnit* unit(const std::string& name, const Vec3& p, float health = 100, float maxHealth = 100) {
        pf::GameObject* o = w.object(name);
        o->transform().setPosition(p);
        auto* u = o->addComponent<space::GameUnit>();
        u->currentHealth = health;
        u->maxHealth = maxHealth;
        return u;
    }

    // A marker under the interface camera: brackets, a lock bracket and a health bar.
    ui::SGTarget* marker(pf::GameObject* target, bool withBar = false) {
        pf::GameObject* m = w.object("Marker", hud);
        brackets = widget("Brackets", mat, {0, 0, 0}, {40, 40, 1}, m);
        brackets->textureRect = {0, 0, 32, 32};
        lock = w.object("Lock", m);
        lockSprite = lock->addComponent<ui::SGSprite>();
        lockSprite->material = mat;
        lockSprite->textureRect = {0, 0, 32, 32};
        // The lock bracket finds its marker above it, so it has to sit below the object that
        // carries SGTarget.
        lock->addComponent<ui::SGTargetLock>();
        if (withBar) bar = healthBar("Bar", m);
        // Added last on purpose: the marker hides its widgets as soon as it is created, before any
        // frame, so they must already exist below it.
        auto* t = m->addComponent<ui::SGTarget>();
        t->target = target;
        t->alphaTint = 0.5f;
        // Only the brackets are listed. The lock sprite is left out so that a test can tell a
        // tinted widget from an untinted one.
        t->coloredWidgets = {brackets};
        return t;
    }

    // The sizes matter to the bar tests: at full health the sprite is 40 wide and shows 32 of its
    // texture, so half health must give 20 and 16.
    ui::SGHealthBar* healthBar(const std::string& name, pf::GameObject* parent = nullptr) {
        auto* s = widget(name, mat, {0, 0, 0}, {40, 4, 1}, parent);
        s->textureRect = {0, 0, 32, 8};
        return s->gameObject().addComponent<ui::SGHealthBar>();
    }

    // The local player's ship record, as the Player component publishes it.
    void player(pf::GameObject* ship) {
        // A reference to the world's own record, so these assignments are what the interface
        // components read. A ship without one of the components leaves that entry null.
        space::Player::Record& r = space::Player::of(w.world());
        r.trans = ship;
        r.unit = ship->getComponent<space::GameUnit>();
        r.ship = ship->getComponent<space::Spaceship>();
        // Searched among the children too, because a shield may sit on an object below the ship.
        r.shield = ship->getComponentInChildren<space::DamageShield>();
    }

    // These point to the parts of the marker made last; a second call to marker() overwrites them,
    // except that the bar changes only when one is asked for.
    pf::GameObject *mainCam = nullptr, *hud = nullptr, *lock = nullptr;
    pf::Camera* hudCam = nullptr;
    pf::MaterialPtr mat;
    ui::SGSprite *brackets = nullptr, *lockSprite = nullptr;
    ui::SGHealthBar* bar = nullptr;
};

TEST(HudMarker, SitsOverItsTargetOnlyInFrontAndStrictlyInsideItsRange) {
    struct Case {
        const char* what;
        Vec3 at;
        bool shown;
    };
    // No range is set, so the rows test the marker's default one: 30 is too near, and 400 is the
    // far end itself, which does not count as inside. The unit off to the right is sqrt(150² +
    // 100²), about 180, away and so within range.
    const Case cases[] = {
        {"ahead, in range", {0, 0, 100}, true},
        {"off to the right: held at the screen's edge", {150, 0, 100}, true},
        {"nearer than the range", {0, 0, 30}, false},
        {"exactly at the far end", {0, 0, 400}, false},
        {"beyond the range", {0, 0, 900}, false},
        {"behind the main camera", {0, 0, -100}, false},
    };
    for (const Case& c : cases) {
        // A new scene per row, so that no row starts with the alpha left by the one before.
        HudScene s;
        space::GameUnit* u = s.unit("Drone", c.at);
        ui::SGTarget* t = s.marker(&u->gameObject());
        s.w.frames(60);
        // The marker's own alpha arrives exactly at 0 or 1, while the colours of its widgets ease
        // towards their goal and need a tolerance.
        EXPECT_EQ(t->mAlpha, c.shown ? 1.f : 0.f) << c.what;
        if (c.shown) {
            EXPECT_NEAR(s.brackets->color.a, 0.5f, 1e-3) << c.what << ": an undamaged non-target is dimmed by alphaTint";
            EXPECT_TRUE(s.brackets->enabled()) << c.what;
            // The expected place is worked out independently: project through the main camera,
            // hold x and y within 0 to 1, then go back through the interface camera at a depth
            // equal to the unit's distance. For the unit at (150, 0, 100) that depth is about 180,
            // not 100.
            const Vec3 v = s.mainCam->getComponent<pf::Camera>()->worldToViewportPoint(c.at);
            const Vec3 want =
                s.hudCam->viewportToWorldPoint({std::clamp(v.x, 0.f, 1.f), std::clamp(v.y, 0.f, 1.f), glm::length(c.at)});
            EXPECT_LT(glm::length(t->transform().position() - want), 1e-2f) << c.what;
        } else {
            EXPECT_LT(s.brackets->color.a, 0.01f) << c.what;
            EXPECT_FALSE(s.brackets->enabled()) << c.what << ": a faded widget is not drawn";
        }
    }
}

TEST(HudMarker, StartsHiddenAndNeedsAnInterfaceCamera) {
    HudScene s;
    space::GameUnit* u = s.unit("Drone", {0, 0, 100});
    ui::SGTarget* t = s.marker(&u->gameObject());
    // Checked before any frame has run, so a new marker cannot flash up for one frame.
    EXPECT_FALSE(s.brackets->enabled()) << "hidden from creation";
    EXPECT_EQ(s.brackets->color.a, 0.f);

    // Making the second scene also empties the log, so the warning looked for below comes from
    // this one.
    HudScene bare;
    bare.w->destroy(bare.hud);
    // Destruction needs a frame to take effect; the marker added afterwards then finds no
    // interface camera.
    bare.w.frame();
    space::GameUnit* v = bare.unit("Drone", {0, 0, 100});
    pf::GameObject* m = bare.w.object("Loose");
    auto* loose = m->addComponent<ui::SGTarget>();
    loose->target = &v->gameObject();
    (void)t;
    bare.w.frames(2);
    EXPECT_TRUE(pf::log::contains("UITarget needs a HUD camera to work with"));
    // Looked up again through the object, because the pointer kept in loose no longer refers to a
    // live component.
    EXPECT_EQ(m->getComponent<ui::SGTarget>(), nullptr) << "it removes itself";
}

TEST(HudMarker, TheLockedTargetTurnsRedSwitchesComponentsAndTheBracketLocks) {
    HudScene s;
    space::GameUnit* u = s.unit("Drone", {0, 0, 100});
    // The rigidbody makes the drone the common body of itself and its parts, which is how a lock
    // on a part is matched to this marker. Being kinematic, it stays in place.
    u->gameObject().addComponent<pf::Rigidbody>()->isKinematic = true;
    pf::GameObject* part = s.w.object("HeatSource", &u->gameObject());
    ui::SGTarget* t = s.marker(&u->gameObject());
    // The flickers serve only as components to switch on and off. They sit on objects of their own
    // so that they cannot disturb the alphas being measured.
    auto* onWhenLocked = s.w.object("Blink")->addComponent<ui::SGFlicker>();
    auto* offWhenLocked = s.w.object("Steady")->addComponent<ui::SGFlicker>();
    auto* lockComp = s.lock->getComponent<ui::SGTargetLock>();
    t->enableOnPlayerTarget = {onWhenLocked};
    t->disableOnPlayerTarget = {offWhenLocked};
    // Starts in the opposite state, so finding it enabled later shows that the lock did it.
    onWhenLocked->setEnabled(false);
    // Taken before the first frame, as the lock later scales the bracket to 0.7 of this size.
    const Vec3 base = s.lock->transform().localScale();
    s.w.frames(30);
    EXPECT_FALSE(t->isPlayerTarget());

    // The missile lock names a part of the drone; the marker follows the drone's body.
    space::Player::of(s.w.world()).target = part;
    s.w.frames(60);
    EXPECT_TRUE(t->isPlayerTarget());
    EXPECT_TRUE(lockComp->mLocked);
    EXPECT_TRUE(onWhenLocked->enabled());
    EXPECT_FALSE(offWhenLocked->enabled());
    EXPECT_NEAR(s.brackets->color.r, 1, 1e-3);
    EXPECT_NEAR(s.brackets->color.g, 0, 1e-3) << "red while targeted";
    EXPECT_NEAR(s.brackets->color.a, 1, 1e-2) << "the target is never dimmed";
    EXPECT_NEAR(s.lockSprite->color.a, 1, 1e-2) << "nor is a widget outside the tinted list";
    EXPECT_NEAR(s.lock->transform().localScale().x, base.x * 0.7f, 1e-2) << "the bracket closes in";

    // Clearing the target must undo each effect: the switched components, the colour and the
    // bracket's size.
    space::Player::of(s.w.world()).target = nullptr;
    s.w.frames(60);
    EXPECT_FALSE(t->isPlayerTarget());
    EXPECT_FALSE(lockComp->mLocked);
    EXPECT_FALSE(onWhenLocked->enabled());
    EXPECT_TRUE(offWhenLocked->enabled());
    EXPECT_NEAR(s.brackets->color.g, 1, 1e-2) << "white again";
    EXPECT_NEAR(s.lock->transform().localScale().x, base.x, 1e-2);
}

TEST(HudMarker, ADamagedUnitIsShownAtFullStrength) {
    HudScene s;
    // 40 of 100 gives a bar at 0.4. Anything below full lifts the dimming, so the brackets reach 1
    // and not the alphaTint of 0.5.
    space::GameUnit* u = s.unit("Drone", {0, 0, 100}, 40, 100);
    ui::SGTarget* t = s.marker(&u->gameObject(), true);
    // Gives the marker's bar its unit and sets the range; without it the bar would look for the
    // local player's unit.
    ui::wireMarker(t->gameObject(), u->gameObject(), {40, 400});
    s.w.frames(60);
    EXPECT_NEAR(s.bar->factor, 0.4f, 1e-5);
    EXPECT_NEAR(s.brackets->color.a, 1, 1e-2) << "a bar below full: no dimming";
}

TEST(HudMarker, AUnitDestroyedWhileMarkedTakesItsMarkerOrLeavesItHidden) {
    for (bool destroyWithTarget : {true, false}) {
        HudScene s;
        space::GameUnit* u = s.unit("Drone", {0, 0, 100});
        ui::SGTarget* t = s.marker(&u->gameObject(), true);
        t->destroyWithTarget = destroyWithTarget;
        ui::wireMarker(t->gameObject(), u->gameObject(), {40, 400});
        // A Ref turns empty when its object is destroyed, whereas t would be left dangling, so m
        // is tested before t is used again.
        pf::Ref<pf::GameObject> m = &t->gameObject();
        // Lets the marker appear first, so that its unit is lost while it is being shown.
        s.w.frames(20);
        s.w->destroy(&u->gameObject());
        s.w.frames(60);
        if (destroyWithTarget) {
            EXPECT_FALSE(m) << "the marker went with its unit";
        } else {
            ASSERT_TRUE(m);
            EXPECT_EQ(t->mAlpha, 0.f);
            EXPECT_FALSE(s.brackets->enabled());
            EXPECT_EQ(s.bar->factor, 0.f) << "no unit reads empty";
        }
    }
}

TEST(HudMarker, ALockBracketOutsideAMarkerWarnsAndStaysOpen) {
    HudScene s;
    pf::GameObject* o = s.w.object("Bracket");
    // A size other than 1 shows that the bracket keeps the scale it was given and does not reset
    // it.
    o->transform().setLocalScale({2, 2, 2});
    auto* l = o->addComponent<ui::SGTargetLock>();
    s.w.frames(5);
    EXPECT_TRUE(pf::log::contains("/Bracket needs a SGTarget to work with"));
    EXPECT_FALSE(l->mLocked);
    EXPECT_EQ(o->transform().localScale(), Vec3(2, 2, 2));
}

TEST(HudBars, AHealthBarIsCutFromItsRightEndToTheUnitsHealth) {
    struct Case {
        const char* what;
        float health, maxHealth;
        float want;
    };
    const Case cases[] = {
        {"half", 50, 100, 0.5f},
        {"full", 100, 100, 1},
        {"above the maximum", 150, 100, 1},
        {"dead", 0, 100, 0},
        {"a zero maximum reads empty, not NaN", 50, 0, 0},
        {"a negative maximum", 50, -10, 0},
    };
    for (const Case& c : cases) {
        HudScene s;
        space::GameUnit* u = s.unit("Drone", {0, 0, 100}, c.health, c.maxHealth);
        ui::SGHealthBar* b = s.healthBar("Bar");
        b->unit = u;
        // From red to green, so the green channel equals the fill and the red one equals 1 minus
        // the fill.
        b->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
        s.w.frames(2);
        auto* sprite = b->getComponent<ui::SGSprite>();
        EXPECT_EQ(b->factor, c.want) << c.what;
        // Width and texture region shrink by the same factor: at half health 40 becomes 20 and 32
        // becomes 16, so the picture keeps its proportions. At 150 of 100 the fill is held at 1
        // and the bar does not grow past its full length.
        EXPECT_NEAR(b->transform().localScale().x, 40 * c.want, 1e-4) << c.what;
        EXPECT_NEAR(sprite->textureRect.width, 32 * c.want, 1e-4) << c.what << ": cut, not squeezed";
        EXPECT_EQ(sprite->textureRect.height, 8) << c.what;
        if (c.want < 1) {
            EXPECT_NEAR(sprite->color.r, 1 - c.want, 1e-4) << c.what;
            EXPECT_NEAR(sprite->color.g, c.want, 1e-4) << c.what;
        }
    }
}

TEST(HudBars, WithoutAUnitTheBarReadsEmptyUntilThePlayerHasOne) {
    HudScene s;
    ui::SGHealthBar* b = s.healthBar("Bar");
    auto* sprite = b->getComponent<ui::SGSprite>();
    // Unusual values in all four channels, so a bar that wrote any colour of its own would be
    // noticed.
    sprite->color = {0.2f, 0.4f, 0.6f, 0.7f};
    s.w.frames(2);
    EXPECT_EQ(b->factor, 0.f) << "no Player yet";
    EXPECT_EQ(sprite->color, Color(0.2f, 0.4f, 0.6f, 0.7f)) << "no colours: the sprite keeps its own";

    b->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    space::GameUnit* mine = s.unit("Ship", {0, 0, 0}, 75, 100);
    s.player(&mine->gameObject());
    // A single frame is enough for the bar to find the player's unit and to read 75 of 100 from
    // it.
    s.w.frames(1);
    EXPECT_EQ(b->unit.get(), mine);
    EXPECT_NEAR(b->factor, 0.75f, 1e-5);
    // The gradient's colours have alpha 1, so a plain assignment would have lost the 0.7.
    EXPECT_NEAR(sprite->color.a, 0.7f, 1e-6) << "the gradient leaves alpha alone";

    // Gone, the bar comes back to full length.
    s.w->destroy(b);
    // Only the bar component was destroyed; its object and sprite live on and can still be
    // measured.
    s.w.frames(1);
    EXPECT_NEAR(sprite->transform().localScale().x, 40, 1e-4);
    EXPECT_NEAR(sprite->textureRect.width, 32, 1e-4);
}

TEST(HudBars, TheGradientRunsFromFirstToLastColour) {
    const Color r{1, 0, 0, 1}, g{0, 1, 0, 1}, b{0, 0, 1, 1};
    struct Case {
        const char* what;
        std::vector<Color> colors;
        float at;
        Color want;
    };
    // Colours are spread evenly from 0 to 1, so three of them make two spans. At 0.25 the position
    // is 0.25 x 2 = 0.5, half-way from red to green; at 0.75 it is 1.5, half-way from green to
    // blue. Values outside the range are held at the ends.
    const Case cases[] = {
        {"one colour", {r}, 0.7f, r},
        {"at zero", {r, g, b}, 0, r},
        {"below zero", {r, g, b}, -1, r},
        {"at one", {r, g, b}, 1, b},
        {"a quarter of three", {r, g, b}, 0.25f, {0.5f, 0.5f, 0, 1}},
        {"three quarters of three", {r, g, b}, 0.75f, {0, 0.5f, 0.5f, 1}},
        {"NaN reads as empty", {r, g, b}, std::nanf(""), r},
    };
    for (const Case& c : cases) {
        const Color got = ui::gradientColor(c.colors, c.at);
        EXPECT_NEAR(got.r, c.want.r, 1e-5) << c.what;
        EXPECT_NEAR(got.g, c.want.g, 1e-5) << c.what;
        EXPECT_NEAR(got.b, c.want.b, 1e-5) << c.what;
    }
}

TEST(HudBars, ThePowerBarShowsThePlayersShieldGeneratorTintedByItsEffectiveness) {
    HudScene s;
    pf::GameObject* ship = s.w.object("Ship");
    auto* gen = ship->addComponent<space::PowerGenerator>();
    // With no output the reserve is not refilled, so it stays at 25 of 100 and the fill can be
    // checked as 0.25.
    gen->powerOutput = 0;
    gen->maxReserve = 100;
    gen->currentReserve = 25;
    pf::GameObject* shieldObject = s.w.object("Shield", ship);
    auto* shield = shieldObject->addComponent<space::DamageShield>();
    // This is the path the bar follows: the player's record gives the shield, and the shield gives
    // the generator.
    shield->generator = gen;
    s.player(ship);

    auto* sprite = s.widget("Power", s.mat, {0, 0, 0}, {40, 4, 1});
    sprite->textureRect = {0, 0, 32, 8};
    auto* p = sprite->gameObject().addComponent<ui::SGPowerBar>();
    p->colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    s.w.frames(2);
    EXPECT_EQ(p->generator.get(), gen);
    EXPECT_NEAR(p->factor, 0.25f, 1e-5);
    // Read from the generator instead of being written as a number, so the test does not depend on
    // how effectiveness is worked out.
    const float e = gen->effectiveness();
    // The colour is taken 0.65 of the way from effectiveness to fill. For an effectiveness of 1
    // that would be 1 + 0.65 x (0.25 - 1) = 0.5125.
    const float at = e + 0.65f * (0.25f - e);
    EXPECT_NEAR(sprite->color.b, at, 1e-4) << "between effectiveness and fill";
    EXPECT_NEAR(sprite->color.r, 1 - at, 1e-4);

    s.w->destroy(ship);
    // Set after the generator's ship is destroyed, so that a write by the empty bar would replace
    // it.
    sprite->color = {0.3f, 0.3f, 0.3f, 1};
    s.w.frames(2);
    EXPECT_EQ(p->factor, 0.f) << "no generator reads empty";
    EXPECT_EQ(sprite->color, Color(0.3f, 0.3f, 0.3f, 1)) << "and leaves the colour alone";
}

TEST(HudAim, TheMarkSitsWhereTheShipPointsFadedByItsNavigation) {
    HudScene s;
    // Moved back so that the ship, made at the origin, lies in front of the camera.
    s.mainCam->transform().setPosition({0, 0, -10});
    auto* mark = s.widget("Aim", s.mat, {0, 0, 100}, {20, 20, 1}, s.hud);
    // Set before the aim component is added, since this alpha is the full strength it later
    // returns to.
    mark->color.a = 0.8f;
    auto* aim = mark->gameObject().addComponent<ui::SGPlayerAim>();
    s.w.frames(2);
    EXPECT_EQ(mark->color.a, 0.f) << "no Player yet: no mark";

    pf::GameObject* ship = s.w.object("Ship");
    // Without gravity the ship does not fall, so it keeps pointing at the screen's centre.
    ship->addComponent<pf::Rigidbody>()->useGravity = false;
    auto* craft = ship->addComponent<space::Spaceship>();
    s.player(ship);
    s.w.frames(2);
    EXPECT_NEAR(mark->color.a, 0.8f, 1e-5) << "full navigation: the mark's own alpha";
    const Vec3 centre = s.hudCam->viewportToWorldPoint({0.5f, 0.5f, 100});
    EXPECT_LT(glm::length(mark->transform().position() - centre), 1e-2f) << "straight ahead: the screen's centre";
    // The mark keeps the distance it was placed at, the 100 given when the widget was made.
    EXPECT_NEAR(aim->mDist, 100, 1e-3);

    // Navigation counts as lost until this moment in world time, so 60 seconds ahead lasts through
    // the frames below, while 0 lies in the past and restores it.
    craft->mFullNavTime = float(s.w->time.time) + 60;  // navigation knocked out
    s.w.frames(2);
    EXPECT_EQ(mark->color.a, 0.f) << "no navigation, no mark";
    craft->mFullNavTime = 0;
    s.w.frames(2);
    EXPECT_NEAR(mark->color.a, 0.8f, 1e-5) << "back again";

    ship->transform().setEulerAngles({0, 180, 0});  // pointing back past the camera
    // One frame is enough: the mark vanishes at once when the ship points behind the camera and
    // does not fade.
    s.w.frames(1);
    EXPECT_EQ(mark->color.a, 0.f);
}

TEST(HudAim, WithoutItsOwnCameraTheMarkRemovesItself) {
    struct Case {
        const char* what;
        bool hudIsMain;
        const char* log;
    };
    const Case cases[] = {
        {"no interface camera", false, "/Aim needs a camera to work with"},
        {"the interface camera is the main one", true,
         "HUD camera and main cameras are the same. This script will do nothing."},
    };
    for (const Case& c : cases) {
        HudScene s;
        // Removed in both rows, so the second can work only with the main camera handed to it as
        // its interface camera.
        s.w->destroy(s.hud);
        s.w.frame();
        pf::GameObject* o = s.w.object("Aim");
        auto* aim = o->addComponent<ui::SGPlayerAim>();
        if (c.hudIsMain) aim->hudCamera = s.mainCam->getComponent<pf::Camera>();
        s.w.frames(2);
        EXPECT_TRUE(pf::log::contains(c.log)) << c.what;
        // Asked of the object and not through aim, which may point to a component that is gone.
        EXPECT_EQ(o->getComponent<ui::SGPlayerAim>(), nullptr) << c.what;
    }
}

TEST(HudMarkers, TheFinderMarksEveryUnitButThePlayersOnceAndDropsMarkersOfDeadOnes) {
    HudScene s;
    space::GameUnit* mine = s.unit("Ship", {0, 0, 0});
    s.player(&mine->gameObject());
    space::GameUnit* a = s.unit("DroneA", {0, 0, 100}, 30, 60);
    space::GameUnit* b = s.unit("DroneB", {20, 0, 120});
    // Made without a target, because this one serves only as the pattern from which the finder
    // makes its copies.
    s.marker(nullptr, true);
    // The helper returns the component and keeps the brackets, so the marker's object is reached
    // as their parent.
    pf::GameObject* proto = &s.brackets->gameObject().transform().parent()->gameObject();
    proto->setActive(false);  // a prototype never runs
    auto* finder = s.hud->addComponent<ui::HUDTargets>();
    finder->marker = proto;
    finder->range = {10, 500};
    s.w.frames(30);
    EXPECT_FALSE(pf::log::contains("Cannot instantiate"));
    // Three units exist but the player's own ship is left out. Thirty frames have passed, so a
    // finder that marked a unit again on each pass would have more than two.
    ASSERT_EQ(finder->mMarked.size(), 2u);
    for (const auto& m : finder->mMarked) {
        auto* t = m.marker->getComponent<ui::SGTarget>();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->target.get(), m.unit.get());
        EXPECT_EQ(t->range, pf::Vec2(10, 500));
        auto* bar = m.marker->getComponentInChildren<ui::SGHealthBar>();
        EXPECT_EQ(bar->unit.get(), m.unit->getComponent<space::GameUnit>()) << "its bar reads its own unit";
        EXPECT_TRUE(m.marker->activeSelf());
    }
    // The first entry belongs to DroneA, the unit made first: 30 of 60 is a half. The lines below
    // rely on the same order.
    EXPECT_NEAR(finder->mMarked[0].marker->getComponentInChildren<ui::SGHealthBar>()->factor, 0.5f, 1e-5);

    pf::Ref<pf::GameObject> aMarker = finder->mMarked[0].marker;
    s.w->destroy(&a->gameObject());
    s.w.frames(30);
    EXPECT_FALSE(aMarker) << "a marker goes with its unit";
    // The finder must also forget the entry, and the one left has to be the other drone's.
    EXPECT_EQ(finder->mMarked.size(), 1u);
    EXPECT_EQ(finder->mMarked[0].unit.get(), &b->gameObject());
    EXPECT_TRUE(proto) << "the prototype stays";
}

TEST(HudMarkers, HealthBarAndTargetReticleWireTheMarkerTheyMake) {
    HudScene s;
    // Registered under the name that both components give as their prefab, which is how they find
    // it.
    s.w->scenes().registerTemplate("UnitMarker", pf::Json::parse(R"({"name": "UnitMarker",
        "components": [{"type": "SGTarget"}],
        "children": [{"name": "Bar", "components": [{"type": "SGSprite"}, {"type": "SGHealthBar"}]},
                     {"name": "Power", "components": [{"type": "SGSprite"}, {"type": "SGPowerBar"}]}]})"),
                                   "UnitMarker");
    // The marker is made once the local player has a unit.
    pf::GameObject* ship = s.w.object("Ship");
    ship->addComponent<space::GameUnit>();
    ship->addComponent<space::Player>();
    space::GameUnit* u = s.unit("Drone", {0, 0, 100});
    auto* gen = u->gameObject().addComponent<space::PowerGenerator>();
    // The component sits on a child on purpose: the unit and generator are found on the drone
    // above it, while the marker's target is the mount itself.
    pf::GameObject* mount = s.w.object("Mount", &u->gameObject());
    auto* hb = mount->addComponent<ui::HealthBar>();
    hb->prefab = "UnitMarker";
    hb->range = {5, 50};
    // No range is set on this one, so its default can be checked below.
    auto* tr = s.unit("Rock", {0, 0, 90})->gameObject().addComponent<ui::TargetReticle>();
    tr->prefab = "UnitMarker";
    s.w.frames(3);

    pf::GameObject* made = hb->instantiatedObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getComponentInChildren<ui::SGHealthBar>()->unit.get(), u) << "the unit above the component";
    EXPECT_EQ(made->getComponentInChildren<ui::SGPowerBar>()->generator.get(), gen);
    EXPECT_EQ(made->getComponent<ui::SGTarget>()->target.get(), mount);
    EXPECT_EQ(made->getComponent<ui::SGTarget>()->range, pf::Vec2(5, 50));

    pf::GameObject* reticle = tr->instantiatedObject();
    ASSERT_NE(reticle, nullptr);
    EXPECT_EQ(reticle->getComponent<ui::SGTarget>()->target.get(), &tr->gameObject());
    EXPECT_EQ(reticle->getComponent<ui::SGTarget>()->range, pf::Vec2(35, 300)) << "its own default range";
}

TEST(HudStatsText, TheSharedLineShowsAsPlainTextAndTheSpeedAsAWholeNumber) {
    HudScene s;
    pf::GameObject* text = s.w.object("Speed");
    auto* fg = text->addComponent<pf::TextMesh>();
    auto* bg = s.w.object("Shadow")->addComponent<pf::TextMesh>();
    auto* stats = text->addComponent<ui::HUDStats>();
    stats->foreground = fg;
    stats->background = bg;
    // text() returns a reference to the world's shared line, so assigning to it changes what the
    // HUDStats component shows on its next frame.
    ui::HUDStats::text(s.w.world()) = "<color=red>x</color>";
    s.w.frames(1);
    EXPECT_EQ(fg->text, "<color=red>x</color>");
    EXPECT_EQ(bg->text, fg->text);
    // With rich text on, the tags would be taken as formatting and not shown.
    EXPECT_FALSE(fg->richText) << "shown as text, never as markup";
    EXPECT_FALSE(bg->richText);

    auto* speed = text->addComponent<ui::ShipSpeed>();
    s.w.frames(2);
    EXPECT_EQ(fg->text, "<color=red>x</color>") << "no ship: nothing written";

    pf::GameObject* ship = s.w.object("Ship");
    auto* rb = ship->addComponent<pf::Rigidbody>();
    rb->useGravity = false;
    auto* craft = ship->addComponent<space::Spaceship>();
    s.player(ship);
    s.w.frames(1);
    // Set after a frame has passed with the ship in the player's record, so the speed display
    // already has a ship to read.
    rb->setVelocity({0, 0, 12.5f});
    s.w.frames(2);
    EXPECT_EQ(speed->mControl.get(), craft);
    // Makes sure the ship really moves, so that the text compared next is not just a zero.
    ASSERT_GT(craft->currentSpeed(), 0.f);
    // The expected number comes from the ship itself: 12.5 m/s is 45 km/h, but the ship's own
    // physics may change the speed during the two frames. The value is rounded to a whole number,
    // not cut off.
    EXPECT_EQ(fg->text, std::to_string(long(std::nearbyint(craft->currentSpeed())))) << "km/h as a whole number";
    EXPECT_EQ(fg->text.find('.'), std::string::npos);
}

TEST(HudFlicker, TheAlphaStaysInItsRangeAndHoldsWhileDisabled) {
    HudScene s;
    auto* sprite = s.widget("Glow", s.mat);
    auto* f = sprite->gameObject().addComponent<ui::SGFlicker>();
    // As long as one frame, so that a new alpha can be due on each of the samples taken below.
    f->interval = 0.02f;
    f->alphaRange = {0.4f, 0.6f};
    std::vector<float> seen;
    for (int i = 0; i < 30; ++i) {
        s.w.frame();
        seen.push_back(sprite->color.a);
        EXPECT_GE(sprite->color.a, 0.4f);
        EXPECT_LE(sprite->color.a, 0.6f);
    }
    // Different extremes prove that the alpha changed at least once; the range checks alone would
    // also pass for a constant value.
    EXPECT_NE(*std::min_element(seen.begin(), seen.end()), *std::max_element(seen.begin(), seen.end())) << "it flickers";
    f->setEnabled(false);
    // Whatever alpha was reached last is kept: disabling neither restores the original colour nor
    // hides the sprite.
    const float held = sprite->color.a;
    s.w.frames(10);
    EXPECT_EQ(sprite->color.a, held);
}

}  // namespace
