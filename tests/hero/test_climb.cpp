// Climbing: which object names start which climbing state, the hanging spot, shimmying and the
// ends of an edge, corners, the timed decisions on the climb key, pull-ups, wall climbing, gap
// jumps, and leaving a climb exactly once (also when a ragdoll cuts a decision short).
#include <cctype>
#include <cmath>
#include <functional>

#include "HeroFixture.h"

namespace {

using herotest::HeroYard;
using hero::climb::ClimbState;
using pf::Key;
using pf::Vec3;

constexpr float kEdgeY = 3.5f;  // ledges' edge line; their slabs reach down to 3.2

// Each test starts with the hero grounded and a recorder attached. Most of them build their
// geometry with climbable(), press E through tapE(), and then step frames until the wanted
// climbState shows up or a time limit runs out.
class HeroClimbYard : public HeroYard {
protected:
    // The strings raised on doClimbDel, in the order they came. Tests clear it just before the
    // part they check, so that comparing the whole list also rules out extra signals.
    herotest::Recorder climbSignals;

    void SetUp() override {
        HeroYard::SetUp();
        spawnHero();
        settle();
        // A fatal failure in SetUp keeps googletest from running the test body. This matters
        // because the first press of E gives different results for a standing and a falling hero.
        ASSERT_TRUE(motor->Grounded());
        climb->doClimbDel.subscribe([this](std::string s) { climbSignals.seen.push_back(s); });
    }

    // A climbable object the way levels lay them out: its origin on the middle of the edge line,
    // the edge along local x (scaled to `length`), the solid below and behind the line.
    pf::GameObject* climbable(const std::string& name, Vec3 edge, float length, float thick = 0.3f,
                              float depth = 1.f, Vec3 euler = {0, 0, 0}) {
        pf::GameObject* o = w.object(name);
        // climbLayers is a mask with just bit 9 set, so an object on another layer is not taken.
        o->setLayer(9);
        o->transform().setPosition(edge);
        o->transform().setRotation(pf::euler(euler));
        // The box is 1 wide before scaling, so local x runs from -0.5 to 0.5 whatever the length.
        // With length 2, a local x of 0.44 is 0.88 from the middle in the world. Local y and z
        // keep world units.
        o->transform().setLocalScale({length, 1, 1});
        auto* box = o->addComponent<pf::BoxCollider>();
        // Puts the box's top face at local y 0 and its front face at local z 0, so the origin lies
        // on the edge line. An edge at y 3.5 and z 0.4 with the default sizes gives a slab from
        // 3.2 to 3.5 high and 0.4 to 1.4 deep.
        box->center = {0, -thick / 2, depth / 2};
        box->size = {1, thick, depth};
        return o;
    }
    // A ledge 0.4 in front of the standing hero, its slab 0.3 thick.
    pf::GameObject* ledge(const std::string& name = "climbObject", float length = 4, float y = kEdgeY) {
        return climbable(name, {0, y, 0.4f}, length);
    }
    // A wall panel from 3.2 up to its top edge at 6.
    pf::GameObject* wall(const std::string& name = "climbWall") {
        return climbable(name, {0, 6, 0.4f}, 4, 2.8f, 0.5f);
    }

    Vec3 pos() const { return heroObj->transform().position(); }
    // The hero's position in the held object's space. It needs a current object, and current() is
    // null once an exit is complete.
    Vec3 local() const { return climb->current()->transform().inverseTransformPoint(pos()); }
    void tapE() {
        // The tap needs a frame to be seen, so signals and state can be read as soon as tapE()
        // returns. That frame also counts towards the timed decisions, which matters where a test
        // waits close to a limit.
        in().tap(Key::E);
        frames(1);
    }
    // Frames until the predicate holds; false if it never did within the time.
    bool until(const std::function<bool()>& done, double maxSeconds = 5) {
        // One frame is 0.02 s, so 5 s gives 250 steps. The predicate is tried before the first
        // step, so a condition that already holds costs no time. It runs once per frame, which
        // lets a caller gather values in it.
        for (int i = 0; i < int(maxSeconds / 0.02); ++i) {
            if (done()) return true;
            frames(1);
        }
        // The loop's last step comes after its last check, so without this a condition met in the
        // final frame would count as missed.
        return done();
    }
    bool untilState(ClimbState s, double maxSeconds = 5) {
        // States are compared between frames, so one that is entered and left within a single
        // frame goes unseen.
        return until([&] { return climb->climbState == s; }, maxSeconds);
    }
    // Climbs from standing onto the ledge and lets the hanging correction settle.
    void hangFromLedge() {
        tapE();
        ASSERT_TRUE(untilState(ClimbState::Edge, 3));
        // The state turns to Edge before the hero has reached its exact hanging spot. Tests that
        // compare positions need this extra second.
        seconds(1);
        climbSignals.seen.clear();
    }
    // Drops the hero into the air where a ledge at kEdgeY is within catching reach of the hands.
    void dropBelowLedge() {
        // The slab's underside at 3.2 is then 2.65 above the feet instead of 3.2 from the floor.
        // Gravity keeps pulling, so callers tap E straight afterwards.
        heroObj->transform().setPosition({0, 0.55f, 0});
        // Clears any speed left from before, so that repeated drops start alike.
        body->setVelocity(pf::vec::zero);
    }
};

// ---- names and the states they lead to --------------------------------------------------------

struct NameCase {
    const char* name;
    bool inAir;
    const char* firstSignal;
    // The state after the single frame of tapE(), which may still be a jump or a catch on the way
    // to the settled one.
    ClimbState stateAfterKey;
    ClimbState settled;  // after 1.5 s without input
};

// googletest prints parameters through this operator, so a failure names the case in words instead
// of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << c.name << (c.inAir ? " in the air" : " standing");
}

class HeroClimbNames : public HeroClimbYard, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HeroClimbNames, EachClimbableNameLeadsToItsClimbingState) {
    const NameCase& c = GetParam();
    const std::string name = c.name;
    // The name alone picks the shape. Wall names get a panel from 3.2 to 6, climbLedge gets a low
    // block from the floor to 1.5, and the others get the thin slab at the usual edge height.
    if (name == "climbWall" || name == "climbArea")
        wall(name);
    else if (name == "climbLedge")
        climbable(name, {0, 1.5f, 0.8f}, 2, 1.5f, 0.4f);  // a low wall across a gap
    else
        ledge(name);
    if (c.inAir) dropBelowLedge();

    tapE();
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(climbSignals.seen.empty()) << "the climb key found nothing";
    EXPECT_EQ(climbSignals.seen.front(), c.firstSignal);
    EXPECT_EQ(climb->climbState, c.stateAfterKey);
    EXPECT_TRUE(climb->isClimbing);
    EXPECT_TRUE(body->isKinematic) << "the climb owns the body";
    EXPECT_FALSE(motor->canMove);
    EXPECT_EQ(climb->current()->name, name);

    // Long enough to finish the jump or catch, yet shorter than the 2.2 s overhang hold, so the
    // overhang rows are still found in Overhang.
    seconds(1.5);
    EXPECT_EQ(climb->climbState, c.settled);
}

// Signal and state need not share a name. A standing climbArea raises WallClimb while the state is
// WallJump, and a catch raises Catch while the state is Climb. Caught from the air, climbObjectOh
// settles in Edge, but climbObjectTopOh still goes through Overhang. The climbLedge jump is over
// within the wait and so settles in None.
const NameCase kNameCases[] = {
    {"climbObject", false, "WallJump", ClimbState::WallJump, ClimbState::Edge},
    {"climbObjectTop", false, "WallJump", ClimbState::WallJump, ClimbState::Edge},
    {"climbObjectOh", false, "WallJump", ClimbState::WallJump, ClimbState::Overhang},
    {"climbObjectTopOh", false, "WallJump", ClimbState::WallJump, ClimbState::Overhang},
    {"climbWall", false, "WallJump", ClimbState::WallJump, ClimbState::WallClimb},
    {"climbArea", false, "WallClimb", ClimbState::WallJump, ClimbState::WallClimb},
    {"climbLedge", false, "Ledge", ClimbState::LedgeJump, ClimbState::None},
    {"climbObject", true, "Catch", ClimbState::Climb, ClimbState::Edge},
    {"climbObjectOh", true, "Catch", ClimbState::Climb, ClimbState::Edge},
    {"climbObjectTopOh", true, "Catch", ClimbState::Climb, ClimbState::Overhang},
    {"climbWall", true, "WallClimb", ClimbState::WallClimb, ClimbState::WallClimb},
    {"climbArea", true, "PreShort", ClimbState::PreShort, ClimbState::WallClimb},
};
INSTANTIATE_TEST_SUITE_P(HeroClimbNames, HeroClimbNames, ::testing::ValuesIn(kNameCases),
                         [](const ::testing::TestParamInfo<NameCase>& i) {
                             // Names such as climbObject appear in two rows, and googletest needs
                             // unique test names, so the suffix tells them apart, as in
                             // climbObjectFromTheAir.
                             return std::string(i.param.name) + (i.param.inAir ? "FromTheAir" : "FromTheGround");
                         });

TEST_F(HeroClimbYard, TopNamesAllowAPullUpAndOverhangNamesHoldBeforeHanging) {
    struct Case {
        const char* name;
        bool pullUp, overhang;
    };
    for (const Case& c : {Case{"climbObject", false, false}, Case{"climbObjectTop", true, false},
                          Case{"climbObjectOh", false, true}, Case{"climbObjectTopOh", true, true}}) {
        pf::GameObject* o = ledge(c.name);
        tapE();
        // Both flags are read one frame after the key, while the hero is still on its way up, so
        // they must be set from the name when the climb starts.
        EXPECT_EQ(climb->pullUpPossible(), c.pullUp) << c.name;
        EXPECT_EQ(climb->overhang(), c.overhang) << c.name;
        // Order matters here: the hero lets go before the object it holds is destroyed, and the
        // old slab is gone before the next one takes its place. The second on the floor lets the
        // hero stand again for the next case.
        climb->ExitClimb();
        w->destroyImmediate(o);
        heroObj->transform().setPosition({0, 0, 0});
        seconds(1);
    }
}

TEST_F(HeroClimbYard, ObjectsWithOtherNamesOrOffTheClimbLayersAreNotClimbed) {
    // Each object fails one condition. The crate has the right layer and the wrong name, while the
    // other has a climbable name but sits on layer 0.
    climbable("crate", {0, kEdgeY, 0.4f}, 4);
    pf::GameObject* off = climbable("climbObject", {0, kEdgeY + 1, 0.4f}, 4);
    off->setLayer(0);
    tapE();
    seconds(0.5);
    EXPECT_TRUE(climbSignals.seen.empty());
    EXPECT_FALSE(climb->isClimbing);
    EXPECT_FALSE(body->isKinematic);
}

TEST_F(HeroClimbYard, ReachDependsOnStandingFallingOrSwimming) {
    // The slab's underside is 1.2 above the capsule's top when the hero hangs 0.55 up: out of
    // a falling hero's reach (0.3), in a swimmer's (3).
    climbable("climbObject", {0, kEdgeY + 1.5f, 0.4f}, 4);
    dropBelowLedge();
    tapE();
    EXPECT_TRUE(climbSignals.seen.empty()) << "falling: only 0.3 above the hands";
    EXPECT_FLOAT_EQ(climb->checkDistance, 0.3f);

    // A fall from 0.55 takes about a third of a second, so the hero has landed before it is lifted
    // again. The second drop repeats the first, which leaves isSwimming as the difference between
    // the two taps.
    seconds(1);
    dropBelowLedge();
    swim->isSwimming = true;
    tapE();
    ASSERT_FALSE(climbSignals.seen.empty()) << "swimming: the full reach";
    EXPECT_EQ(climbSignals.seen.front(), "Catch");
    EXPECT_FLOAT_EQ(climb->checkDistance, 3.f);
}

TEST_F(HeroClimbYard, TheClimbKeyDoesNothingDuringOrRightAfterADodge) {
    ledge();
    // The flag is set by hand in place of a real dodge. The ledge is in reach, as the last tap
    // proves, so the silence of the first tap comes from the flag.
    motor->isAfterTap = false;
    tapE();
    EXPECT_TRUE(climbSignals.seen.empty());
    EXPECT_EQ(climb->climbState, ClimbState::None);
    motor->isAfterTap = true;
    frames(1);
    tapE();
    EXPECT_EQ(climb->climbState, ClimbState::WallJump);
}

TEST_F(HeroClimbYard, TheSetUpSwitchesOffContactsBetweenLayersEightAndNine) {
    EXPECT_TRUE(w->physics().getIgnoreLayerCollision(8, 9));
    // climbLayers is a bit mask and not a layer number: 1u << 9 is 512 and stands for layer 9,
    // where climbable() puts its objects.
    EXPECT_EQ(climb->climbLayers, 1u << 9);
    EXPECT_FLOAT_EQ(climb->heightOffsetToEdge, 2.12f);
}

// ---- hanging, shimmying, ends and corners ------------------------------------------------------

TEST_F(HeroClimbYard, TheHeroHangsWithItsHandsOnTheEdgeLine) {
    ledge();
    tapE();
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"WallJump"});
    ASSERT_TRUE(untilState(ClimbState::Edge, 3));
    EXPECT_EQ(climbSignals.seen.back(), "Edge");
    seconds(1.5);
    const Vec3 p = local();
    // The ledge is not turned or scaled in y and z, so these are world distances: feet at 3.5 -
    // 2.12 = 1.38, and z at 0.4 - 0.4 = 0.
    EXPECT_NEAR(p.y, -climb->heightOffsetToEdge, 0.011f) << "feet 2.12 below the edge";
    EXPECT_NEAR(p.z, -climb->offsetToWall, 0.011f) << "and 0.4 out from it";
    EXPECT_NEAR(climb->handPoint().y, kEdgeY, 0.011f);
    EXPECT_NEAR(climb->handPoint().z, 0.4f, 0.011f);
    EXPECT_FALSE(motor->Grounded());
    // Hanging is still: another second changes nothing.
    const Vec3 before = pos();
    seconds(1);
    EXPECT_TRUE(pf::approx(pos(), before, 0.011f));
}

TEST_F(HeroClimbYard, ShimmyingPulsesSlowForAThirdOfASecondThenRunsAtClimbSpeed) {
    // The 100 frames cover roughly 1.1 m. On a length of 10 that is about 0.11 in local x, far
    // from the end zone at 0.44, so no end pose disturbs the steps.
    ledge("climbObject", 10);
    hangFromLedge();
    in().press(Key::D);
    std::vector<float> steps;
    float lastX = pos().x;
    for (int i = 0; i < 100; ++i) {
        frames(1);
        steps.push_back(pos().x - lastX);
        lastX = pos().x;
    }
    in().release(Key::D);
    // The slow speed is 0.2 m/s, which makes 0.004 in a frame of 0.02 s. At climbSpeed 0.7 a frame
    // covers 0.014.
    EXPECT_NEAR(steps[0], 0.2f * 0.02f, 1e-5f) << "the pulse starts slow at once";
    // Measures run lengths: slow counts the leading 0.004 steps, and fast is the index where the
    // following run of 0.014 steps stops, so fast - slow is that run's length. 0.35 s is 17.5
    // frames, hence 18 or 19, and 1.4 s is 70. Together they take at most 90 samples, which leaves
    // room to see the next pulse.
    size_t slow = 0;
    while (slow < steps.size() && std::abs(steps[slow] - 0.004f) < 1e-4f) ++slow;
    size_t fast = slow;
    while (fast < steps.size() && std::abs(steps[fast] - 0.7f * 0.02f) < 1e-4f) ++fast;
    EXPECT_GE(slow, 18u) << "0.35 s, counting the frame it started in";
    EXPECT_LE(slow, 19u);
    EXPECT_GE(fast - slow, 69u) << "1.4 s at climbSpeed";
    EXPECT_LE(fast - slow, 71u);
    ASSERT_LT(fast, steps.size());
    EXPECT_NEAR(steps[fast], 0.004f, 1e-4f) << "then the next pulse";
    EXPECT_EQ(climb->climbState, ClimbState::Edge);
}

TEST_F(HeroClimbYard, NearAnEndTheHangPoseShowsEveryFrameAndPastItTheHeroLetsGo) {
    ledge("climbObject", 2);  // ends at x = -1 and 1
    hangFromLedge();
    in().press(Key::D);
    ASSERT_TRUE(until([&] { return climb->hangingRight(); }, 5));
    EXPECT_GE(local().x, 0.44f);
    // A fast frame moves 0.014 in the world, which is 0.007 in local x on a ledge of length 2. The
    // bound allows two such steps for rounding.
    EXPECT_LT(local().x, 0.44f + 2 * 0.007f) << "at most one frame's shimmy past 0.44";
    const size_t firstHang = climbSignals.count("HangR");
    EXPECT_EQ(firstHang, 1u);
    ASSERT_TRUE(untilState(ClimbState::None, 3));
    // Read in the frame where the state turns None, because local() still needs the held object.
    EXPECT_GE(local().x, 0.5f);
    // From 0.44 to 0.5 is 0.12 in the world, about 8 frames at full shimmy speed and more during a
    // slow pulse, so a signal raised just on entering the zone would fail here.
    EXPECT_GT(climbSignals.count("HangR"), 4u) << "raised in every frame between 0.44 and 0.5";
    in().release(Key::D);
    // The extra second shows that letting go is not announced again while the hero falls and
    // lands.
    seconds(1);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_FALSE(climb->isClimbing);
    EXPECT_FALSE(climb->hangingRight());
}

TEST_F(HeroClimbYard, ComingBackFromAnEndReturnsToTheEdgePose) {
    ledge("climbObject", 2);
    hangFromLedge();
    in().press(Key::A);
    ASSERT_TRUE(until([&] { return climb->hangingLeft(); }, 5));
    EXPECT_EQ(climbSignals.seen.back(), "HangL");
    in().release(Key::A);
    // The opposite key goes down with no frame in between, so the hero turns back while still
    // inside the end zone instead of passing 0.5 and letting go.
    in().press(Key::D);
    ASSERT_TRUE(until([&] { return !climb->hangingLeft(); }, 2));
    in().release(Key::D);
    EXPECT_EQ(climbSignals.seen.back(), "Edge");
    EXPECT_GT(local().x, -0.44f);
    EXPECT_EQ(climb->climbState, ClimbState::Edge);
    EXPECT_EQ(climbSignals.count("None"), 0u);
}

TEST_F(HeroClimbYard, PushingDownLetsGoOnce) {
    // Tilted and turned: leaving levels the hero to an upright yaw.
    climbable("climbObject", {0, kEdgeY, 0.4f}, 4, 0.3f, 1.f, {4, 20, 0});
    hangFromLedge();
    EXPECT_GT(std::abs(heroObj->transform().eulerAngles().x), 1.f) << "aligned to the tilted ledge";
    in().press(Key::S);
    frames(2);
    in().release(Key::S);
    EXPECT_EQ(climb->climbState, ClimbState::None);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(motor->canMove);
    EXPECT_EQ(climb->current(), nullptr);
    // Exactly one frame of gravity is wanted: -2 - 9.81 * 0.02 is about -2.196. A further frame
    // would add another 0.196 and miss the 0.01 tolerance.
    frames(1);
    EXPECT_NEAR(body->velocity().y, -2.f - 9.81f * 0.02f, 0.01f) << "a 2 m/s push down, plus gravity";
    const Vec3 e = heroObj->transform().eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    // Leaving removes pitch and roll but keeps the ledge's yaw of 20 degrees.
    EXPECT_NEAR(e.y, 20, 0.05f);
    seconds(1);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_TRUE(motor->Grounded());
}

TEST_F(HeroClimbYard, AnInsideCornerTurnsTheHeroOntoTheNextEdgeSlowlyThenFast) {
    climbable("climbObject", {-0.25f, kEdgeY, 0.4f}, 3.5f);                          // x -2 .. 1.5
    // The 90 degree yaw points the solid's depth along +x and runs the edge along z from -3.6 to
    // 0.4. Its end meets the end of the first ledge at x 1.5 and z 0.4, forming the inside corner.
    pf::GameObject* side = climbable("climbObject", {1.5f, kEdgeY, -1.6f}, 4, 0.3f, 1, {0, 90, 0});  // faces -x
    hangFromLedge();
    in().press(Key::D);
    ASSERT_TRUE(untilState(ClimbState::Corner, 5));
    in().release(Key::D);
    EXPECT_EQ(climbSignals.seen.back(), "Corner");
    // The next edge is already the held object when the state turns to Corner, so the turn can be
    // measured against it.
    EXPECT_EQ(climb->current(), side);
    EXPECT_FLOAT_EQ(climb->cornerSideOffset, -0.4f) << "moving right";
    std::vector<float> angles;
    // The cap of 300 frames, or 6 s, turns a corner that never finishes into a failed assertion
    // instead of an endless loop.
    while (climb->climbState == ClimbState::Corner && angles.size() < 300) {
        angles.push_back(pf::angle(heroObj->transform().right(), side->transform().right()));
        frames(1);
    }
    ASSERT_EQ(climb->climbState, ClimbState::Edge);
    EXPECT_EQ(climbSignals.seen.back(), "Edge");
    // Rotation eases at rate 0.7 x 4 above 15 degrees and 0.7 x 15 within them.
    bool sawSlow = false, sawFast = false;
    // Each frame should shrink the remaining angle by a fixed factor: 1 - 0.02 * 2.8 = 0.944 far
    // out and 1 - 0.02 * 10.5 = 0.79 close in, so 60 degrees becomes about 56.6 and 10 becomes
    // 7.9. Angles from 14 to 16 are left out because the rate switches at 15.
    for (size_t i = 1; i + 1 < angles.size(); ++i) {
        // Below this the angle is so small that rounding would dominate the ratio.
        if (angles[i] < 0.05f) break;
        const float ratio = angles[i + 1] / angles[i];
        if (angles[i] > 16) {
            EXPECT_NEAR(ratio, 1 - 0.02f * 2.8f, 0.01f) << angles[i];
            sawSlow = true;
        } else if (angles[i] < 14) {
            EXPECT_NEAR(ratio, 1 - 0.02f * 10.5f, 0.02f) << angles[i];
            sawFast = true;
        }
    }
    // Without this the loop could pass having compared nothing, for instance if the hero snapped
    // round in one frame.
    EXPECT_TRUE(sawSlow && sawFast);
    seconds(1);
    EXPECT_LT(pf::angle(heroObj->transform().forward(), {1, 0, 0}), 0.05f) << "facing the new wall";
    EXPECT_NEAR(local().z, -0.4f, 0.02f);
    EXPECT_NEAR(local().y, -2.12f, 0.02f);
}

// ---- decisions on the climb key ----------------------------------------------------------------

TEST_F(HeroClimbYard, ATapOnATopReturnsToTheEdgeAndAHoldPullsUp) {
    // A depth of 3 leaves room to stand on top after the pull-up.
    climbable("climbObjectTop", {0, kEdgeY, 0.4f}, 4, 0.3f, 3);
    hangFromLedge();
    const Vec3 held = pos();
    tapE();
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"Prepare"});
    EXPECT_EQ(climb->climbState, ClimbState::Prepare);
    EXPECT_TRUE(climb->preparing());
    // With the frame inside tapE() this makes 0.92 s, past the decision at 0.8 but short of the
    // return at 1.0. The next wait brings it to 1.12.
    seconds(0.9);
    EXPECT_EQ(climb->climbState, ClimbState::Prepare) << "0.8 s, then 0.2 s more";
    seconds(0.2);
    EXPECT_EQ(climb->climbState, ClimbState::Edge);
    EXPECT_EQ(climbSignals.seen.back(), "Edge");
    EXPECT_FALSE(climb->preparing());
    EXPECT_TRUE(pf::approx(pos(), held, 0.02f)) << "still where it hung";

    climbSignals.seen.clear();
    in().press(Key::E);
    // Just past the 0.8 s decision, with E held throughout. The key is released after Top has been
    // raised, so the release cannot turn the pull-up into a tap.
    seconds(0.86);
    EXPECT_EQ(climbSignals.seen, (std::vector<std::string>{"Prepare", "Top"}));
    EXPECT_EQ(climb->climbState, ClimbState::Top);
    in().release(Key::E);
    ASSERT_TRUE(untilState(ClimbState::None, 5));
    seconds(1.5);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_FALSE(climb->isClimbing);
    EXPECT_GT(pos().y, kEdgeY - 0.05f) << "standing on the top";
    EXPECT_GT(pos().z, 0.6f) << "past the edge line at 0.4";
}

TEST_F(HeroClimbYard, APullUpRisesStraightUpThenGoesForwardAndEndsPastTheUpperPoint) {
    climbable("climbObjectTop", {0, kEdgeY, 0.4f}, 4, 0.3f, 3);
    hangFromLedge();
    const Vec3 start = pos();
    in().press(Key::E);
    ASSERT_TRUE(untilState(ClimbState::Top, 2));
    in().release(Key::E);
    Vec3 last = pos();
    float maxForwardWhileRising = 0;
    while (climb->climbState == ClimbState::Top) {
        // Keeps the position before each step, so after the loop last and end lie on either side
        // of the frame that finished the move.
        last = pos();
        // Forward drift counts while the hero is within 2.1 of its start, which is the rising
        // part. Beyond that the move is expected to head forward.
        if (pf::distance(last, start) < 2.1f) maxForwardWhileRising = std::max(maxForwardWhileRising, last.z - start.z);
        frames(1);
    }
    const Vec3 end = pos();  // the frame that ended the move
    EXPECT_LT(maxForwardWhileRising, 1e-3f) << "straight up first";
    const Vec3 upper = start + Vec3{0, 2.3f, 0};
    // The move ends in the first frame that is 0.7 or more from the point 2.3 above the start. At
    // a rise of 2.2 the hero is 0.1 below that point, so it must be about 0.69 forward, which fits
    // the bounds on y and z below.
    EXPECT_GE(pf::distance(end, upper), 0.7f);
    EXPECT_LT(pf::distance(last, upper), 0.7f);
    EXPECT_GT(end.y - start.y, 2.1f);
    EXPECT_LT(end.y - start.y, 2.3f);
    EXPECT_NEAR(end.z - start.z, 0.7f, 0.1f);
    EXPECT_FALSE(climb->pullUpPossible());
}

TEST_F(HeroClimbYard, AnOverhangTopAnnouncesItsOwnPreparation) {
    climbable("climbObjectTopOh", {0, kEdgeY, 0.4f}, 4, 0.3f, 3);
    tapE();
    ASSERT_TRUE(untilState(ClimbState::Overhang, 3));
    EXPECT_EQ(climbSignals.seen.back(), "Overhang");
    // The hold has to run out first, since the tap below is meant to come from the Edge state.
    // There the same kind of tap that gives Prepare on a plain top gives PreOh.
    seconds(2.2);
    EXPECT_EQ(climb->climbState, ClimbState::Edge) << "the overhang hold lasts 2.2 s";
    EXPECT_FALSE(climb->overhang());
    climbSignals.seen.clear();
    tapE();
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"PreOh"});
}

struct ReachCase {
    // The gap decides which reach is offered: 0.9 leads to the short one and 1.7 to the long one.
    float bottomAboveEdge;  // of the higher ledge's slab
    const char* signal;
    const char* confirm;
    double decide;  // when E's being held decides
    double back;    // the extra wait before going back
};

TEST_F(HeroClimbYard, AHigherLedgeIsReachedByHoldingAndATapReturnsToTheHeldEdge) {
    const ReachCase cases[] = {{0.9f, "PreShort", "Short", 0.75, 0.3}, {1.7f, "Prepare", "Climb", 0.9, 0.2}};
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.signal);
        pf::GameObject* low = ledge();
        // climbable() takes the edge height, so the slab's thickness of 0.3 is added to its
        // underside. For 0.9 the underside is at 4.4 and the edge at 4.7.
        pf::GameObject* high = climbable("climbObject", {0, kEdgeY + c.bottomAboveEdge + 0.3f, 0.4f}, 4);
        hangFromLedge();
        const Vec3 held = pos();
        tapE();
        EXPECT_EQ(climbSignals.seen, std::vector<std::string>{c.signal});
        EXPECT_EQ(climb->current(), high) << "the sweep took hold of the higher ledge";
        // Stops just before the hero goes back. In the short case that is 1.01 s plus the tap's
        // own frame against 1.05, so the decision has passed with E up and no climb may have
        // begun.
        seconds(c.decide + c.back - 0.04);
        EXPECT_NE(climb->climbState, ClimbState::Climb);
        ASSERT_TRUE(untilState(ClimbState::Edge, 2));
        EXPECT_EQ(climb->current(), low) << "a tap goes back to the ledge already held";
        EXPECT_TRUE(pf::approx(pos(), held, 0.03f));

        climbSignals.seen.clear();
        in().press(Key::E);
        // Runs two frames past the decision with E held. The confirming signals differ, but both
        // reaches continue in the Climb state.
        seconds(c.decide + 0.04);
        in().release(Key::E);
        EXPECT_EQ(climbSignals.seen, (std::vector<std::string>{c.signal, c.confirm}));
        EXPECT_EQ(climb->climbState, ClimbState::Climb);
        ASSERT_TRUE(untilState(ClimbState::Edge, 3));
        EXPECT_EQ(climb->current(), high);
        seconds(1);
        EXPECT_NEAR(local().y, -2.12f, 0.02f) << "hanging from the higher edge";

        climb->ExitClimb();
        w->destroyImmediate(low);
        w->destroyImmediate(high);
        heroObj->transform().setPosition({0, 0, 0});
        seconds(1);
        climbSignals.seen.clear();
    }
}

TEST_F(HeroClimbYard, ALedgeAlreadyHeldIsNotTakenAgain) {
    pf::GameObject* o = ledge();
    hangFromLedge();
    tapE();
    seconds(0.5);
    // A search that took the held ledge again would have raised a signal here.
    EXPECT_TRUE(climbSignals.seen.empty());
    EXPECT_EQ(climb->climbState, ClimbState::Edge);
    EXPECT_EQ(climb->current(), o);
}

// ---- walls and gaps ----------------------------------------------------------------------------

TEST_F(HeroClimbYard, AWallIsClimbedUpToItsTopAndPulledOnto) {
    // As deep as the tops in the pull-up tests, unlike the 0.5 of wall(), because this climb
    // finishes by standing on the panel.
    climbable("climbWall", {0, 6, 0.4f}, 4, 2.8f, 3);
    tapE();
    ASSERT_TRUE(untilState(ClimbState::WallClimb, 1));
    EXPECT_TRUE(climb->onWall());
    const float y0 = pos().y;
    seconds(0.5);
    EXPECT_NEAR(pos().y, y0, 1e-4f) << "no push, no move";
    in().press(Key::W);
    seconds(1);
    EXPECT_NEAR(pos().y - y0, 0.7f * 1.3f, 0.05f) << "about 0.91 m/s";
    ASSERT_TRUE(untilState(ClimbState::Edge, 5));
    in().release(Key::W);
    EXPECT_EQ(climbSignals.seen.back(), "Edge");
    // Climbing hands over to the edge once the feet are less than 2.332 below the top, that is
    // above about 3.67 for a top at 6.
    EXPECT_LT(std::abs(local().y), 2.12f * 1.1f);
    seconds(0.5);
    // The top of a wall is pulled onto like any top.
    climbSignals.seen.clear();
    in().press(Key::E);
    seconds(0.86);
    in().release(Key::E);
    EXPECT_EQ(climbSignals.seen, (std::vector<std::string>{"Prepare", "Top"}));
    ASSERT_TRUE(untilState(ClimbState::None, 5));
    seconds(1);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_GT(pos().y, 5.9f);
}

TEST_F(HeroClimbYard, WallClimbingEndsOnADownPushWithoutWallOrOnTheClimbKey) {
    wall();
    tapE();
    ASSERT_TRUE(untilState(ClimbState::WallClimb, 1));
    tapE();
    EXPECT_EQ(climb->climbState, ClimbState::None) << "E in the air lets go";
    // The state has already changed after the tap's frame, while the signal is counted one frame
    // later.
    frames(1);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_FALSE(climb->isClimbing);
    // Lets the hero drop back to the floor, so the second climb starts from standing like the
    // first.
    seconds(1);

    // The panel starts 3.2 up: no wall ahead of the feet.
    climbSignals.seen.clear();
    tapE();
    ASSERT_TRUE(untilState(ClimbState::WallClimb, 1));
    in().press(Key::S);
    frames(2);
    in().release(Key::S);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_FALSE(climb->isClimbing);
}

TEST_F(HeroClimbYard, AGapLedgeIsJumpedAcrossAndTheClimbEndsOnLanding) {
    pf::GameObject* gap = climbable("climbLedge", {0, 1.5f, 0.8f}, 2, 1.5f, 0.4f);
    tapE();
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"Ledge"});
    EXPECT_EQ(climb->current(), gap);
    float top = 0;
    ASSERT_TRUE(until([&] {
        // until() calls this once per frame, so the highest point of the jump is recorded while
        // waiting for the climb to end.
        top = std::max(top, pos().y);
        return !climb->isClimbing;
    }, 6));
    EXPECT_NEAR(top, 1.5f + 0.3f, 0.05f) << "up to 0.3 over the ledge";
    EXPECT_TRUE(climb->ledgeEnd());
    // The block's far side is at 0.8 + 0.4 = 1.2, so this asks for a landing at least half a metre
    // past it.
    EXPECT_GT(pos().z, 1.7f) << "landed beyond it";
    EXPECT_EQ(climbSignals.count("None"), 1u);
    seconds(1);
    EXPECT_EQ(climbSignals.count("None"), 1u);
    EXPECT_TRUE(motor->Grounded());
}

// ---- leaving -----------------------------------------------------------------------------------

class HeroClimbRagdoll : public HeroClimbYard, public ::testing::WithParamInterface<std::string> {
protected:
    // Climbs into the pending decision or hold the case names.
    void arrange(const std::string& what) {
        if (what == "pull-up decision") {
            climbable("climbObjectTop", {0, kEdgeY, 0.4f}, 4, 0.3f, 3);
            hangFromLedge();
            tapE();
            ASSERT_EQ(climb->climbState, ClimbState::Prepare);
        } else if (what == "short reach") {
            ledge();
            // An edge 1.2 higher puts the underside 0.9 above the held edge, the same gap as the
            // short case in the reach test. The next branch uses 2, which gives its gap of 1.7.
            climbable("climbObject", {0, kEdgeY + 1.2f, 0.4f}, 4);
            hangFromLedge();
            tapE();
            ASSERT_EQ(climb->climbState, ClimbState::PreShort);
        } else if (what == "prepare reach") {
            ledge();
            climbable("climbObject", {0, kEdgeY + 2, 0.4f}, 4);
            hangFromLedge();
            tapE();
            ASSERT_EQ(climb->climbState, ClimbState::Prepare);
        } else if (what == "overhang hold") {
            ledge("climbObjectOh");
            tapE();
            ASSERT_TRUE(untilState(ClimbState::Overhang, 3));
        } else if (what == "wall area from the air") {
            // A climbArea passes through PreShort when it is caught from the air. From standing it
            // starts with WallJump, hence the drop.
            wall("climbArea");
            dropBelowLedge();
            tapE();
            ASSERT_EQ(climb->climbState, ClimbState::PreShort);
        } else {
            // A misspelt case name fails here instead of running the test on an unprepared hero.
            FAIL() << "unknown case " << what;
        }
    }
};

TEST_P(HeroClimbRagdoll, ARagdollDuringADecisionLeavesOnceAndTheDecisionNeverComesBack) {
    arrange(GetParam());
    // A fatal assertion inside arrange() returns from arrange() alone, so the test has to stop
    // itself before it checks a climb that never began.
    if (HasFatalFailure()) return;
    climbSignals.seen.clear();
    ASSERT_TRUE(climb->decisionPending());
    phys->StartRagdoll();
    // No frame has run since the call, so the exit is raised inside StartRagdoll() itself.
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"None"});
    EXPECT_FALSE(climb->decisionPending());
    EXPECT_FALSE(climb->preparing());
    EXPECT_FALSE(climb->preparingShort());
    EXPECT_FALSE(climb->overhang());
    // Longer than the 2.2 s overhang hold and the roughly one second decisions, so a timer left
    // running would have fired by now.
    seconds(3);
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"None"}) << "no stale decision raised anything";
    EXPECT_EQ(climb->climbState, ClimbState::None);
    EXPECT_FALSE(climb->isClimbing);
}

INSTANTIATE_TEST_SUITE_P(HeroClimbRagdoll, HeroClimbRagdoll,
                         ::testing::Values("pull-up decision", "short reach", "prepare reach", "overhang hold",
                                           "wall area from the air"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string name;
                             bool upper = true;
                             for (const char* c = i.param.c_str(); *c; ++c) {
                                 // Test names may not hold spaces or hyphens, so these are dropped
                                 // and the next letter is raised: "pull-up decision" becomes
                                 // PullUpDecision. The cast is needed because isalnum is undefined
                                 // for negative char values.
                                 if (!std::isalnum(static_cast<unsigned char>(*c))) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
                                 upper = false;
                             }
                             return name;
                         });

TEST_F(HeroClimbYard, AfterARagdollCutAClimbShortTheHeroCanClimbAgain) {
    climbable("climbObjectTop", {0, kEdgeY, 0.4f}, 4, 0.3f, 3);
    hangFromLedge();
    tapE();
    phys->StartRagdoll();
    ASSERT_FALSE(climb->canClimb);
    ASSERT_TRUE(until([&] { return physSignals.has("End"); }, 10));
    // The ragdoll's End signal alone is not enough: the hero must also be on the ground and
    // allowed to climb again, or the tap below could be refused.
    ASSERT_TRUE(until([&] { return motor->Grounded() && climb->canClimb; }, 5));
    seconds(2);
    // The ragdoll may have left the hero elsewhere and turned, so it is put back under the ledge,
    // facing it, for a standing start.
    heroObj->transform().setPosition({0, 0, 0});
    heroObj->transform().setRotation(pf::identity());
    seconds(1);
    climbSignals.seen.clear();
    tapE();
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"WallJump"});
    ASSERT_TRUE(untilState(ClimbState::Edge, 3));
    EXPECT_TRUE(climb->pullUpPossible()) << "flags start fresh for the new climb";
}

TEST_F(HeroClimbYard, ARagdollOutsideAClimbRaisesNoExit) {
    phys->StartRagdoll();
    // Leaving is announced when there is a climb to leave, so listeners get no None for a ragdoll
    // on open ground.
    EXPECT_TRUE(climbSignals.seen.empty());
    EXPECT_EQ(climb->climbState, ClimbState::None);
}

TEST_F(HeroClimbYard, TheExitMessageLeavesAClimbOnce) {
    ledge();
    hangFromLedge();
    heroObj->sendMessage("ExitClimb");
    // The second exit follows with no frame between, once by message name and once by direct call,
    // and the pair must still raise a single None.
    climb->ExitClimb();
    seconds(0.5);
    EXPECT_EQ(climbSignals.seen, std::vector<std::string>{"None"});
    EXPECT_TRUE(climb->exitDone());
}

// ---- the practice level ------------------------------------------------------------------------

TEST(HeroClimbLevel, TheClimbYardHoldsEveryClimbableNameOnLayerNineAndABeam) {
    // Uses a world of its own instead of the fixture, because the level file brings its own hero
    // and geometry.
    wpt::TestWorld t;
    pf::World& world = t.world();
    world.scenes().setContentRoot(std::string(WP_SOURCE_DIR) + "/game");
    wpt::loadGameLibrary(world);
    wpt::loadGameTemplates(world);
    world.scenes().addLevel("climb_yard", "levels/climb_yard.json");
    world.scenes().loadLevel("climb_yard");
    t.frame();
    ASSERT_EQ(world.scenes().loadedLevelName(), "climb_yard");
    // A clean load leaves the log empty. If it does not, the first entry is shown with the
    // failure.
    EXPECT_EQ(pf::log::entries().size(), 0u) << (pf::log::entries().empty() ? "" : pf::log::entries()[0].text);
    for (const char* n : {"climbObject", "climbObjectTop", "climbObjectOh", "climbObjectTopOh", "climbWall",
                          "climbArea", "climbLedge", "Beam"}) {
        pf::GameObject* o = world.find(n);
        ASSERT_NE(o, nullptr) << n;
        // Layer 9 and a collider are what the climb search needs besides the name, so an object
        // placed without them would look right but could not be climbed.
        EXPECT_EQ(o->layer(), 9) << n;
        EXPECT_NE(o->getComponent<pf::Collider>(), nullptr) << n;
    }
    pf::GameObject* h = world.find("Hero");
    ASSERT_NE(h, nullptr);
    // Gives the hero time to drop onto the level's floor. It must then stand there without having
    // started a climb by itself.
    t.frames(60);
    EXPECT_TRUE(h->getComponent<hero::HeroMotor>()->Grounded());
    EXPECT_EQ(h->getComponent<hero::HeroClimb>()->climbState, ClimbState::None);
}

}  // namespace
