// Swimming: the floating forces at their depths, swimming and diving with the camera's pitch,
// the body's dive pitch, gravity and motor control in and out of water, splashes and rings,
// overlapping volumes, the water drag against the motor's, a ragdoll in water, and the
// camera's under-water screen effects.
#include <cmath>

#include "HeroFixture.h"
#include "hero/UnderWaterFX.h"
#include "platform/JsonValue.h"

namespace {

using herotest::HeroYard;
using pf::Vec3;

constexpr float kStep = 0.02f;
constexpr float kSurface = 20.f;  // top of the pool below
// What the water drag leaves of a velocity after one step.
constexpr float kDragKeep = 1.f - 1.4f * kStep;

int clones(pf::World& w, const std::string& name) {
    int n = 0;
    for (pf::GameObject* o : w.objects())
        if (o->name == name + "(Clone)" && !o->destroyRequested()) ++n;
    return n;
}

pf::GameObject* clone(pf::World& w, const std::string& name) {
    for (pf::GameObject* o : w.objects())
        if (o->name == name + "(Clone)" && !o->destroyRequested()) return o;
    return nullptr;
}

void expectVec(const Vec3& got, const Vec3& want, float eps, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

// A pool in the air (y 10..20, x and z -5..5) well above the yard's ground, so that only a
// floor put into it can ground the hero.
class HeroSwimTest : public HeroYard {
protected:
    pf::GameObject* pool = nullptr;

    void SetUp() override {
        HeroYard::SetUp();
        // Effects that stay, so that every one made can be counted.
        w->scenes().registerTemplate("FX_Splash", pf::Json{{"name", "FX_Splash"}});
        w->scenes().registerTemplate("FX_WaterSurf", pf::Json{{"name", "FX_WaterSurf"}});
        pool = volume("WaterTrigger", {0, 15, 0}, {10, 10, 10});
    }

    pf::GameObject* volume(const std::string& name, Vec3 centre, Vec3 size, int layer = 0) {
        pf::GameObject* o = box(name, centre, size, layer);
        o->getComponent<pf::BoxCollider>()->isTrigger = true;
        return o;
    }

    // The hero in the pool at the given depth below the surface, its camera held still by the
    // test (looking level unless a test turns it).
    void spawnSwimming(float depth = 3) {
        spawnHero({0, kSurface - depth, 0});
        camera->setEnabled(false);
        camObj->transform().setRotation(pf::identity());
        ASSERT_TRUE(swim->isSwimming);
    }

    // One step from a velocity, at a depth; the velocity after it.
    Vec3 stepFrom(float depth, Vec3 v) {
        Vec3 p = heroObj->transform().position();
        heroObj->transform().setPosition({p.x, kSurface - depth, p.z});
        body->setVelocity(v);
        w.frame();
        return body->velocity();
    }

    void lookDown(float pitch) { camObj->transform().setRotation(pf::euler(pitch, 0, 0)); }
};

// ---- floating ------------------------------------------------------------------------------------

struct FloatCase {
    const char* what;
    float depth;
    Vec3 from;
    Vec3 want;
};

TEST_F(HeroSwimTest, FloatingLiftsTheDeepSinksTheHighAndRestsInTheDeadBand) {
    spawnSwimming();
    const float lift = 2 * kStep, sink = -3 * kStep;
    const float limited = 3.f + (1.f - 3.f) * kStep * 4.f;  // the soft speed limit's pull towards 1
    const FloatCase cases[] = {
        {"too deep: lift", 3.f, {0, 0, 0}, {0, lift * kDragKeep, 0}},
        {"just below the band: lift", 1.61f, {0, 0, 0}, {0, lift * kDragKeep, 0}},
        {"too high: sink at 1.5 lift", 1.f, {0, 0, 0}, {0, sink * kDragKeep, 0}},
        {"just above the band: sink", 1.59f, {0, 0, 0}, {0, sink * kDragKeep, 0}},
        {"band, deep side: nothing", 1.604f, {0, 0, 0}, {0, 0, 0}},
        {"band, high side: nothing", 1.596f, {0, 0, 0}, {0, 0, 0}},
        {"band: no speed limit either", 1.6f, {3, 0, 0}, {3 * kDragKeep, 0, 0}},
        {"fast and deep: speed limited", 3.f, {3, 0, 0}, {limited * kDragKeep, lift * kDragKeep, 0}},
        {"slow and deep: no limit", 3.f, {2.4f, 0, 0}, {2.4f * kDragKeep, lift * kDragKeep, 0}},
    };
    for (const FloatCase& c : cases) expectVec(stepFrom(c.depth, c.from), c.want, 1e-4f, c.what);
}

TEST_F(HeroSwimTest, AHeroStandingOnTheBottomAboveTheFloatingDepthIsNotPushedDown) {
    box("Floor", {0, 18.5f, 0}, {10, 1, 10});  // top at 19: one metre below the surface
    spawnSwimming(1.f);
    heroObj->transform().setPosition({0, 19, 0});
    body->setVelocity({0, 0, 0});
    frames(3);
    ASSERT_TRUE(motor->Grounded());
    EXPECT_GT(body->velocity().y, -0.005f);
    EXPECT_NEAR(heroObj->transform().position().y, 19.f, 0.01f);
}

TEST_F(HeroSwimTest, FloatingHoldsTheHeroAtTheFloatingDepth) {
    spawnSwimming(4.f);
    seconds(20);
    EXPECT_NEAR(kSurface - heroObj->transform().position().y, swim->offsetToSurf, 0.05f);
    EXPECT_LT(pf::magnitude(body->velocity()), 0.1f);
}

// ---- swimming and diving -------------------------------------------------------------------------

struct DiveCase {
    const char* what;
    float pitch;  // camera, degrees down
    bool dives;
    float accel;
};

TEST_F(HeroSwimTest, MovementSwimsAlongTheFacingAndASteepLookDownDives) {
    spawnSwimming(1.6f);  // in the dead band: only the swimming force acts
    const float lift = 2.f, drag = 1.4f, speed = 2.5f;
    const DiveCase cases[] = {
        {"level", 0.f, false, speed},
        {"looking down 120 from up", 30.f, false, speed},
        {"140.4 rounds to 140: no dive", 50.4f, false, speed},
        {"140.6 rounds to 141: dive", 50.6f, true, speed},
        {"145: dive", 55.f, true, speed},
        {"150: still single speed", 60.f, true, speed},
        {"155: triple speed", 65.f, true, speed * 3},
    };
    in().setControllerAxis("Vertical", 1);
    for (const DiveCase& c : cases) {
        lookDown(c.pitch);
        const Vec3 v = stepFrom(1.6f, {0, 0, 0});
        const Vec3 dir = pf::normalize(Vec3{0, c.dives ? -lift * drag : 0.f, 1});
        expectVec(v, dir * c.accel * kStep * kDragKeep, 1e-4f, c.what);
        expectVec(swim->diveVector(), {0, c.dives ? -lift * drag : 0.f, 0}, 1e-5f, c.what);
    }
    // No movement key: no push, even looking straight down.
    in().setControllerAxis("Vertical", 0);
    lookDown(80);
    expectVec(stepFrom(1.6f, {0, 0, 0}), {0, 0, 0}, 1e-5f, "no keys");
}

TEST_F(HeroSwimTest, SideKeysSwimAlongTheHerosRightAndMouseXTurnsIt) {
    spawnSwimming(1.6f);
    heroObj->transform().setRotation(pf::euler(0, 90, 0));  // facing +X, right is -Z
    in().setControllerAxis("Horizontal", 1);
    expectVec(stepFrom(1.6f, {0, 0, 0}), Vec3{0, 0, -1} * 2.5f * kStep * kDragKeep, 1e-4f, "strafe");
    in().setControllerAxis("Horizontal", 0);

    in().setMouseDelta(10, 0);
    w.frame();
    // Ten pixels at rate 1 over one 0.02 s step, in radians: 0.2 rad.
    EXPECT_NEAR(pf::eulerAngles(heroObj->transform().rotation()).y, 90.f + 0.2f * pf::kRad2Deg, 0.05f);
}

TEST_F(HeroSwimTest, TheBodyPitchesTowardsTheViewWithoutPilingUp) {
    spawnSwimming(1.6f);
    pf::GameObject* root = swim->rootBone();
    ASSERT_NE(root, nullptr);
    lookDown(30);  // 120 degrees from up: the body aims at 30
    w.frame();
    EXPECT_NEAR(swim->currentAngle(), 30.f * kStep, 1e-4f);
    EXPECT_NEAR(turnedFromClips(root->transform()), 0.f, 1e-3f) << "no pitch up to 5 degrees";

    seconds(8);
    const float a = swim->currentAngle();
    EXPECT_NEAR(a, 30.f, 0.1f);
    // About the hero's right: the root's forward tilts down by the angle from where the clip put it.
    const Vec3 nowFwd = root->transform().rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(turnedFromClips(root->transform()), a, 0.2f) << "pitched once, not once per frame";
    const Vec3 posedFwd = root->transform().rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(pf::angle(posedFwd, nowFwd), a, 0.2f);
    EXPECT_LT(nowFwd.y, posedFwd.y - 0.3f) << "pitched down, towards the view";

    lookDown(65);  // beyond 150 the body aims at 140
    seconds(10);
    EXPECT_NEAR(swim->currentAngle(), 140.f, 1.f);
}

// ---- in and out of the water ---------------------------------------------------------------------

TEST_F(HeroSwimTest, EnteringSwitchesGravityAndMotorOffSplashesNextFrameAndLeavingTurnsThemBack) {
    spawnHero({20, 0, 20});
    settle();
    ASSERT_FALSE(swim->isSwimming);
    ASSERT_TRUE(body->useGravity);
    ASSERT_NE(swim->surfaceRings(), nullptr);
    EXPECT_FALSE(swim->surfaceRings()->activeSelf()) << "rings wait for the water";
    EXPECT_EQ(clones(w.world(), "FX_WaterSurf"), 1);

    heroObj->transform().setPosition({1, 17, 2});
    w.frame();
    EXPECT_TRUE(swim->isSwimming);
    EXPECT_FLOAT_EQ(swim->surfaceHeight(), kSurface);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FALSE(motor->canMove);
    EXPECT_TRUE(swim->surfaceRings()->activeSelf());
    EXPECT_EQ(clones(w.world(), "FX_Splash"), 0) << "the splash comes the frame after";
    w.frame();
    ASSERT_EQ(clones(w.world(), "FX_Splash"), 1);
    expectVec(clone(w.world(), "FX_Splash")->transform().position(), heroObj->transform().position(), 1e-4f,
              "splash at the hero");
    const Vec3 h = heroObj->transform().position();
    expectVec(swim->surfaceRings()->transform().position(), {h.x, kSurface, h.z}, 1e-4f, "rings on the surface");
    EXPECT_EQ(anim->mainState, hero::anim::MainState::Swimming);

    // The swim signal comes in every physics step of swimming.
    int raised = 0;
    swim->doSwimDel.subscribe([&] { ++raised; });
    w.frame(0.04, 2);
    EXPECT_EQ(raised, 2);

    heroObj->transform().setPosition({20, 0.05f, 20});
    w.frame();  // its step still swims: the exit comes after it
    raised = 0;
    EXPECT_FALSE(swim->isSwimming);
    EXPECT_EQ(swim->surfaceHeight(), 0.f);
    EXPECT_TRUE(body->useGravity);
    EXPECT_TRUE(motor->canMove);
    EXPECT_FALSE(swim->surfaceRings()->activeSelf());
    w.frame(0.04, 2);
    EXPECT_EQ(raised, 0) << "no swim signal out of the water";
    EXPECT_EQ(clones(w.world(), "FX_Splash"), 1) << "no splash on leaving";
}

TEST_F(HeroSwimTest, TheSwimmingSwitchAndClimbingSuspendTheForces) {
    spawnSwimming(3);
    climb->setEnabled(false);  // the test holds the climb state
    int raised = 0;
    swim->doSwimDel.subscribe([&] { ++raised; });
    swim->canSwim = false;
    expectVec(stepFrom(3, {0, 0, 0}), {0, 0, 0}, 1e-5f, "switched off");
    swim->canSwim = true;
    climb->isClimbing = true;
    expectVec(stepFrom(3, {0, 0, 0}), {0, 0, 0}, 1e-5f, "climbing");
    climb->isClimbing = false;
    EXPECT_EQ(raised, 0);
    expectVec(stepFrom(3, {0, 0, 0}), {0, 2 * kStep * kDragKeep, 0}, 1e-4f, "swimming again");
    EXPECT_EQ(raised, 1);
}

TEST_F(HeroSwimTest, LeavingTheWaterWhileClimbingKeepsTheMotorForTheClimb) {
    spawnSwimming(3);
    climb->setEnabled(false);  // the test holds the climb state
    climb->isClimbing = true;
    pool->transform().setPosition({100, 15, 0});
    w.frame();
    EXPECT_FALSE(swim->isSwimming);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FALSE(motor->canMove) << "the climb owns the body";
}

// ---- overlapping volumes -------------------------------------------------------------------------

TEST_F(HeroSwimTest, OverlappingVolumesKeepSwimmingAtTheHighestTopUntilAllAreLeft) {
    // A: x -5..5, top 20 (the pool). B: x 3..13, top 22.
    volume("WaterTrigger", {8, 17, 0}, {10, 10, 10});
    spawnSwimming(3);
    heroObj->transform().setPosition({0, 17, 0});
    w.frame();
    EXPECT_EQ(swim->volumeCount(), 1u);
    EXPECT_FLOAT_EQ(swim->surfaceHeight(), 20.f);

    heroObj->transform().setPosition({4, 17, 0});  // in both
    w.frame();
    EXPECT_EQ(swim->volumeCount(), 2u);
    EXPECT_FLOAT_EQ(swim->surfaceHeight(), 22.f);

    heroObj->transform().setPosition({10, 17, 0});  // left A, still in B
    w.frame();
    EXPECT_TRUE(swim->isSwimming);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FALSE(motor->canMove);
    EXPECT_FLOAT_EQ(swim->surfaceHeight(), 22.f);

    heroObj->transform().setPosition({4, 17, 0});  // back into A: no second splash
    w.frame();
    w.frame();
    EXPECT_EQ(clones(w.world(), "FX_Splash"), 1);

    heroObj->transform().setPosition({0, 17, 0});  // left B, still in A: the surface drops
    w.frame();
    EXPECT_TRUE(swim->isSwimming);
    EXPECT_FLOAT_EQ(swim->surfaceHeight(), 20.f);

    heroObj->transform().setPosition({30, 17, 0});  // out of both
    w.frame();
    EXPECT_FALSE(swim->isSwimming);
    EXPECT_EQ(swim->surfaceHeight(), 0.f);
    EXPECT_TRUE(body->useGravity);
    EXPECT_TRUE(motor->canMove);
}

TEST_F(HeroSwimTest, AVolumeRemovedAroundTheHeroEndsSwimming) {
    pf::GameObject* upper = volume("WaterTrigger", {0, 17, 0}, {10, 10, 10});  // top 22
    spawnSwimming(3);
    ASSERT_FLOAT_EQ(swim->surfaceHeight(), 22.f);
    w->destroy(upper);
    frames(2);
    EXPECT_TRUE(swim->isSwimming);
    EXPECT_FLOAT_EQ(swim->surfaceHeight(), 20.f);
    pool->setActive(false);
    frames(2);
    EXPECT_FALSE(swim->isSwimming);
    EXPECT_TRUE(body->useGravity);
    EXPECT_TRUE(motor->canMove);
}

TEST_F(HeroSwimTest, OnlyVolumesNamedWaterTriggerCount) {
    volume("Waterfall", {40, 15, 0}, {10, 10, 10});
    spawnHero({40, 17, 0});
    EXPECT_FALSE(swim->isSwimming);
    EXPECT_TRUE(body->useGravity);
}

// ---- the drag race -------------------------------------------------------------------------------

class HeroSwimDragOrder : public HeroSwimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeroSwimDragOrder, WaterDragWinsOverTheMotorsWhateverTheOrder) {
    const bool swimFirst = GetParam();
    pf::GameObject* o = w.object("Swimmer");
    o->setLayer(herotest::kHeroLayer);
    o->transform().setPosition({0, kSurface - 1.6f, 0});
    auto* rb = o->addComponent<pf::Rigidbody>();
    rb->mass = 70;
    auto* cap = o->addComponent<pf::CapsuleCollider>();
    cap->center = {0, 0.9f, 0};
    cap->radius = 0.3f;
    cap->height = 1.8f;
    hero::HeroSwim* s = nullptr;
    hero::HeroMotor* m = nullptr;
    if (swimFirst) {
        s = o->addComponent<hero::HeroSwim>();
        m = o->addComponent<hero::HeroMotor>();
    } else {
        m = o->addComponent<hero::HeroMotor>();
        s = o->addComponent<hero::HeroSwim>();
    }
    w.frame();
    ASSERT_TRUE(s->isSwimming);
    ASSERT_FALSE(m->canMove);
    o->transform().setPosition({0, kSurface - 1.6f, 0});
    rb->setVelocity({1, 0, 0});
    w.frame();
    EXPECT_FLOAT_EQ(rb->drag, s->waterDrag);
    EXPECT_NEAR(rb->velocity().x, kDragKeep, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(HeroSwim, HeroSwimDragOrder, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "SwimCreatedFirst" : "MotorCreatedFirst"; });

// ---- climbs and ragdolls in the water ------------------------------------------------------------

TEST_F(HeroSwimTest, LeavingAClimbInTheWaterDoesNotGiveTheMotorBack) {
    spawnSwimming(3);
    climb->isClimbing = true;
    climb->ExitClimb();
    EXPECT_FALSE(motor->canMove);
    w.frame();
    EXPECT_FALSE(motor->canMove);
    EXPECT_FALSE(body->useGravity);
    // Out of the water it does.
    pool->transform().setPosition({100, 15, 0});
    w.frame();
    EXPECT_TRUE(motor->canMove);
    climb->isClimbing = true;
    climb->ExitClimb();
    EXPECT_TRUE(motor->canMove);
}

TEST_F(HeroSwimTest, ARagdollEndingInTheWaterDoesNotGiveTheMotorBack) {
    spawnSwimming(3);
    phys->StartRagdoll();
    ASSERT_TRUE(phys->isRagdoll);
    w.frame();
    phys->EndRagdoll();
    EXPECT_FALSE(phys->isRagdoll);
    EXPECT_FALSE(motor->canMove);
    EXPECT_FALSE(body->useGravity);
    frames(2);
    EXPECT_FALSE(motor->canMove);
    EXPECT_TRUE(swim->isSwimming);
}

TEST_F(HeroSwimTest, ARagdollFloatsAndLeavingTheWaterAsOneKeepsGravityAndMotorOff) {
    spawnSwimming(3);
    phys->StartRagdoll();
    w.frame();
    // Every bone body floats with the water drag.
    int bodies = 0;
    for (const auto& ref : phys->ragdollBones()) {
        pf::GameObject* b = ref.get();
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->getComponent<pf::Rigidbody>()->drag, swim->waterDrag) << b->name;
        ++bodies;
    }
    EXPECT_GT(bodies, 5);

    pool->transform().setPosition({100, 15, 0});
    w.frame();
    EXPECT_FALSE(swim->isSwimming);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FALSE(motor->canMove);
    // The ragdoll's end gives the motor back and, out of the water, gravity too.
    phys->EndRagdoll();
    EXPECT_TRUE(motor->canMove);
    EXPECT_TRUE(body->useGravity);
}

TEST_F(HeroSwimTest, ARagdollAtRestInTheWaterIsEnded) {
    spawnSwimming(3);
    phys->StartRagdoll();
    // Held still: the water sees it at rest.
    pf::Rigidbody* rootBody = phys->root()->getComponent<pf::Rigidbody>();
    rootBody->isKinematic = true;
    rootBody->setVelocity({0, 0, 0});
    phys->end = false;
    w.frame();
    EXPECT_TRUE(phys->end || !phys->isRagdoll);
    frames(2);
    EXPECT_FALSE(phys->isRagdoll);
    EXPECT_FALSE(motor->canMove) << "still in the water";
}

TEST_F(HeroSwimTest, AMissingEffectTemplateIsReportedOnceAndSwimmingGoesOn) {
    w->scenes().unregisterTemplate("FX_Splash");
    spawnHero({20, 0, 20});
    settle();
    heroObj->transform().setPosition({0, 17, 0});
    frames(2);
    EXPECT_TRUE(swim->isSwimming);
    EXPECT_EQ(clones(w.world(), "FX_Splash"), 0);
}

// ---- the camera under water ----------------------------------------------------------------------

class HeroUnderWaterTest : public ::testing::Test {
protected:
    wpt::TestWorld w;
    pf::GameObject* cam = nullptr;
    pf::BlurEffect* blur = nullptr;
    pf::GlowEffect* glow = nullptr;
    hero::UnderWaterFX* fx = nullptr;

    void SetUp() override {
        // What the water template puts there: the volume and the surface, both on the water
        // layer, meeting at the surface (y 2).
        auto* v = w.object("UnderWaterVolume");
        v->setLayer(4);
        v->transform().setPosition({0, 0, 0});
        auto* vb = v->addComponent<pf::BoxCollider>();
        vb->size = {10, 4, 10};
        vb->isTrigger = true;
        auto* s = w.object("Undara_Object");
        s->setLayer(4);
        s->transform().setPosition({0, 2, 0});
        s->addComponent<pf::BoxCollider>()->size = {10, 0.02f, 10};

        cam = w.object("Camera");
        cam->transform().setPosition({0, 5, 0});
        cam->addComponent<pf::Camera>();
        blur = cam->addComponent<pf::BlurEffect>();
        glow = cam->addComponent<pf::GlowEffect>();
        cam->addComponent<pf::SphereCollider>();
        cam->addComponent<pf::Rigidbody>();
        fx = cam->addComponent<hero::UnderWaterFX>();
        w.frame();
    }
    void moveTo(float y) { cam->transform().setPosition({0, y, 0}); }
    void frames(int n) { w.frames(n); }
};

TEST_F(HeroUnderWaterTest, StartUpSetsTheCameraUpAsAWaterSensorWithTheEffectsOff) {
    EXPECT_FALSE(blur->enabled());
    EXPECT_FALSE(glow->enabled());
    EXPECT_EQ(glow->glowIntensity, 0.f);
    auto* sphere = cam->getComponent<pf::SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->radius, 0.2f);
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_TRUE(cam->getComponent<pf::Rigidbody>()->isKinematic);
    EXPECT_EQ(cam->layer(), 4);
}

TEST_F(HeroUnderWaterTest, TheEffectsFollowTheCrossingOneFrameLate) {
    moveTo(0);
    w.frame();
    EXPECT_TRUE(fx->underWater());
    EXPECT_FALSE(blur->enabled()) << "not in the frame of the crossing";
    w.frame();
    EXPECT_TRUE(blur->enabled());
    EXPECT_TRUE(glow->enabled());
    EXPECT_EQ(glow->glowIntensity, 0.f) << "on, but showing no glow";

    moveTo(5);
    w.frame();
    EXPECT_FALSE(fx->underWater());
    EXPECT_TRUE(blur->enabled());
    w.frame();
    EXPECT_FALSE(blur->enabled());
    EXPECT_FALSE(glow->enabled());
}

TEST_F(HeroUnderWaterTest, PassingThroughTheSurfaceKeepsTheEffectsOnBelowIt) {
    moveTo(1.9f);  // in the volume and touching the surface
    frames(2);
    ASSERT_TRUE(blur->enabled());
    moveTo(0);  // leaves the surface, still in the volume
    frames(3);
    EXPECT_TRUE(blur->enabled());
    EXPECT_TRUE(glow->enabled());
    moveTo(2.1f);  // out of the volume, still touching the surface from above
    frames(3);
    EXPECT_TRUE(blur->enabled());
    moveTo(5);
    frames(2);
    EXPECT_FALSE(blur->enabled());
}

TEST_F(HeroUnderWaterTest, CollidersOffTheWaterLayerAreIgnored) {
    auto* o = w.object("Fog");
    o->transform().setPosition({20, 0, 0});
    auto* b = o->addComponent<pf::BoxCollider>();
    b->size = {4, 4, 4};
    b->isTrigger = true;
    cam->transform().setPosition({20, 0, 0});
    frames(3);
    EXPECT_FALSE(fx->underWater());
    EXPECT_FALSE(blur->enabled());
}

TEST_F(HeroUnderWaterTest, AGlowSwitchedOnByHandIsLeftAloneOnTheWayIn) {
    glow->setEnabled(true);
    moveTo(0);
    frames(2);
    EXPECT_TRUE(blur->enabled());
    EXPECT_TRUE(glow->enabled());
}

}  // namespace
