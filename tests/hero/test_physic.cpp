// Impacts and the ragdoll: grading by relative speed, the ragdoll's start and upkeep, standing
// up from the back or the front, and the faults around it (stale stand-ups, gravity, missing
// set-up).
#include "HeroFixture.h"
#include "platform/JsonValue.h"

namespace {

using herotest::HeroYard;
using pf::Vec3;

// Drives the hero's impact grading and ragdoll in a running test world and judges them by the
// recorded signals, the flags of the hero's components and the clones of the dust effect. A test
// either feeds a hand-built collision to onCollisionEnter, calls StartRagdoll itself or lets the
// hero really fall. Where the stand-up matters, layRoot pins the root bone, so that pose and
// height are inputs rather than results of the simulation. Signals pile up until cleared, so a
// test that runs several ragdolls clears them before each round.
pf::Collision contact(float speed, Vec3 point = {0, 0, 0}) {
    pf::Collision c;
    c.relativeVelocity = {0, speed, 0};
    pf::ContactPoint p;
    p.point = point;
    p.normal = {0, 1, 0};
    c.contacts.push_back(p);
    return c;
}

// The "(Clone)" suffix keeps the template's own name from matching, and objects already marked for
// destruction are left out although the world still lists them.
int clones(pf::World& w, const std::string& name) {
    int n = 0;
    for (pf::GameObject* o : w.objects())
        if (o->name == name + "(Clone)" && !o->destroyRequested()) ++n;
    return n;
}

class HeroPhysicTest : public HeroYard {
protected:
    void SetUp() override {
        HeroYard::SetUp();
        // A dust that stays, so that every one made can be counted.
        w->scenes().registerTemplate("FX_Dust", pf::Json{{"name", "FX_Dust"}});
        spawnHero();
        settle();
        // Drops whatever spawning and settling recorded, so that counts and front() in the tests
        // start from the test's own actions.
        physSignals.seen.clear();
    }
    pf::GameObject* root() { return phys->root(); }
    pf::Rigidbody* rootBody() { return root()->getComponent<pf::Rigidbody>(); }
    // Holds the root bone still, lying with its forward along `facing`, `height` above ground.
    // The hero object (which follows the root) floats meanwhile, so that it does not drag the
    // held bone down with it.
    void layRoot(Vec3 facing, float height) {
        body->useGravity = false;
        body->setVelocity({0, 0, 0});
        heroObj->transform().setPosition({0, height, 0});  // where following the root takes it
        // StartRagdoll makes the bones non-kinematic, so layRoot has to come after it; called
        // before, the hold would be undone and the bone would fall.
        rootBody()->isKinematic = true;
        // World forward serves as the up hint because facing may point straight up or down, where
        // the usual vertical hint would be parallel to it and leave the roll undefined.
        root()->transform().setRotation(pf::lookRotation(facing, pf::vec::forward));
        root()->transform().setPosition({0, height, 0});
    }
};

struct ImpactCase {
    float speed;
    const char* signal;
    bool ragdoll;
};

// Pins the grades from both sides: 8 still only lands, 9 is a roll impact without a ragdoll, 10
// starts one. The case that starts the ragdoll must stay last, since contacts are ignored from
// then on and a later case would record nothing.
TEST_F(HeroPhysicTest, ImpactsAreGradedByRelativeSpeed) {
    const ImpactCase cases[] = {
        {0.5f, "Land", false}, {8.f, "Land", false}, {9.f, "Roll_Impact", false}, {10.f, "Roll_Impact", true}};
    for (const ImpactCase& c : cases) {
        physSignals.seen.clear();
        phys->onCollisionEnter(contact(c.speed));
        ASSERT_FALSE(physSignals.seen.empty()) << c.speed;
        // The grade is the first signal; at speed 10 "Start" is recorded as well, so the list is
        // not compared as a whole.
        EXPECT_EQ(physSignals.seen.front(), c.signal) << c.speed;
        EXPECT_EQ(phys->isRagdoll, c.ragdoll) << c.speed;
        EXPECT_EQ(physSignals.has("Start"), c.ragdoll) << c.speed;
    }
    EXPECT_EQ(anim->impactMotion(), "roll_impact");
    EXPECT_EQ(anim->mainState, hero::anim::MainState::Physic);
    // During the ragdoll contacts are ignored.
    physSignals.seen.clear();
    phys->onCollisionEnter(contact(3));
    phys->onCollisionEnter(contact(30));
    EXPECT_TRUE(physSignals.seen.empty());
}

TEST_F(HeroPhysicTest, ARealHardLandingStartsTheRagdollAndASoftOneOnlyLands) {
    // Falling 0.3 from a speed of 4 adds little, so the hero arrives far below the 9 that counts
    // as a roll impact; the second drop, at 14, is well past the 10 that starts a ragdoll.
    heroObj->transform().setPosition({0, 0.3f, 0});
    body->setVelocity({0, -4, 0});
    frames(10);
    EXPECT_TRUE(physSignals.has("Land"));
    EXPECT_FALSE(phys->isRagdoll);

    physSignals.seen.clear();
    heroObj->transform().setPosition({0, 0.5f, 0});
    body->setVelocity({0, -14, 0});
    frames(5);
    EXPECT_TRUE(physSignals.has("Roll_Impact"));
    EXPECT_TRUE(physSignals.has("Start"));
    EXPECT_TRUE(phys->isRagdoll);
    EXPECT_EQ(clones(w.world(), "FX_Dust"), 1) << "dust at the contact";
}

TEST_F(HeroPhysicTest, RagdollStartHandsTheBonesTheHerosMomentum) {
    body->setVelocity({3, 1, 0});
    phys->StartRagdoll();
    EXPECT_TRUE(phys->isRagdoll);
    EXPECT_FALSE(phys->startRequest);
    EXPECT_FALSE(motor->canMove);
    EXPECT_FALSE(climb->canClimb);
    EXPECT_FALSE(anim->useProceduralMotions);
    EXPECT_FALSE(clips->enabled());
    // Without a minimum count an empty bone list would skip the loop and let the test pass
    // unchecked.
    ASSERT_GE(phys->ragdollBones().size(), 10u);
    for (auto& ref : phys->ragdollBones()) {
        pf::GameObject* b = ref.get();
        auto* rb = b->getComponent<pf::Rigidbody>();
        EXPECT_FALSE(rb->isKinematic) << b->name;
        EXPECT_FALSE(b->getComponent<pf::Collider>()->isTrigger) << b->name;
        EXPECT_EQ(rb->drag, 0.f);
        // Each bone gets 1.2 times the hero's velocity plus 4 downwards: {3, 1, 0} becomes {3.6,
        // -2.8, 0}. No frame may run before this check, or gravity and contacts would change the
        // values.
        EXPECT_TRUE(pf::approx(rb->velocity(), Vec3{3 * 1.2f, 1 * 1.2f - 4, 0}, 1e-4f)) << b->name;
    }
}

TEST_F(HeroPhysicTest, TheHeroFollowsTheRootBoneWhileLimp) {
    phys->endRagdollForce = -1;  // no stand-up during the look
    phys->StartRagdoll();
    seconds(1.5);
    const Vec3 r = root()->transform().position();
    const Vec3 h = heroObj->transform().position();
    EXPECT_TRUE(pf::approx(r, h, 1e-3f)) << "the hero object lands on the root bone";
    EXPECT_LT(r.y, 0.6f) << "the body fell down";
}

TEST_F(HeroPhysicTest, AFallenHeroGetsUpByItselfOnceTheBodyRests) {
    body->setVelocity({2, 0, 1});
    phys->StartRagdoll();
    // How long the tumble takes is not fixed, so the loop waits for "End" but gives up after 400
    // frames and lets the expectations fail instead of hanging.
    for (int i = 0; i < 400 && !physSignals.has("End"); ++i) frames(1);
    EXPECT_TRUE(physSignals.has("Back") || physSignals.has("Front"));
    EXPECT_TRUE(physSignals.has("End"));
    EXPECT_TRUE(motor->canMove);
}

TEST_F(HeroPhysicTest, StandUpChoosesBackOrFrontAndReturnsControlAfterTheMotion) {
    struct Case {
        Vec3 facing;
        const char* side;
        const char* clip;
    };
    // The vertical part of the root's forward picks the side. The last two cases lie almost level
    // and close in on the switch: about 0.05 up still means the back, about 0.29 down means the
    // front.
    for (Case c : {Case{{0, 1, 0}, "Back", "stand_up_back"}, Case{{0.1f, -1, 0}, "Front", "stand_up"},
                   Case{{1, 0.05f, 0}, "Back", "stand_up_back"}, Case{{1, -0.3f, 0}, "Front", "stand_up"}}) {
        physSignals.seen.clear();
        phys->StartRagdoll();
        layRoot(c.facing, 0.15f);
        for (int i = 0; i < 5 && !physSignals.has(c.side); ++i) frames(1);
        EXPECT_EQ(physSignals.count(c.side), 1u) << c.side;
        EXPECT_FALSE(phys->isRagdoll);
        EXPECT_TRUE(clips->enabled());
        EXPECT_EQ(anim->standUpMotion(), c.side);
        frames(3);
        EXPECT_GT((*clips)[c.clip].weight, 0.f) << c.clip;
        EXPECT_FALSE(motor->canMove) << "control comes back only after the stand-up motion";
        seconds(0.7);
        EXPECT_EQ(physSignals.count("End"), 1u);
        EXPECT_TRUE(motor->canMove);
        EXPECT_TRUE(anim->useProceduralMotions);
        for (auto& ref : phys->ragdollBones()) {
            // Undoes what StartRagdoll did to the bones; left dynamic and solid, they would go on
            // simulating against the animated hero.
            EXPECT_TRUE(ref->getComponent<pf::Rigidbody>()->isKinematic);
            EXPECT_TRUE(ref->getComponent<pf::Collider>()->isTrigger);
        }
        EXPECT_EQ(anim->mainState, hero::anim::MainState::Normal);
        seconds(0.5);
    }
}

TEST_F(HeroPhysicTest, StandUpFacesAlongTheBody) {
    struct Case {
        Vec3 facing, right;  // the root bone's forward and right (which runs to the feet)
        const char* side;
        Vec3 expected;       // where the hero looks afterwards
    };
    for (Case c : {Case{{0, 1, 0}, {1, 0, 0}, "Back", {1, 0, 0}}, Case{{0, -1, 0}, {1, 0, 0}, "Front", {-1, 0, 0}}}) {
        physSignals.seen.clear();
        phys->StartRagdoll();
        layRoot(c.facing, 0.15f);
        // Replaces layRoot's rotation, whose roll comes from a fixed hint, with one that also
        // fixes the right axis. The up vector is facing x right: facing {0, 1, 0} and right {1, 0,
        // 0} give {0, 0, -1}.
        root()->transform().setRotation(pf::lookRotation(c.facing, pf::cross(c.right, c.facing) * -1.f));
        ASSERT_LT(pf::magnitude(root()->transform().right() - c.right), 1e-3f);
        for (int i = 0; i < 5 && !physSignals.has(c.side); ++i) frames(1);
        ASSERT_TRUE(physSignals.has(c.side));
        EXPECT_LT(pf::angle(heroObj->transform().forward(), c.expected), 1.f)
            << "from the back the hero faces its feet, from the front its head";
        EXPECT_NEAR(heroObj->transform().up().y, 1.f, 1e-4f) << "a turn about the vertical only";
        seconds(1.2);
    }
}

TEST_F(HeroPhysicTest, RestingInTheAirStaysARagdoll) {
    phys->StartRagdoll();
    // Same pose as the face-up case that stands up from 0.15, so only the height can hold the
    // stand-up back.
    layRoot({0, 1, 0}, 3.f);
    seconds(0.5);
    EXPECT_TRUE(phys->isRagdoll) << "the stand-up is retried while the motor finds no ground";
    EXPECT_FALSE(physSignals.has("Back"));
}

TEST_F(HeroPhysicTest, KeyEEndsTheRagdollAtOnce) {
    phys->StartRagdoll();
    frames(2);
    in().tap(pf::Key::E);
    frames(1);
    EXPECT_FALSE(phys->isRagdoll);
    EXPECT_EQ(physSignals.count("End"), 1u);
    // The key skips the stand-up motion altogether, which is why control is back within the same
    // frame.
    EXPECT_FALSE(physSignals.has("Back") || physSignals.has("Front"));
    EXPECT_TRUE(motor->canMove);
}

TEST_F(HeroPhysicTest, EPressedAsTheStandUpStartsEndsTwiceWithinOneRagdoll) {
    phys->endRagdollForce = -1;  // hold the stand-up back until the body lies still
    phys->StartRagdoll();
    layRoot({0, 1, 0}, 0.15f);
    frames(3);
    ASSERT_FALSE(physSignals.has("Back"));
    // Releases the held stand-up in the very frame that also sees the key, so both ways of ending
    // meet.
    phys->endRagdollForce = 0.1f;
    in().tap(pf::Key::E);
    frames(1);
    EXPECT_TRUE(physSignals.has("Back"));
    EXPECT_EQ(physSignals.count("End"), 1u);
    seconds(0.8);
    EXPECT_EQ(physSignals.count("End"), 2u) << "the stand-up of the same ragdoll still ends it";
    // Together with the 0.8 s above this outlasts the stand-up motion and the 0.3 s by which each
    // end's dust is delayed.
    seconds(0.4);
    EXPECT_EQ(clones(w.world(), "FX_Dust"), 2) << "one dust per end";
}

TEST_F(HeroPhysicTest, AStandUpOfAnEarlierRagdollDoesNotEndALaterOne) {
    phys->StartRagdoll();
    layRoot({0, 1, 0}, 0.15f);
    for (int i = 0; i < 5 && !physSignals.has("Back"); ++i) frames(1);
    ASSERT_TRUE(physSignals.has("Back"));
    const unsigned first = phys->ragdollSerial();
    // Still inside the stand-up motion, so its hand-back of control is pending when the next hit
    // comes.
    seconds(0.3);
    // Hit again before the first stand-up has handed control back, landing in the air.
    phys->onCollisionEnter(contact(12));
    ASSERT_TRUE(phys->isRagdoll);
    EXPECT_EQ(phys->ragdollSerial(), first + 1);
    // In the air the new ragdoll cannot begin a stand-up of its own, so an "End" could only come
    // from the old one.
    layRoot({0, 1, 0}, 3.f);
    seconds(0.8);
    EXPECT_TRUE(phys->isRagdoll) << "the stale stand-up left the new ragdoll alone";
    EXPECT_EQ(physSignals.count("End"), 0u);
    EXPECT_FALSE(motor->canMove);
}

TEST_F(HeroPhysicTest, EndingOutsideWaterSwitchesGravityBackOn) {
    body->useGravity = false;  // as the water leaves it
    phys->StartRagdoll();
    phys->EndRagdoll();
    EXPECT_TRUE(body->useGravity);

    body->useGravity = false;
    // Set by hand and checked before any frame runs, so the swim component has no chance to
    // correct it.
    swim->isSwimming = true;
    phys->StartRagdoll();
    phys->EndRagdoll();
    EXPECT_FALSE(body->useGravity) << "still floating: the water keeps gravity off";
}

TEST_F(HeroPhysicTest, EndRequestFromOutsideEndsTheRagdollNextFrame) {
    phys->StartRagdoll();
    frames(1);
    phys->end = true;
    frames(1);
    EXPECT_FALSE(phys->isRagdoll);
    // The request is used up when honoured; left set, it would also end the ragdoll started next.
    EXPECT_FALSE(phys->end);
    phys->startRequest = true;
    frames(1);
    EXPECT_TRUE(phys->isRagdoll) << "a start request is honoured the same way";
}

TEST_F(HeroPhysicTest, DustFollowsTheImpactAndTheEnd) {
    phys->onCollisionEnter(contact(12, {1, 0, 2}));
    ASSERT_EQ(clones(w.world(), "FX_Dust"), 1);
    // The 1.3 s delay plus three frames of 0.02 s; the 0.34 s below is likewise 0.3 s plus two
    // frames.
    seconds(1.36);
    EXPECT_EQ(clones(w.world(), "FX_Dust"), 2) << "a second dust 1.3 s later";
    phys->EndRagdoll();
    seconds(0.34);
    EXPECT_EQ(clones(w.world(), "FX_Dust"), 3) << "and one 0.3 s after the end";
}

// ---- set-up faults ------------------------------------------------------------------------------

class HeroPhysicSetupTest : public HeroYard {};

TEST_F(HeroPhysicSetupTest, NoRootBoneSwitchesTheRagdollOffAndIsLoggedOnce) {
    auto* o = w.object("Bare");
    o->addComponent<pf::Rigidbody>();
    o->addComponent<pf::CapsuleCollider>();
    auto* p = o->addComponent<hero::HeroPhysic>();
    herotest::Recorder rec;
    p->doPhysDel.subscribe([&](std::string s) { rec.seen.push_back(s); });
    w.frame();
    p->onCollisionEnter(contact(20));
    p->onCollisionEnter(contact(20));
    // Tries the second way into a ragdoll, which must fail as quietly as the two hard impacts and
    // add no further log line.
    p->startRequest = true;
    w.frames(3);
    EXPECT_EQ(rec.count("Roll_Impact"), 2u) << "impacts are still graded";
    EXPECT_FALSE(rec.has("Start"));
    EXPECT_FALSE(p->isRagdoll);
    EXPECT_EQ(pf::log::count("no bone named \"root\""), 1u);
}

TEST_F(HeroPhysicSetupTest, MissingEffectTemplateIsLoggedOnceAndShowsNothing) {
    // Has to happen before the hero spawns, which is why this fixture, unlike HeroPhysicTest,
    // leaves spawning to the test.
    w->scenes().unregisterTemplate("FX_Dust");
    spawnHero();
    settle();
    phys->onCollisionEnter(contact(12));
    phys->EndRagdoll();
    // Long enough for both delayed dusts, 1.3 s after the impact and 0.3 s after the end, to come
    // due without a second log line.
    seconds(1.5);
    EXPECT_EQ(clones(w.world(), "FX_Dust"), 0);
    EXPECT_EQ(pf::log::count("no effect template \"FX_Dust\""), 1u);
}

}  // namespace
