// Fighting: drawing and holstering the sword, the unarmed and sword attack chains with their
// timing windows, the speeds the attacks dictate to the motor, the sword stance, the four
// dodge rolls, and the blade trail on the hero.
#include <functional>

#include "HeroFixture.h"
#include "hero/TrailFX.h"
#include "platform/MeshRenderer.h"

namespace {

using herotest::HeroYard;
using herotest::heaviest;
using herotest::Recorder;
using hero::anim::AttackState;
using hero::anim::EvadeState;
using hero::anim::MainState;
using pf::Key;
using pf::Vec3;

// The hero is spawned and settled before the recorders subscribe, so both lists start empty and
// hold only what the animator sends afterwards. Tests clear them again right before the part they
// measure.
class HeroCombatTest : public HeroYard {
protected:
    Recorder melee;
    std::vector<float> speeds;

    void SetUp() override {
        HeroYard::SetUp();
        spawnHero();
        settle();
        // The delegates are hooked up only from a settled Normal state; the fatal assert ends the
        // set-up early if the hero has not got there.
        ASSERT_EQ(anim->mainState, MainState::Normal);
        anim->doMeleeDel.subscribe([this](std::string s) { melee.seen.push_back(s); });
        anim->doSpeedDel.subscribe([this](float f) { speeds.push_back(f); });
    }
    // Returned by reference, so time, weight and speed read through it are the live values of the
    // clip, not a snapshot.
    pf::AnimationState& clip(const char* n) { return (*clips)[n]; }
    // One frame in which the key or button goes down (released in the next).
    void hit(Key k) {
        in().tap(k);
        frames(1);
    }
    void fire1() { hit(Key::Mouse0); }
    void fire2() { hit(Key::Mouse1); }
    // Frames until the condition holds (at most `limit` seconds); the frames it took.
    int until(const std::function<bool()>& cond, double limit = 5) {
        // The condition is tested before the first frame, so a condition that already holds costs
        // no frames and returns 0. The limit is turned into 0.02 s frames: 5 s gives about 250. On
        // a timeout the expectation fails but the test goes on, and the condition is evaluated
        // once more, so it must have no side effects.
        int n = 0;
        while (!cond() && n < int(limit / 0.02)) {
            frames(1);
            ++n;
        }
        EXPECT_TRUE(cond()) << "condition not reached in " << limit << " s";
        return n;
    }
    // Frames until the clip has played at least t seconds.
    void playedTo(const char* c, float t) {
        // The clip's own time is compared, not world time. At normal playback the wait overshoots
        // by less than one frame: asking for 0.41 stops somewhere from 0.41 to 0.43. A clip that
        // already stands past t returns at once.
        until([&] { return clip(c).time >= t; });
    }
    // C is a toggle, so this needs the unarmed state; called with the sword out it would holster
    // it and fail the first assert. The wait of 1.5 s outlasts the 1.4 s during which switching is
    // locked. The asserts leave only this helper, not the calling test. Clearing the recorder at
    // the end lets callers compare the list with their own slashes alone.
    void drawSword() {
        hit(Key::C);
        seconds(1.5);
        ASSERT_EQ(anim->mainState, MainState::Combat);
        ASSERT_TRUE(anim->sword_Hand->activeSelf());
        ASSERT_FALSE(anim->swordSwitching());
        melee.seen.clear();
    }
    // Drives the body at a fixed horizontal velocity for n frames. The velocity is written again
    // before each frame because drag would wear it down, and the vertical part is kept so that
    // gravity still works. canMove stays false afterwards, so a test that needs the motor to walk
    // the hero must set it back.
    void slide(Vec3 v, int n) {
        motor->canMove = false;
        for (int i = 0; i < n; ++i) {
            body->setVelocity({v.x, body->velocity().y, v.z});
            frames(1);
        }
    }
};

// ---- the sword ----------------------------------------------------------------------------------

TEST_F(HeroCombatTest, DrawingTheSwordSwapsItAfterPointFourAndLocksForOneMoreSecond) {
    hit(Key::C);
    // Read after the frame that handled the key, so the tolerance of 0.021 covers one 0.02 s step
    // and rounding.
    const double t0 = w->time.time;
    EXPECT_EQ(anim->mainState, MainState::Combat) << "the stance starts at once";
    EXPECT_TRUE(anim->swordSwitching());
    EXPECT_FALSE(anim->sword_Hand->activeSelf());
    until([&] { return anim->sword_Hand->activeSelf(); });
    EXPECT_NEAR(w->time.time - t0, 0.4, 0.021);
    EXPECT_FALSE(anim->sword_Holster->activeSelf());
    EXPECT_TRUE(anim->swordSwitching());

    // C during the lock does nothing.
    seconds(0.5);
    // The swap came at 0.4 s and half a second has passed since, so this press falls at about 0.9
    // s, well before the lock ends at 1.4 s.
    hit(Key::C);
    EXPECT_EQ(anim->mainState, MainState::Combat);
    EXPECT_TRUE(anim->sword_Hand->activeSelf());

    // Still measured from the first press: 0.4 s to the swap plus 1 s of lock. The refused press
    // in between must not have lengthened it.
    until([&] { return !anim->swordSwitching(); });
    EXPECT_NEAR(w->time.time - t0, 1.4, 0.021);

    // Putting it away: the unarmed state at once, the swap back 0.4 s later.
    hit(Key::C);
    const double t1 = w->time.time;
    EXPECT_EQ(anim->mainState, MainState::Normal);
    EXPECT_EQ(anim->attackState, AttackState::DrawSword) << "the same key starts the holster motion";
    EXPECT_TRUE(anim->sword_Hand->activeSelf());
    until([&] { return anim->sword_Holster->activeSelf(); });
    EXPECT_NEAR(w->time.time - t1, 0.4, 0.021);
    EXPECT_FALSE(anim->sword_Hand->activeSelf());
}

TEST_F(HeroCombatTest, TheSwordMotionsPlayOnDrawingAndHolstering) {
    drawSword();
    // The action clip keeps the name of the last motion started, even though the attack state
    // beside it is already back to None.
    EXPECT_EQ(anim->actionClip(), "sword_draw");
    EXPECT_EQ(anim->attackState, AttackState::None) << "the draw ended near its clip's end";
    seconds(0.5);
    hit(Key::C);
    // Ten frames, 0.2 s, give the cross-fade time to make the holster motion the heaviest clip.
    frames(10);
    EXPECT_EQ(anim->actionClip(), "sword_holster");
    EXPECT_EQ(heaviest(*clips), "sword_holster");
    until([&] { return anim->attackState == AttackState::None; });
    // A motion is over once its clip is within 0.1 s of its end; the extra 1e-4 only absorbs float
    // rounding.
    EXPECT_GE(clip("sword_holster").time, clip("sword_holster").length() - 0.1f - 1e-4f);
}

TEST_F(HeroCombatTest, TheSwordCannotBeSwitchedInTheAirOrWhileClimbing) {
    anim->climbState = hero::anim::ClimbState::Ledge;
    // Called directly rather than through the C key, so the refusal seen here is the animator's
    // own and does not depend on the motor's handling of keys.
    anim->DoCombat();
    EXPECT_FALSE(anim->swordSwitching());
    anim->climbState = hero::anim::ClimbState::None;

    motor->canMove = false;
    // High enough that the hero is still falling after two frames. The climb state was put back to
    // None first, so being in the air is the only reason left for a refusal.
    heroObj->transform().setPosition({0, 20, 0});
    frames(2);
    ASSERT_FALSE(motor->Grounded());
    anim->DoCombat();
    EXPECT_FALSE(anim->swordSwitching());
    EXPECT_NE(anim->mainState, MainState::Combat);
}

TEST_F(HeroCombatTest, ASwitchCutOffByDeactivationIsCompleted) {
    hit(Key::C);
    ASSERT_TRUE(anim->swordSwitching());
    // Only one frame has passed since the key, so the swap due at 0.4 s is still pending when the
    // object goes inactive.
    heroObj->setActive(false);
    EXPECT_TRUE(anim->sword_Hand->activeSelf()) << "the sword ends up where the stance needs it";
    EXPECT_FALSE(anim->sword_Holster->activeSelf());
    EXPECT_FALSE(anim->swordSwitching()) << "so C works again";
    heroObj->setActive(true);
    frames(2);
    // The stance was already Combat, so a working toggle must lead back to Normal. If the lock had
    // survived the deactivation, this call would be refused and the state would stay Combat.
    anim->DoCombat();
    EXPECT_EQ(anim->mainState, MainState::Normal);
}

// ---- unarmed -------------------------------------------------------------------------------------

TEST_F(HeroCombatTest, PunchChainNeedsPointFourSecondsAndRestartsFromTheSecondPunch) {
    fire1();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L1);
    EXPECT_EQ(anim->actionClip(), "unarmed_punch1");
    playedTo("unarmed_punch1", 0.3f);
    fire1();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L1) << "too early: nothing happens";
    EXPECT_GT(clip("unarmed_punch1").time, 0.3f) << "and the punch is not restarted";
    // The wait goes slightly past the 0.4 s border, so the press is clearly inside the window. The
    // assert makes sure the first punch has not ended on its own meanwhile, which would make the
    // next press a fresh start.
    playedTo("unarmed_punch1", 0.41f);
    ASSERT_EQ(anim->attackState, AttackState::Unarmed_L1);
    fire1();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L2);
    EXPECT_EQ(anim->actionClip(), "unarmed_punch2");
    frames(8);
    EXPECT_EQ(heaviest(*clips), "unarmed_punch2");
    // Fire1 in the second punch starts the chain over.
    fire1();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L1);
    EXPECT_EQ(anim->actionClip(), "unarmed_punch1");
    // This clip was last left at more than 0.41 s, so a time below 0.05 s shows that it was
    // rewound and not just faded back in.
    EXPECT_LT(clip("unarmed_punch1").time, 0.05f);
    // The chain ends 0.1 s before the clip does, and locomotion takes over.
    until([&] { return anim->attackState == AttackState::None; });
    const pf::AnimationState& p = clip("unarmed_punch1");
    EXPECT_GT(p.time, p.length() - 0.1f);
    // The end is noticed on a frame border, so the clip may run a little past the mark; 0.05 s
    // allows for two and a half frames.
    EXPECT_LT(p.time, p.length() - 0.1f + 0.05f);
    seconds(0.6);
    EXPECT_EQ(heaviest(*clips), "idle");
}

TEST_F(HeroCombatTest, KickChainAndTheOtherUnarmedMoves) {
    fire2();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_R1);
    EXPECT_EQ(anim->actionClip(), "unarmed_kick1");
    playedTo("unarmed_kick1", 0.3f);
    fire2();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_R1) << "too early";
    playedTo("unarmed_kick1", 0.41f);
    fire2();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_R2);
    EXPECT_EQ(anim->actionClip(), "unarmed_kick2");
    // Past the 0.4 s that the first kick needs, so the refusal below cannot be blamed on pressing
    // too early.
    playedTo("unarmed_kick2", 0.45f);
    fire2();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_R2) << "Fire2 in the second kick does nothing";
    EXPECT_GT(clip("unarmed_kick2").time, 0.45f);
    // Fire1 switches chains whatever the timing.
    fire1();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L1);
    until([&] { return anim->attackState == AttackState::None; });

    hit(Key::T);
    EXPECT_EQ(anim->attackState, AttackState::ThrowShuriken);
    EXPECT_EQ(anim->actionClip(), "throw_shuriken");
    until([&] { return anim->attackState == AttackState::None; });
    EXPECT_GT(clip("throw_shuriken").time, clip("throw_shuriken").length() - 0.1f);
}

TEST_F(HeroCombatTest, AnAttackPressedRightAfterTheSameOneEndedPlaysInFull) {
    fire1();
    until([&] { return anim->attackState == AttackState::None; });
    frames(2);  // the punch is still fading out at its end
    // The case needs the old punch still playing near its end. A new punch that faded it in
    // without rewinding would already stand past the end mark and drop back to None within a few
    // frames, which the last check would catch.
    ASSERT_TRUE(clip("unarmed_punch1").isPlaying());
    fire1();
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L1);
    frames(5);
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_L1) << "the new punch runs from its start";
}

TEST_F(HeroCombatTest, DuringAnAttackNoLocomotionClipIsChosen) {
    fire2();
    slide({0, 0, 3.5f}, 20);
    EXPECT_EQ(anim->attackState, AttackState::Unarmed_R1);
    EXPECT_EQ(heaviest(*clips), "unarmed_kick1");
    // Exactly zero, not merely small: at 3.5 the jogging clip would be chosen, as the end of the
    // test shows, so any weight would mean locomotion was picked during the kick.
    EXPECT_EQ(clip("jogging").weight, 0.f);
    until([&] { return anim->attackState == AttackState::None; });
    slide({0, 0, 3.5f}, 30);
    EXPECT_EQ(heaviest(*clips), "jogging");
}

// ---- speeds dictated to the motor ----------------------------------------------------------------

struct SpeedCase {
    const char* what;
    bool sword;
    Key key;
    AttackState state;
    float speed;
};

TEST_F(HeroCombatTest, AttacksDictateTheMotorsSpeedWhileTheyLast) {
    // The sword cases must stay last: the unarmed ones need the Normal state, and nothing in the
    // loop puts the sword away again.
    const SpeedCase cases[] = {
        {"punch", false, Key::Mouse0, AttackState::Unarmed_L1, 0.3f},
        {"kick", false, Key::Mouse1, AttackState::Unarmed_R1, 0.1f},
        {"shuriken", false, Key::T, AttackState::ThrowShuriken, 0.1f},
        {"left slash", true, Key::Mouse0, AttackState::Attack_L1, 0.2f},
        {"right slash", true, Key::Mouse1, AttackState::Attack_R1, 0.1f},
    };
    // W stays down through the whole loop, so a change in the motor's current speed comes from the
    // attack and not from the input.
    in().press(Key::W);
    seconds(1);
    for (const SpeedCase& c : cases) {
        if (c.sword && anim->mainState != MainState::Combat) drawSword();
        speeds.clear();
        hit(c.key);
        ASSERT_EQ(anim->attackState, c.state) << c.what;
        frames(3);
        ASSERT_FALSE(speeds.empty()) << c.what;
        // Each value sent since the press is checked, so one stray speed among the right ones
        // fails too.
        for (float f : speeds) EXPECT_FLOAT_EQ(f, c.speed) << c.what;
        EXPECT_TRUE(motor->speedDictated()) << c.what;
        EXPECT_FLOAT_EQ(motor->currentSpeed(), c.speed) << c.what;
        until([&] { return anim->attackState == AttackState::None; });
        // Two frames let the last dictated value run out before the silence is measured; without
        // them the list could still catch the attack's final signal.
        frames(2);
        speeds.clear();
        frames(5);
        EXPECT_TRUE(speeds.empty()) << c.what << ": nothing is sent once the attack is over";
        EXPECT_FALSE(motor->speedDictated()) << c.what;
        EXPECT_FLOAT_EQ(motor->currentSpeed(), motor->speed) << c.what;
    }
    in().release(Key::W);
}

TEST_F(HeroCombatTest, SecondKickHoldsTheHeroStill) {
    in().press(Key::W);
    seconds(1);
    ASSERT_GT(flatSpeed(), 3.f);
    fire2();
    playedTo("unarmed_kick1", 0.45f);
    fire2();
    ASSERT_EQ(anim->attackState, AttackState::Unarmed_R2);
    frames(3);
    EXPECT_EQ(motor->currentSpeed(), 0.f);
    const float s = flatSpeed();
    frames(10);
    // With the ground drag of 6.5 a 0.02 s step keeps 0.87 of the speed, so ten steps leave about
    // a quarter of it. Half is therefore a loose bound, but one that a hero still being pushed
    // would miss.
    EXPECT_LT(flatSpeed(), s * 0.5f) << "W is held, yet the dictated 0 lets the drag stop the hero";
    in().release(Key::W);
}

// ---- sword attacks -------------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    Key key;
    AttackState s1, s2, s3;
    const char *c1, *c2, *c3;
    const char *v1, *v2, *v3;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChainCase. Without it a failing case would be printed as raw bytes, pointers included.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class HeroCombatChain : public HeroCombatTest, public ::testing::WithParamInterface<ChainCase> {};

// The same key is pressed just before and just after each border, so both chains must share the
// same windows: 0.4 s into the first clip and 0.5 s into the second.
TEST_P(HeroCombatChain, ThreeSlashesWithTheirWindowsAndMeleeValues) {
    const ChainCase& c = GetParam();
    drawSword();
    hit(c.key);
    EXPECT_EQ(anim->attackState, c.s1);
    EXPECT_EQ(anim->actionClip(), c.c1);
    playedTo(c.c1, 0.3f);
    hit(c.key);
    EXPECT_EQ(anim->attackState, c.s1) << "second slash before 0.4 s: nothing";
    playedTo(c.c1, 0.41f);
    hit(c.key);
    EXPECT_EQ(anim->attackState, c.s2);
    EXPECT_EQ(anim->actionClip(), c.c2);
    // Late enough for the first slash's 0.4 s window but not for this one. At normal playback the
    // wait stops before 0.47 s and the press adds one frame, so it is still judged below 0.5 s.
    playedTo(c.c2, 0.45f);
    hit(c.key);
    EXPECT_EQ(anim->attackState, c.s2) << "third slash needs more than 0.5 s";
    playedTo(c.c2, 0.51f);
    hit(c.key);
    EXPECT_EQ(anim->attackState, c.s3);
    EXPECT_EQ(anim->actionClip(), c.c3);
    frames(10);
    EXPECT_EQ(heaviest(*clips), c.c3);
    hit(c.key);
    EXPECT_EQ(anim->attackState, c.s3) << "the third slash ends the chain";
    const std::vector<std::string> started = {c.v1, c.v2, c.v3};
    // An exact comparison: three values for six presses, so the refused presses sent nothing, and
    // no "None" came between the slashes.
    EXPECT_EQ(melee.seen, started);
    until([&] { return anim->attackState == AttackState::None; });
    EXPECT_EQ(melee.seen.back(), "None");
    EXPECT_GT(clip(c.c3).time, clip(c.c3).length() - 0.1f);
    // Locomotion resumes in the stance; "None" goes on while the clip sits at its end.
    seconds(0.8);
    EXPECT_EQ(heaviest(*clips), "sword_idle");
    EXPECT_GT(melee.count("None"), 1u);
}

// The last argument names the two instances "left" and "right". GoogleTest needs such names to be
// unique and made of letters and digits, so the name field of a new case has to follow that.
INSTANTIATE_TEST_SUITE_P(
    HeroCombat, HeroCombatChain,
    ::testing::Values(ChainCase{"left", Key::Mouse0, AttackState::Attack_L1, AttackState::Attack_L2,
                                AttackState::Attack_L3, "sword_slash1", "sword_slash2", "sword_slash2.5", "Atk_L1",
                                "Atk_L2", "Atk_L3"},
                      ChainCase{"right", Key::Mouse1, AttackState::Attack_R1, AttackState::Attack_R2,
                                AttackState::Attack_R3, "sword_slash3", "sword_slash4", "sword_slash5", "Atk_R1",
                                "Atk_R2", "Atk_R3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeroCombatTest, SwitchingChainsMidWayStartsTheOtherOne) {
    drawSword();
    fire1();
    // Only 0.2 s in, where the same key would still be refused: going over to the other chain is
    // not bound to the 0.4 s window.
    playedTo("sword_slash1", 0.2f);
    fire2();
    EXPECT_EQ(anim->attackState, AttackState::Attack_R1);
    EXPECT_EQ(anim->actionClip(), "sword_slash3");
    // The first slash was cut off, not finished, so no "None" may stand between the two values.
    const std::vector<std::string> seen = {"Atk_L1", "Atk_R1"};
    EXPECT_EQ(melee.seen, seen);
}

TEST_F(HeroCombatTest, WithoutAMeleeListenerSlashesNeverStartButTheStanceMoves) {
    drawSword();
    // This drops the fixture's own recorder as well, so melee.seen can tell nothing from here on;
    // the attack state is checked instead.
    anim->doMeleeDel.clear();
    fire1();
    fire2();
    frames(3);
    EXPECT_EQ(anim->attackState, AttackState::None);
    slide({0, 0, 1.0f}, 30);
    EXPECT_EQ(heaviest(*clips), "sword_walk");
}

// ---- the sword stance ---------------------------------------------------------------------------

struct StanceBand {
    Vec3 velocity;
    const char* clip;
    float speed;
};

TEST_F(HeroCombatTest, StanceClipsFollowTheSpeedBands) {
    drawSword();
    // The bands are given in world axes, with +z as the hero's forward since nothing turns it
    // here. The two diagonals have a length of about 1 and differ only in the sign of z: with -0.5
    // the walk plays backwards, with 0.5 forwards.
    const StanceBand bands[] = {
        {{0, 0, 0.3f}, "sword_idle", 1.f},  {{0, 0, 1.0f}, "sword_walk", 1.f},
        {{0, 0, 3.0f}, "sword_jogging", 1.f}, {{0, 0, 6.5f}, "sword_jogging", 1.5f},
        {{0, 0, -1.0f}, "sword_walk", -1.f}, {{0.87f, 0, -0.5f}, "sword_walk", -1.f},
        {{0.87f, 0, 0.5f}, "sword_walk", 1.f},
    };
    for (const StanceBand& b : bands) {
        slide(b.velocity, 40);
        EXPECT_EQ(heaviest(*clips), b.clip) << b.velocity.x << "," << b.velocity.z;
        EXPECT_FLOAT_EQ(clip(b.clip).speed, b.speed) << b.clip;
        // Standing for 0.4 s between bands lets each one blend in from rest, not from the clip
        // before it.
        slide({0, 0, 0}, 20);
    }
}

TEST_F(HeroCombatTest, StanceTurnsOnTheSpotAndStopsFromARun) {
    drawSword();
    in().setMouseDelta(-20, 0);
    frames(1);
    frames(2);
    EXPECT_GT(clip("sword_turn_L").weight, 0.f);
    seconds(1.5);
    EXPECT_EQ(heaviest(*clips), "sword_idle") << "the remembered facing caught up";

    // One speed on each side of the 4.212 border: 4.0 must end without the stop clip, 5.0 must
    // play it.
    for (float speed : {4.0f, 5.0f}) {
        in().press(Key::W);
        slide({0, 0, speed}, 30);
        in().release(Key::W);
        // W is already up but the speed is held for one more frame, so the animator sees the
        // release while the hero still moves at full speed.
        slide({0, 0, speed}, 1);
        EXPECT_EQ(anim->swordStopPlaying(), speed > 4.212f) << speed;
        slide({0, 0, 0}, 3);
        if (speed > 4.212f) {
            EXPECT_GT(clip("sword_stop").weight, 0.f);
        }
        slide({0, 0, 0}, 40);
        EXPECT_FALSE(anim->swordStopPlaying()) << "the stop runs out";
    }
}

// ---- rolls ----------------------------------------------------------------------------------------

struct RollCase {
    Key key;
    EvadeState state;
    const char* clip;
};

TEST_F(HeroCombatTest, DoubleTapsRollInFourDirectionsAndEndNearTheClipsEnd) {
    const RollCase rolls[] = {{Key::W, EvadeState::Forward, "roll"},
                              {Key::S, EvadeState::Backward, "roll_back"},
                              {Key::A, EvadeState::Left, "roll_side_L"},
                              {Key::D, EvadeState::Right, "roll_side_R"}};
    std::vector<bool> switched;
    anim->doSwitchDel.subscribe([&](bool b) { switched.push_back(b); });
    for (const RollCase& r : rolls) {
        switched.clear();
        hit(r.key);
        // One frame of the first tap and these four put the second press 0.1 s after the first.
        frames(4);
        hit(r.key);
        ASSERT_EQ(anim->mainState, MainState::Evade) << r.clip;
        EXPECT_EQ(anim->evadeState, r.state) << r.clip;
        EXPECT_TRUE(motor->dodging());
        frames(6);
        EXPECT_EQ(heaviest(*clips), r.clip);
        EXPECT_EQ(anim->actionClip(), r.clip);
        until([&] { return anim->mainState != MainState::Evade; });
        EXPECT_EQ(anim->mainState, MainState::Normal) << "back where it came from";
        EXPECT_EQ(anim->evadeState, EvadeState::None);
        // The pair of bounds pins the end of the roll to the 0.1 s mark before the clip's end,
        // with up to 0.05 s of overshoot for the frame step.
        EXPECT_GE(clip(r.clip).time, clip(r.clip).length() - 0.1f - 1e-4f) << r.clip;
        EXPECT_LT(clip(r.clip).time, clip(r.clip).length() - 0.1f + 0.05f) << r.clip;
        ASSERT_EQ(switched.size(), 1u);
        EXPECT_FALSE(switched[0]);
        EXPECT_FALSE(motor->dodging()) << "the motor's dodge push ends with the roll";
        // The motor keeps its evade mode for another 0.2 s after the roll, so the next double tap
        // has to wait until that has passed.
        seconds(0.6);
    }
}

TEST_F(HeroCombatTest, ARollFromTheSwordStanceReturnsToIt) {
    drawSword();
    // Started on the animator directly, without a double tap in the motor. The state to go back to
    // must be the one held before the roll; a fixed return to Normal would pass the previous test
    // but fail here.
    anim->DoEvade("A");
    EXPECT_EQ(anim->mainState, MainState::Evade);
    until([&] { return anim->mainState != MainState::Evade; });
    EXPECT_EQ(anim->mainState, MainState::Combat);
}

TEST_F(HeroCombatTest, ARollInTheAirShowsTheCliffJump) {
    motor->canMove = false;
    heroObj->transform().setPosition({0, 30, 0});
    frames(2);
    ASSERT_FALSE(motor->Grounded());
    // Kept for comparison: the cliff jump is shown in place of the roll but must not be recorded
    // as the action clip.
    const std::string before = anim->actionClip();
    anim->DoEvade("W");
    frames(10);
    EXPECT_EQ(anim->mainState, MainState::Evade) << "not falling while rolling";
    EXPECT_EQ(heaviest(*clips), "cliff_jump");
    EXPECT_EQ(anim->actionClip(), before);
    // A value that is not a direction keeps the roll going; with no roll it does nothing.
    anim->DoEvade("Q");
    EXPECT_EQ(anim->evadeState, EvadeState::Forward);
    // Ends the running roll, so the second "Q" meets the other case, where there is no roll to
    // keep.
    anim->ResetEvade();
    anim->DoEvade("Q");
    EXPECT_EQ(anim->evadeState, EvadeState::None);
    EXPECT_NE(anim->mainState, MainState::Evade);
}

// ---- the trail on the hero ----------------------------------------------------------------------

TEST_F(HeroCombatTest, TheBladeTrailIsDrawnDuringSlashesOnly) {
    hero::TrailFX* trail = heroObj->getComponentInChildren<hero::TrailFX>();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->heroAnim(), anim);
    auto* filter = trail->gameObject().getComponent<pf::MeshFilter>();
    drawSword();
    EXPECT_TRUE(filter->sharedMesh()->vertices.empty());
    // The clips carry no bone curves here: swing the arm by hand.
    pf::Transform& arm = trail->transform().parent()->gameObject().transform();
    fire1();
    EXPECT_EQ(trail->atkState, "Atk_L1");
    // Turns the arm by 12 degrees a frame, 120 in all, so that the blade sweeps a path the trail
    // can record.
    for (int i = 0; i < 10; ++i) {
        arm.rotate({0, 0, 12});
        frames(1);
    }
    EXPECT_GE(trail->trailSections().size(), 2u);
    const pf::Mesh& m = *filter->sharedMesh();
    // Each section adds two vertices, and each pair of neighbours is joined by two triangles, that
    // is six indices. Three sections would give 6 vertices and 12 indices.
    EXPECT_EQ(m.vertices.size(), 2 * trail->trailSections().size());
    EXPECT_EQ(m.triangles.size(), 6 * (trail->trailSections().size() - 1));
    until([&] { return anim->attackState == AttackState::None; });
    EXPECT_EQ(trail->atkState, "None");
    EXPECT_TRUE(filter->sharedMesh()->vertices.empty()) << "cleared in the frame the slash ended";
    EXPECT_TRUE(trail->trailSections().empty());
}

}  // namespace
