// The locomotion state machine: clip choice by speed band, landings, jumps, the speed signal
// back to the motor, signal handlers and the procedural lean.
#include "HeroFixture.h"

namespace {

using herotest::HeroYard;
using herotest::heaviest;
using hero::anim::ClimbState;
using hero::anim::MainState;
using pf::Key;
using pf::Vec3;

// Drives the hero's animation component and checks the clip weights, playback speeds, states and
// signals that come out. Some tests move the real body or script the input and let frames run;
// others set a state or call a signal handler directly and look at once. The fixture spawns the
// hero and waits until it stands in Normal. Its slide helper takes the motor out, so the speed the
// animation sees is exactly the one the test sets. The lean tests at the end use a fixture of
// their own, because they choose the template before the hero is spawned.
class HeroAnimTest : public HeroYard {
protected:
    void SetUp() override {
        HeroYard::SetUp();
        spawnHero();
        settle();
        // The tests count on starting from a standing hero; one still landing would play other
        // clips and send speeds of its own.
        ASSERT_EQ(anim->mainState, MainState::Normal);
    }
    // The motor keeps out of the way; the body slides at the given velocity.
    void slide(Vec3 v, int n) {
        // Stays false after the call, so the motor does not take over in later frames of the same
        // test.
        motor->canMove = false;
        for (int i = 0; i < n; ++i) {
            // Set again before each frame so that nothing slows the slide over n frames. The
            // vertical part is kept, which leaves falling and ground contact to the physics.
            body->setVelocity({v.x, body->velocity().y, v.z});
            frames(1);
        }
    }
};

TEST_F(HeroAnimTest, ClipSettingsAreAppliedOnCreation) {
    pf::ClipPlayer& p = *clips;
    EXPECT_EQ(p["idle"].wrapMode, pf::AnimationWrapMode::Loop);
    EXPECT_EQ(p["roll"].wrapMode, pf::AnimationWrapMode::Once);
    EXPECT_EQ(p["land"].wrapMode, pf::AnimationWrapMode::ClampForever);
    EXPECT_EQ(p["sword_slash2.5"].wrapMode, pf::AnimationWrapMode::ClampForever);
    for (const char* n : {"turn_L", "turn_R", "sneak_turn_L", "sword_turn_R"}) EXPECT_FLOAT_EQ(p[n].speed, 1.1f) << n;
    EXPECT_EQ(pf::log::count("no clip"), 0u) << "the template carries every clip the hero names";
}

// One row of the speed table. The hero is spawned unturned and faces +z, so z is the speed along
// its facing and x the speed to its side.
struct Band {
    Vec3 velocity;
    bool holdS;
    const char* clip;
    float speed;  // playback speed of that clip
};

TEST_F(HeroAnimTest, LocomotionClipFollowsTheSpeedBands) {
    // The 2.6 and 3.0 rows sit on either side of the change from walk to jogging. The direction
    // (0.87, -0.5) lies about 120 degrees off the facing, between 91 and 140, so there the S key
    // alone decides whether the walk runs backwards.
    const Band bands[] = {
        {{0, 0, 0.3f}, false, "idle", 1.f},
        {{0, 0, 1.0f}, false, "walk", 1.05f},
        {{0, 0, 2.6f}, false, "walk", 1.05f},
        {{0, 0, 3.0f}, false, "jogging", 1.05f},
        {{0, 0, 6.5f}, false, "jogging", 1.5f},
        // Against the facing: reversed beyond 140 degrees, or beyond 91 while pulling back.
        {{0, 0, -1.0f}, false, "walk", -1.05f},
        {{0.87f, 0, -0.5f}, false, "walk", 1.05f},
        {{0.87f, 0, -0.5f}, true, "walk", -1.05f},
    };
    for (const Band& b : bands) {
        if (b.holdS) in().press(Key::S);
        // 40 frames are 0.8 s, time for the cross-fade to make the new clip the heaviest.
        slide(b.velocity, 40);
        EXPECT_EQ(heaviest(*clips), b.clip) << b.velocity.x << "," << b.velocity.z;
        EXPECT_FLOAT_EQ((*clips)[b.clip].speed, b.speed) << b.clip;
        if (b.holdS) in().release(Key::S);
        // A rest between rows, so that the clip of one row does not carry its weight into the
        // next.
        slide({0, 0, 0}, 20);
    }
}

TEST_F(HeroAnimTest, TurningOnTheSpotPlaysTheTurnClipsAndCatchesUp) {
    in().setMouseDelta(-20, 0);
    // The mouse movement is used up in this frame. The frames after it show the remembered facing
    // catching up with a hero that no longer turns.
    frames(1);
    frames(2);
    EXPECT_GT((*clips)["turn_L"].weight, 0.f);
    EXPECT_GT(pf::angle(anim->rememberedForward(), heroObj->transform().forward()), 1.f);
    seconds(1.5);
    EXPECT_LE(pf::angle(anim->rememberedForward(), heroObj->transform().forward()), 1.f);
    EXPECT_EQ(heaviest(*clips), "idle");
}

TEST_F(HeroAnimTest, StopMotionPlaysOnlyWhenWIsReleasedFastEnough) {
    // 2.7 x 1.56 = 4.212 m/s is the threshold.
    for (float speed : {4.0f, 5.0f}) {
        in().press(Key::W);
        slide({0, 0, speed}, 30);
        in().release(Key::W);
        // The speed is held through the frame in which W is let go, because that is the frame that
        // decides on the stop. 4.0 lies below the threshold and 5.0 above it.
        slide({0, 0, speed}, 1);
        EXPECT_EQ(anim->stopMotionPlaying(), speed > 4.212f) << speed;
        // Standing for 40 frames lets a stop motion run out before the next speed is tried.
        slide({0, 0, 0}, 40);
    }
    // Holding W again cuts the stop short.
    in().press(Key::W);
    slide({0, 0, 5}, 30);
    in().release(Key::W);
    slide({0, 0, 5}, 3);
    ASSERT_TRUE(anim->stopMotionPlaying());
    in().press(Key::W);
    slide({0, 0, 0.1f}, 3);
    // The clip is not cut but rushed: at speed 100 a frame of 0.02 s covers 2 s of it, so it is
    // over almost at once.
    EXPECT_FLOAT_EQ((*clips)["stop"].speed, 100.f);
    EXPECT_FALSE(anim->stopMotionPlaying());
    in().release(Key::W);
}

TEST_F(HeroAnimTest, AJumpThatNeverLeavesTheGroundLandsOnTheSecondGroundedStep) {
    motor->canMove = false;
    anim->DoJump();
    EXPECT_EQ(anim->mainState, MainState::Jumping);
    // mayLand holds the landing back for one grounded step. Without it the jump would end on the
    // step it began, while the feet still touch the ground.
    EXPECT_FALSE(anim->mayLand());
    frames(1);
    EXPECT_EQ(anim->mainState, MainState::Jumping);
    EXPECT_TRUE(anim->mayLand());
    frames(1);
    EXPECT_EQ(anim->mainState, MainState::Landing);
}

TEST_F(HeroAnimTest, JumpingOffPlaysTheJumpClipAndFallsAfterIt) {
    motor->canMove = false;
    // High up, so that no ground is met while the jump clip and the start of the fall play.
    heroObj->transform().setPosition({0, 30, 0});
    body->setVelocity({0, 5, 0});
    anim->DoJump();
    frames(3);
    EXPECT_GT((*clips)["jump"].weight, 0.f);
    // Waits the clip's full length on top of the three frames already played, so the clip is over
    // for certain.
    seconds((*clips)["jump"].length());
    EXPECT_EQ(anim->mainState, MainState::Falling) << "Fall() runs once the jump clip is over";
    frames(20);
    EXPECT_EQ(heaviest(*clips), "fall");
}

TEST_F(HeroAnimTest, SoftLandingWaitsForTheTouchDownClip) {
    heroObj->transform().setPosition({0, 1.5f, 0});
    body->setVelocity({0, 0, 0});
    frames(3);
    ASSERT_EQ(anim->mainState, MainState::Falling);
    while (anim->mainState == MainState::Falling && w->time.time < 5) frames(1);
    // The loop above also ends when its time runs out; this tells a real landing from a timeout.
    ASSERT_EQ(anim->mainState, MainState::Landing);
    EXPECT_EQ(anim->impactMotion(), "land");
    // Taken in the first frame that shows Landing, so the measured time can be off by a few frames
    // of 0.02 s, which the tolerance of 0.07 allows.
    const double landed = w->time.time;
    while (anim->mainState == MainState::Landing && w->time.time < landed + 3) frames(1);
    EXPECT_EQ(anim->mainState, MainState::Normal);
    // Done once the clip is within 0.3 s of its end.
    EXPECT_NEAR(w->time.time - landed, (*clips)["land"].length() - 0.3, 0.07);
}

TEST_F(HeroAnimTest, FastLandingFinishesAtOnceButARollImpactIsNotCut) {
    motor->canMove = false;
    // Set by hand, so no fall and no impact clip come before it and the speed alone can end the
    // landing.
    anim->mainState = MainState::Landing;
    slide({0, 0, 5.5f}, 1);
    EXPECT_EQ(anim->mainState, MainState::Normal) << "above 10 x walkSpeed the landing ends at once";

    // A roll impact runs to 0.1 s before its end, however fast the hero goes meanwhile.
    anim->DoPhysx("Roll_Impact");
    anim->mainState = MainState::Landing;
    // Three slow frames let the roll impact get going first. At 5.5 m/s from the start, the test
    // could not tell a protected roll from one that never played.
    slide({0, 0, 0}, 3);
    ASSERT_TRUE(anim->impactRollPlaying());
    const float len = (*clips)["roll_impact"].length();
    while (anim->mainState == MainState::Landing && w->time.time < 20) slide({0, 0, 5.5f}, 1);
    EXPECT_EQ(anim->mainState, MainState::Normal);
    // With the next line this gives a window: the clip must have reached its last 0.1 s, less a
    // little rounding, but not its end.
    EXPECT_GE((*clips)["roll_impact"].time, len - 0.1f - 0.001f);
    EXPECT_LT((*clips)["roll_impact"].time, len - 0.1f + 0.1f);
}

TEST_F(HeroAnimTest, LandingDictatesZeroSpeedToTheMotor) {
    std::vector<float> sent;
    // Collects each speed the animation sends, in order, so the test can check both the values and
    // when the sending stops.
    anim->doSpeedDel.subscribe([&](float f) { sent.push_back(f); });
    heroObj->transform().setPosition({0, 1.5f, 0});
    in().press(Key::W);
    while (anim->mainState != MainState::Landing && w->time.time < 5) frames(1);
    ASSERT_EQ(anim->mainState, MainState::Landing);
    frames(3);
    // Needed before the loop below, which would pass on an empty list without checking a thing.
    EXPECT_FALSE(sent.empty());
    for (float f : sent) EXPECT_EQ(f, 0.f);
    // W is held, yet the hero only slows down under the drag: the dictated 0 replaces its speed.
    const float s1 = flatSpeed();
    frames(3);
    // Checked again because the drag figure below holds only if all three frames were spent
    // landing.
    ASSERT_EQ(anim->mainState, MainState::Landing);
    EXPECT_EQ(motor->currentSpeed(), 0.f);
    // Three frames at a factor of 0.87 leave about 0.659 of the speed, so 2 m/s would drop to
    // about 1.32.
    EXPECT_NEAR(flatSpeed(), s1 * 0.87f * 0.87f * 0.87f, 1e-3f);
    while (anim->mainState == MainState::Landing && w->time.time < 10) frames(1);
    const size_t n = sent.size();
    seconds(1);
    EXPECT_EQ(sent.size(), n) << "nothing is sent once the landing is over";
    // W has been held all along, so the regained speed shows that the motor follows the input
    // again after the landing.
    EXPECT_GT(flatSpeed(), 3.f);
    in().release(Key::W);
}

TEST_F(HeroAnimTest, AttackStatesDictateTheirSpeeds) {
    using A = hero::anim::AttackState;
    struct Case {
        A state;
        float speed;
    };
    std::vector<float> sent;
    anim->doSpeedDel.subscribe([&](float f) { sent.push_back(f); });
    for (Case c : {Case{A::Attack_L1, 0.2f}, Case{A::Attack_L2, 0.3f}, Case{A::Attack_R2, 0.5f},
                   Case{A::Unarmed_R2, 0.f}, Case{A::ThrowShuriken, 0.1f}}) {
        // Emptied for each case, so that the size check proves exactly one signal per call.
        sent.clear();
        anim->attackState = c.state;
        // Called directly with no frame in between, so nothing but this call can have sent the
        // value.
        anim->AtKStateSpeedSender();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_FLOAT_EQ(sent[0], c.speed);
    }
    anim->attackState = A::None;
    sent.clear();
    anim->AtKStateSpeedSender();
    EXPECT_TRUE(sent.empty()) << "no attack, no landing: nothing is sent";
}

TEST_F(HeroAnimTest, SneakingRemembersWhereItCameFrom) {
    anim->DoSneak(true);
    EXPECT_EQ(anim->mainState, MainState::Sneak);
    anim->DoSneak(false);
    EXPECT_EQ(anim->mainState, MainState::Normal);

    // Entered from a state other than Normal or Combat, the way back is unknown: it stays.
    anim->mainState = MainState::Balance;
    // Called for the state it stores: the hero is in Balance, and that is what lastMainStateValue
    // gives afterwards.
    anim->DoEvade("W");
    ASSERT_EQ(anim->lastMainStateValue(), int(MainState::Balance));
    anim->DoSneak(true);
    anim->DoSneak(false);
    EXPECT_EQ(anim->mainState, MainState::Sneak);
}

TEST_F(HeroAnimTest, ClimbSignalsSetThePoseAndAlwaysEnterClimbing) {
    struct Case {
        const char* s;
        ClimbState state;
        bool isShort;
    };
    // The rows run in order on one hero, so each starts from the pose before it. Short comes back
    // ahead of Climb's successors to set the ledge flag again, which lets Overhang prove that it
    // clears it. The unknown word must leave HangL in place.
    const Case cases[] = {{"Short", ClimbState::Short, true},       {"Edge", ClimbState::Edge, true},
                          {"Climb", ClimbState::Climb, false},      {"Short", ClimbState::Short, true},
                          {"Overhang", ClimbState::Overhang, false}, {"HangL", ClimbState::HangL, false},
                          {"bogus", ClimbState::HangL, false},      {"PreOh", ClimbState::PreOh, false},
                          {"Short", ClimbState::Short, true},       {"Top", ClimbState::Top, true},
                          {"None", ClimbState::None, false}};
    for (const Case& c : cases) {
        // No frame runs inside the loop, so the states checked are those the handler itself sets.
        // Even None enters Climbing here, and the frame after the loop is what leaves it.
        anim->DoClimb(c.s);
        EXPECT_EQ(anim->climbState, c.state) << c.s;
        EXPECT_EQ(anim->shortLedge(), c.isShort) << c.s;
        EXPECT_EQ(anim->mainState, MainState::Climbing) << c.s;
    }
    frames(1);
    EXPECT_EQ(anim->mainState, MainState::Normal) << "grounded with no climb left";
}

TEST_F(HeroAnimTest, PhysicsSignalsDriveTheRagdollStates) {
    anim->DoPhysx("Start");
    EXPECT_EQ(anim->mainState, MainState::Physic);
    anim->DoPhysx("Front");
    EXPECT_EQ(anim->standUpMotion(), "Front");
    // An unknown word must not overwrite the stand-up motion chosen by Front.
    anim->DoPhysx("nonsense");
    EXPECT_EQ(anim->standUpMotion(), "Front");
    // The stand-up clip needs a few frames to gain weight, and must get them before End returns
    // the hero to Normal.
    frames(3);
    EXPECT_GT((*clips)["stand_up"].weight, 0.f);
    anim->DoPhysx("End");
    EXPECT_EQ(anim->mainState, MainState::Normal);
    anim->DoPhysx("Land");
    EXPECT_EQ(anim->impactMotion(), "land");
}

TEST_F(HeroAnimTest, TheLeanSitsOnEachFramesPoseWithoutBuildingUp) {
    pf::Transform& root = phys->root()->transform();
    slide({2.83f, 0, 2.83f}, 150);  // 4 m/s, 45 degrees to the right of the facing
    // The lean is given 150 frames, 3 s, to build up; the bound is 40 and not 45 because it need
    // not have arrived fully.
    EXPECT_GT(anim->twist(), 40.f);
    EXPECT_GT(anim->bank(), 40.f);
    // 45 degrees of twist about the up axis and 45 x 0.3 of bank about the forward axis.
    const float a = turnedFromClips(root);
    // 45 degrees of twist and 13.5 of bank about axes at right angles combine to about 46.9
    // degrees, not to their sum of 58.5.
    EXPECT_GT(a, 44.f);
    EXPECT_LT(a, 50.f);
    // If each frame leaned the bone from its last leaned pose, seven more frames would turn it far
    // past the first reading.
    slide({2.83f, 0, 2.83f}, 7);
    EXPECT_NEAR(turnedFromClips(root), a, 0.1f) << "the same lean on a new pose, not a growing one";
    slide({0, 0, 0}, 1);
    EXPECT_EQ(anim->twist(), 0.f);
    EXPECT_LT(turnedFromClips(root), 0.01f) << "standing still leaves no lean behind";
}

// Switching the lean off mid-stride gives the lean bones back their pose: the clips' pose when
// the clips carry curves, the rest pose when they do not (nothing else would ever undo it).
struct LeanSwitch {
    const char* name;
    // A function that returns the address of a flag, so one test body can switch off either of
    // them. The lambdas below capture nothing and therefore convert to it.
    bool* (*flag)(hero::HeroAnim&);
    // Picks the template, and with it the pose the bones are measured against.
    bool clipCurves;
};

// Builds on the plain yard and not on HeroAnimTest, whose SetUp would spawn the hero before the
// template can be chosen.
class HeroLeanSwitch : public herotest::HeroYard, public ::testing::WithParamInterface<LeanSwitch> {};

TEST_P(HeroLeanSwitch, SwitchingTheLeanOffMidStrideLeavesNoBoneTwisted) {
    // Must come before spawnHero, which builds the hero from whichever template is registered by
    // then.
    if (!GetParam().clipCurves) w->scenes().registerTemplateFolder("templates");  // the plain template
    spawnHero();
    settle();
    std::vector<pf::Transform*> bones;
    for (pf::GameObject* b : {anim->rootBone.get(), anim->spine.get(), anim->spine2.get(), anim->head.get()})
        bones.push_back(&b->transform());
    std::vector<pf::Quat> rest;
    // Taken while the hero stands still, before any lean has turned the bones.
    for (pf::Transform* b : bones) rest.push_back(b->localRotation());
    motor->canMove = false;
    for (int i = 0; i < 150; ++i) {
        body->setVelocity({2.83f, body->velocity().y, 2.83f});
        frames(1);
    }
    // Without this proof of a lean, the checks below would also pass for a hero that never leaned.
    ASSERT_GT(pf::angle(bones[0]->localRotation(), rest[0]), 20.f) << "leaning mid-stride";
    *GetParam().flag(*anim) = false;
    // The hero keeps sliding after the switch, so it cannot be standing still that removes the
    // lean.
    for (int i = 0; i < 3; ++i) {
        body->setVelocity({2.83f, body->velocity().y, 2.83f});
        frames(1);
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        const float off = GetParam().clipCurves ? turnedFromClips(*bones[i]) : pf::angle(bones[i]->localRotation(), rest[i]);
        EXPECT_LT(off, 0.01f) << bones[i]->gameObject().name;
    }
}

// Two flags with two kinds of template make four cases. The name becomes part of the test's name,
// so it must consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    HeroLean, HeroLeanSwitch,
    ::testing::Values(LeanSwitch{"ProceduralMotionsOffWithCurves", [](hero::HeroAnim& a) { return &a.useProceduralMotions; }, true},
                      LeanSwitch{"MotionsOffWithCurves", [](hero::HeroAnim& a) { return &a.useMotions; }, true},
                      LeanSwitch{"ProceduralMotionsOffWithoutCurves", [](hero::HeroAnim& a) { return &a.useProceduralMotions; }, false},
                      LeanSwitch{"MotionsOffWithoutCurves", [](hero::HeroAnim& a) { return &a.useMotions; }, false}),
    [](const ::testing::TestParamInfo<LeanSwitch>& i) { return std::string(i.param.name); });

}  // namespace
