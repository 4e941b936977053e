// The hero's motor on flat ground and on a beam: steady speeds under the ground drag, the stop
// rule and coasting, the jump cool-down, mode keys, dodges and balance beams.
#include "HeroFixture.h"

namespace {

using herotest::HeroYard;
using hero::motor::MoveState;
using pf::Key;
using pf::Vec3;

// Steady speed of per-step increments against the engine drag at 0.02 s steps.
float steady(float increment, float drag = 6.5f) {
    // Each step adds the increment and then the drag keeps a fixed share of the sum, so the speed
    // settles where v = (v + increment) * keep. With a drag of 6.5 keep is 0.87, and an increment
    // of 0.7 gives 0.7 * 0.87 / 0.13, about 4.68. The formula needs keep between 0 and 1, which
    // means a drag above 0 and below 50.
    const float keep = 1 - drag * 0.02f;
    return increment * keep / (1 - keep);
}

class HeroMotorTest : public HeroYard {
protected:
    void SetUp() override {
        HeroYard::SetUp();
        spawnHero();
        settle();
        // The ground speeds and the stop rule measured here need a hero standing on the ground, so
        // a set-up that leaves it in the air ends at once.
        ASSERT_TRUE(motor->Grounded());
    }
    // Holds keys long enough for the speed to settle, then returns the flat speed.
    float holdAndMeasure(std::initializer_list<Key> keys, double secs = 3.0) {
        for (Key k : keys) in().press(k);
        seconds(secs);
        // Read before the keys go up, since the release already starts the slowdown. The hero is
        // still moving when this returns, so a caller that measures again has to let it come to
        // rest first.
        float s = flatSpeed();
        for (Key k : keys) in().release(k);
        return s;
    }
};

TEST_F(HeroMotorTest, HoldingWSettlesAtTheSpeedTheDragGives) {
    const float walk = holdAndMeasure({Key::W});
    EXPECT_NEAR(walk, steady(0.7f), 0.02f);
    // The plain number guards the helper itself: a mistake in steady() could otherwise hide behind
    // an equal mistake in the motor.
    EXPECT_NEAR(walk, 4.68f, 0.02f);
    EXPECT_GT(heroObj->transform().position().z, 5.f) << "moving along its facing";
    EXPECT_NEAR(body->drag, motor->groundDrag, 1e-6f);
}

TEST_F(HeroMotorTest, SprintIsFasterAndBackwardsAlwaysUsesWalkSpeed) {
    // Sprint is a toggle, so a tap is enough and the mode stays on for all three measurements
    // below.
    in().tap(Key::LeftShift);
    frames(2);
    ASSERT_EQ(motor->moveState, MoveState::Sprinting);
    const float sprint = holdAndMeasure({Key::W});
    EXPECT_NEAR(sprint, steady(1.2f), 0.05f);
    EXPECT_GT(sprint, steady(0.7f) + 1);
    // 1.2 s is longer than the 0.7 s of coasting after W, so the next measurement starts from a
    // standing hero.
    frames(60);
    const float back = holdAndMeasure({Key::S});
    EXPECT_EQ(motor->moveState, MoveState::Sprinting) << "still in the sprint mode";
    EXPECT_NEAR(back, steady(0.31f), 0.02f);
    EXPECT_NEAR(motor->currentSpeed(), motor->walkSpeed, 1e-6f);
    frames(60);
    const float strafe = holdAndMeasure({Key::D});
    EXPECT_NEAR(strafe, steady(0.6f), 0.02f) << "strafing alone uses sideSpeed";
}

TEST_F(HeroMotorTest, StandingStillStopsAtOnceButCoastsAfterWIsReleased) {
    // No input, nothing held: the next physics step leaves no horizontal speed.
    body->setVelocity({2, 0, 1});
    frames(1);
    EXPECT_LT(flatSpeed(), 1e-4f);

    // Two seconds of W bring the hero to speed, so that the release counts as one made while
    // moving.
    in().press(Key::W);
    seconds(2);
    in().release(Key::W);
    frames(1);
    EXPECT_FALSE(motor->afterStop()) << "W released while moving starts the coasting period";
    // The axis falls back at 3/s; then the hero only slows down under the drag.
    seconds(0.4);
    // The axis needs 1/3 s to fall from 1 to 0, so after 0.4 s it adds nothing more and the step
    // between a and b shows the drag alone: a factor of 0.87.
    const float a = flatSpeed();
    frames(1);
    const float b = flatSpeed();
    EXPECT_GT(b, 0.f);
    EXPECT_LT(b, a);
    EXPECT_NEAR(b, a * (1 - 6.5f * 0.02f), 1e-3f);
    // With the frames before it this makes 0.76 s since the release, just past the 0.7 s coasting
    // period.
    seconds(0.32);
    EXPECT_TRUE(motor->afterStop());
    EXPECT_LT(flatSpeed(), 1e-4f) << "after 0.7 s the stop rule applies again";
}

TEST_F(HeroMotorTest, WithoutFastStopsTheHeroStopsAsSoonAsTheAxisIsBack) {
    // The counterpart of the coasting test: with this off, releasing W opens no coasting period
    // and the stop rule applies once the axis reads 0.
    motor->canStopFast = false;
    in().press(Key::W);
    seconds(2);
    in().release(Key::W);
    seconds(0.4);  // the axis is back at 0 after 1/3 s
    EXPECT_TRUE(motor->afterStop());
    EXPECT_LT(flatSpeed(), 1e-4f);
}

TEST_F(HeroMotorTest, JumpIsRefusedFromPointSevenToOnePointFourSecondsAfterAJump) {
    int jumps = 0;
    motor->doJumpDel.subscribe([&] { ++jumps; });
    auto jumpOneFrame = [&] {
        in().press(Key::Space);
        frames(1);
        in().release(Key::Space);
        frames(1);
    };
    in().press(Key::Space);
    frames(1);
    in().release(Key::Space);
    ASSERT_EQ(jumps, 1);
    // From rest the velocity has no direction to add: the jump is straight up, never NaN.
    const Vec3 v = body->velocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_GT(v.y, 0.5f);
    EXPECT_LT(flatSpeed(), 1e-4f);
    frames(1);
    // Two frames have run since the press, so one step is taken off to get the time at the end of
    // the jump's own frame.
    const double t0 = w->time.time - 0.02;

    struct Probe {
        double at;
        bool allowed;
    };
    // The probes lie 0.04 s to either side of the borders at 0.7 and 1.4 s. The first one is
    // allowed because the refusal begins only 0.7 s after the jump, not with it.
    for (Probe p : {Probe{0.66, true}, Probe{0.74, false}, Probe{1.36, false}, Probe{1.44, true}}) {
        while (w->time.time < t0 + p.at) frames(1);
        EXPECT_EQ(motor->jumpAllowed(), p.allowed) << p.at << " s after the jump";
    }

    // A press inside the window does nothing; one after it jumps again.
    jumps = 0;
    jumpOneFrame();  // now about 1.46 s after: allowed
    EXPECT_EQ(jumps, 1);
    const double t1 = w->time.time;
    while (w->time.time < t1 + 0.9) frames(1);
    // The hero must be back on the ground, or the refusal below could come from being in the air
    // and not from the cool-down.
    ASSERT_TRUE(motor->Grounded());
    jumpOneFrame();
    EXPECT_EQ(jumps, 1) << "0.9 s after a jump the button is refused";
}

TEST_F(HeroMotorTest, HoldingJumpPushesInEveryGroundedStep) {
    int jumps = 0;
    motor->doJumpDel.subscribe([&] { ++jumps; });
    in().press(Key::Space);
    frames(30);
    in().release(Key::Space);
    EXPECT_GT(jumps, 1) << "each grounded step of the held button adds a jump";
    seconds(3);
    // The button was down for 30 frames, so a count below 30 means that some of them added no
    // jump.
    EXPECT_LT(jumps, 30) << "once off the ground the pushes end";
    EXPECT_TRUE(motor->Grounded());
}

TEST_F(HeroMotorTest, DictatedSpeedReplacesTheModeSpeedAndBlocksJumps) {
    int jumps = 0;
    motor->doJumpDel.subscribe([&] { ++jumps; });
    // What an attack or a landing does every physics step.
    anim->doSpeedDel.subscribe([](float) {});
    in().press(Key::W);
    in().press(Key::Space);
    for (int i = 0; i < 100; ++i) {
        // A dictated speed lasts for one step only, so it has to be sent again before each frame.
        // After a single call the held W and Space would take over from the second frame on.
        motor->DoSetSpeed(0);
        frames(1);
    }
    EXPECT_EQ(jumps, 0);
    EXPECT_LT(flatSpeed(), 1e-3f) << "a dictated 0 moves nothing";
    EXPECT_FALSE(motor->speedDictated()) << "cleared after each step";
}

// A sequence of key presses starting from the Normal mode and the mode it should end in.
struct ModeCase {
    const char* name;
    std::vector<std::vector<Key>> presses;  // keys going down together, one frame each
    MoveState expected;
};

TEST_F(HeroMotorTest, ModeKeysToggleAndTheFirstApplicableRuleWins) {
    const ModeCase cases[] = {
        {"shift sprints", {{Key::LeftShift}}, MoveState::Sprinting},
        {"shift twice back to normal", {{Key::LeftShift}, {Key::LeftShift}}, MoveState::Normal},
        {"x walks", {{Key::X}}, MoveState::Walking},
        {"x then shift", {{Key::X}, {Key::LeftShift}}, MoveState::Sprinting},
        {"shift wins over x", {{Key::LeftShift, Key::X}}, MoveState::Sprinting},
        {"x wins over v", {{Key::X, Key::V}}, MoveState::Walking},
        {"v sneaks", {{Key::V}}, MoveState::Sneaking},
        {"shift while sneaking tries x", {{Key::V}, {Key::LeftShift, Key::X}}, MoveState::Walking},
        {"c stance", {{Key::C}}, MoveState::CombatStance},
        {"c twice", {{Key::C}, {Key::C}}, MoveState::Normal},
    };
    for (const ModeCase& c : cases) {
        // The mode is set back by hand because the cases leave it in different states and the keys
        // toggle relative to it.
        motor->moveState = MoveState::Normal;
        for (const auto& keys : c.presses) {
            for (Key k : keys) in().press(k);
            frames(1);
            for (Key k : keys) in().release(k);
            // The frame with the keys up makes the next press of the same key a new one; without
            // it "shift twice" would be a single long press.
            frames(1);
        }
        EXPECT_EQ(motor->moveState, c.expected) << c.name;
    }
}

TEST_F(HeroMotorTest, SneakAndCombatKeysRaiseTheirSignals) {
    std::vector<bool> sneaks;
    int combats = 0;
    motor->doSneakDel.subscribe([&](bool b) { sneaks.push_back(b); });
    motor->doCombatDel.subscribe([&] { ++combats; });
    // The two presses of C are only two frames apart and both raise the signal, so the motor does
    // not wait for the animator's sword switch to finish.
    for (Key k : {Key::V, Key::V, Key::C, Key::C}) {
        in().tap(k);
        frames(2);
    }
    EXPECT_EQ(sneaks, (std::vector<bool>{true, false}));
    EXPECT_EQ(combats, 2);
}

TEST_F(HeroMotorTest, ShiftInTheAirDoesNotSprintAndLetsTheNextKeyWork) {
    heroObj->transform().setPosition({0, 20, 0});
    body->setVelocity({0, 0, 0});
    frames(2);
    ASSERT_FALSE(motor->Grounded());
    EXPECT_NEAR(body->drag, motor->airDrag, 1e-6f);
    in().press(Key::LeftShift);
    in().press(Key::X);
    // Both keys go down in the same frame. On the ground shift would win; in the air its rule does
    // not apply, so the choice falls through to X.
    frames(1);
    EXPECT_EQ(motor->moveState, MoveState::Walking);
    in().release(Key::LeftShift);
    in().release(Key::X);
}

TEST_F(HeroMotorTest, MouseTurnsTheHeroUnlessShiftIsHeld) {
    in().setMouseDelta(10, 0);
    frames(1);
    // 10 units of "Mouse X" for 0.02 s at 1 rad per unit per second.
    EXPECT_NEAR(heroObj->transform().eulerAngles().y, 0.2f * pf::kRad2Deg, 1e-3f);
    in().press(Key::LeftShift);
    frames(1);
    // Taken one frame after shift went down, so turning left over from the first movement is not
    // charged to the second.
    const float yaw = heroObj->transform().eulerAngles().y;
    in().setMouseDelta(10, 0);
    frames(1);
    EXPECT_NEAR(heroObj->transform().eulerAngles().y, yaw, 1e-4f);
}

TEST_F(HeroMotorTest, DoubleTapRollsAlongTheHeldDirectionUntilTheAnimationEndsIt) {
    std::vector<std::string> evades;
    std::vector<bool> switches;
    motor->doEvadeDel.subscribe([&](std::string s) { evades.push_back(s); });
    anim->doSwitchDel.subscribe([&](bool b) { switches.push_back(b); });
    in().tap(Key::W);
    frames(5);
    in().tap(Key::W);
    frames(1);
    ASSERT_EQ(evades, std::vector<std::string>{"W"});
    EXPECT_TRUE(motor->dodging());
    EXPECT_EQ(motor->moveState, MoveState::Evade);
    EXPECT_FALSE(motor->isAfterTap);
    // The direction is compared with the hero's forward because W is the key being tapped; it must
    // have been taken in the frame of the second tap.
    EXPECT_TRUE(pf::approx(motor->evadeDirection(), heroObj->transform().forward()));
    EXPECT_EQ(anim->mainState, hero::anim::MainState::Evade);
    frames(10);
    EXPECT_GT(flatVelocity().z, 3.f) << "every grounded step of the roll pushes along it";

    // The roll clip ends it: 0.1 s before the end of "roll".
    const double rollEnd = w->time.time + (*clips)["roll"].length();
    while (switches.empty() && w->time.time < rollEnd) frames(1);
    EXPECT_EQ(switches, std::vector<bool>{false});
    EXPECT_FALSE(motor->dodging());
    EXPECT_EQ(anim->mainState, hero::anim::MainState::Normal);
    EXPECT_EQ(motor->moveState, MoveState::Evade) << "the mode returns 0.2 s later";
    // The 0.2 s delay plus one frame.
    seconds(0.22);
    EXPECT_EQ(motor->moveState, MoveState::Normal);
    EXPECT_TRUE(motor->isAfterTap);
}

TEST_F(HeroMotorTest, DoubleTapWithoutADirectionStartsNoRoll) {
    int evades = 0;
    motor->doEvadeDel.subscribe([&](std::string) { ++evades; });
    // Movement bound to the arrows only: W goes down twice while both axes read 0.
    in().defineAxis("Vertical", {pf::AxisSource::Keys, Key::UpArrow, Key::DownArrow});
    in().defineAxis("Horizontal", {pf::AxisSource::Keys, Key::RightArrow, Key::LeftArrow});
    for (int i = 0; i < 2; ++i) {
        in().tap(Key::W);
        // Spaced closely enough to count as a double tap, so the missing direction is the only
        // reason for no roll.
        frames(3);
    }
    EXPECT_EQ(evades, 0);
    EXPECT_FALSE(motor->dodging());
    EXPECT_EQ(motor->moveState, MoveState::Normal);
    // A single space stands for no dodge key; the refused double tap must not leave "W" behind.
    EXPECT_EQ(motor->lastDodgeKey(), " ");
    EXPECT_EQ(motor->evadeDirection(), pf::vec::zero);
    // Not locked: the hero still walks.
    EXPECT_NEAR(holdAndMeasure({Key::UpArrow}, 2), steady(0.7f), 0.05f);
}

TEST_F(HeroMotorTest, ResetSignalsReturnToNormal) {
    for (const char* s : {"End", "None", "Edge", "Ledge"}) {
        // Starting from Walking makes the result visible: a mode that was already Normal could not
        // show whether the signal did anything.
        motor->moveState = MoveState::Walking;
        motor->DoReset(s);
        EXPECT_EQ(motor->moveState, MoveState::Normal) << s;
    }
    // Other values, the empty string among them, must leave the mode alone.
    for (const char* s : {"Start", "Front", "Catch", ""}) {
        motor->moveState = MoveState::Walking;
        motor->DoReset(s);
        EXPECT_EQ(motor->moveState, MoveState::Walking) << s;
    }
}

TEST_F(HeroMotorTest, RotationIsLockedOnTheBody) {
    // Compared with the whole mask and not just with zero, so a body with only part of the
    // rotation locked would fail.
    EXPECT_EQ(body->constraints & pf::constraints::FreezeRotation, pf::constraints::FreezeRotation);
}

// ---- balance beams ----------------------------------------------------------------------------

class HeroBeamTest : public HeroYard {};

TEST_F(HeroBeamTest, GroundOnLayerNineSwitchesToBalancingAndBlocksModeKeys) {
    // A beam just proud of the ground, from z = 3 to z = 7.
    box("Beam", {0, -0.49f, 5}, {1, 1.02f, 4}, hero::HeroMotor::balanceLayer);
    spawnHero();
    settle();
    std::vector<bool> balance;
    motor->doBalanceDel.subscribe([&](bool b) { balance.push_back(b); });
    in().press(Key::W);
    while (heroObj->transform().position().z < 4.5f && w->time.time < 10) frames(1);
    ASSERT_EQ(balance, std::vector<bool>{true});
    EXPECT_EQ(motor->moveState, MoveState::Balancing);
    EXPECT_EQ(anim->mainState, hero::anim::MainState::Balance);
    in().tap(Key::X);
    frames(2);
    EXPECT_EQ(motor->moveState, MoveState::Balancing) << "mode keys do nothing on a beam";
    while (heroObj->transform().position().z < 8.5f && w->time.time < 20) frames(1);
    in().release(Key::W);
    // One signal on stepping onto the beam and one on leaving it; a signal repeated for each frame
    // on the beam would make the list longer.
    EXPECT_EQ(balance, (std::vector<bool>{true, false}));
    EXPECT_EQ(motor->moveState, MoveState::Normal);
    EXPECT_EQ(anim->mainState, hero::anim::MainState::Normal);
}

}  // namespace
