// The engine's math conventions: Euler order and read-back, clamped interpolation, safe
// normalising and look rotations, ties-to-even rounding, angle helpers and damping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Math.h"
#include "platform/Random.h"

using pf::Quat;
using pf::Vec2;
using pf::Vec3;

namespace {

// Two rotations are the same when they move the axes alike (q and -q included).
::testing::AssertionResult sameRotation(const Quat& a, const Quat& b, float eps = 1e-4f) {
    // Comparing where the axes land leaves the quaternion parts out of it, and eps bounds the
    // error of each moved axis. On unit axes 1e-4 is about 0.006 degrees.
    for (const Vec3& v : {pf::vec::right, pf::vec::up, pf::vec::forward}) {
        if (!pf::approx(a * v, b * v, eps))
            return ::testing::AssertionFailure()
                   << "differ on (" << v.x << "," << v.y << "," << v.z << "): (" << (a * v).x << ","
                   << (a * v).y << "," << (a * v).z << ") vs (" << (b * v).x << "," << (b * v).y
                   << "," << (b * v).z << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    // The reason text is built only on failure, so a loop can call this hundreds of times cheaply
    // and still print both vectors when one differs.
    if (pf::approx(a, b, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs ("
                                         << b.x << "," << b.y << "," << b.z << ")";
}

// ---- Euler angles ----

TEST(MathEuler, AxesFollowTheEngineConvention) {
    // Forward is +Z and right is +X, so a positive yaw carries +Z onto +X. The next two lines fix
    // the signs of pitch and roll the same way, and code that negates one angle fails exactly one
    // of the three.
    EXPECT_TRUE(near(pf::euler(0, 90, 0) * pf::vec::forward, pf::vec::right)) << "yaw turns right";
    EXPECT_TRUE(near(pf::euler(90, 0, 0) * pf::vec::forward, pf::vec::down)) << "pitch looks down";
    EXPECT_TRUE(near(pf::euler(0, 0, 90) * pf::vec::right, pf::vec::up));
    EXPECT_TRUE(sameRotation(pf::euler(0, 0, 0), pf::identity()));
}

// The expected rotation is built from three single-axis quaternions. A quaternion product applies
// its rightmost factor first, so qy * qx * qz rolls, then pitches, then yaws.
TEST(MathEuler, AppliedAboutZThenXThenY) {
    // Every case has three nonzero angles. With only one nonzero angle all orders give the same
    // rotation, and the EXPECT_FALSE below would fail.
    const Vec3 cases[] = {{30, 60, 45}, {-20, 170, 80}, {89, -45, 10}, {10, 20, 30}};
    for (const Vec3& e : cases) {
        const Quat qx = pf::angleAxis(e.x, pf::vec::right);
        const Quat qy = pf::angleAxis(e.y, pf::vec::up);
        const Quat qz = pf::angleAxis(e.z, pf::vec::forward);
        EXPECT_TRUE(sameRotation(pf::euler(e), qy * qx * qz)) << e.x << "," << e.y << "," << e.z;
        EXPECT_FALSE(sameRotation(pf::euler(e), qz * qx * qy)) << "the order matters here";
    }
}

TEST(MathEuler, ReadBackIsIn0To360) {
    // Each pair is the angles put in and the angles wanted back. Pitch stays within 90 degrees
    // either way, so the same triple returns with each angle wrapped: -10 becomes 350, 370 becomes
    // 10 and 720 becomes 0.
    const std::pair<Vec3, Vec3> cases[] = {
        {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}},
        {{0, 0, 0}, {0, 0, 0}},           {{45, 370, 0}, {45, 10, 0}},
        {{0, -90, 0}, {0, 270, 0}},       {{-89, 0, 0}, {271, 0, 0}},
        {{0, 0, 359.5f}, {0, 0, 359.5f}}, {{0, 720, -720}, {0, 0, 0}},
    };
    for (auto& [in, want] : cases) {
        const Vec3 got = pf::eulerAngles(pf::euler(in));
        // near compares plain numbers and does not wrap, so a read-back of 359.9999 where 0 is
        // wanted fails here although the rotation would be the same.
        EXPECT_TRUE(near(got, want, 2e-3f)) << "from " << in.x << "," << in.y << "," << in.z;
    }
}

TEST(MathEuler, ReadBackRebuildsTheSameRotation) {
    // The fixed seed gives the same 500 rotations on each run, so a failing index can be
    // reproduced.
    pf::Random rng(7);
    for (int i = 0; i < 500; ++i) {
        const Quat q = rng.rotationUniform();
        const Vec3 e = pf::eulerAngles(q);
        // The range is half open: 0 is allowed and 360 is not, so one turn has one spelling.
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.f);
            EXPECT_LT(a, 360.f);
        }
        // A random quaternion has no known angles to compare with, so the check goes the other way
        // and rebuilds the rotation from what was read.
        EXPECT_TRUE(sameRotation(pf::euler(e), q)) << i;
    }
    // Beyond 90 degrees of pitch the read-back picks the equivalent triple with pitch <= 90.
    EXPECT_TRUE(near(pf::eulerAngles(pf::euler(100, 0, 0)), {80, 180, 180}, 2e-3f));
}

// At 90 degrees of pitch, yaw and roll turn about the same line and only their combination can be
// recovered. The read-back must set roll to 0 and put the rest in yaw: for yaw 30 and roll 20 that
// is 10 looking down (30 - 20) and 50 looking up (30 + 20).
TEST(MathEuler, StraightUpOrDownPutsTheTurnInYaw) {
    for (float pitch : {90.f, -90.f}) {
        const Quat q = pf::euler(pitch, 30, 20);
        const Vec3 e = pf::eulerAngles(q);
        EXPECT_NEAR(e.z, 0.f, 1e-3f) << pitch;
        // A pitch of -90 reads back as 270 because of the 0 to 360 range.
        EXPECT_NEAR(e.x, pitch > 0 ? 90.f : 270.f, 1e-2f);
        EXPECT_TRUE(sameRotation(pf::euler(e), q, 1e-3f)) << pitch;
        // An arcsine given a value rounded just past 1 returns NaN, and this pitch is where that
        // can happen.
        for (float a : {e.x, e.y, e.z}) EXPECT_FALSE(std::isnan(a));
    }
}

// ---- interpolation ----

TEST(MathLerp, ClampedAndUnclampedForms) {
    // The clamped form treats 1.5 as 1 and -0.5 as 0. The unclamped form carries on along the
    // line, giving 15 and -5.
    EXPECT_EQ(pf::lerp(0.f, 10.f, 0.25f), 2.5f);
    EXPECT_EQ(pf::lerp(0.f, 10.f, 1.5f), 10.f);
    EXPECT_EQ(pf::lerp(0.f, 10.f, -0.5f), 0.f);
    EXPECT_EQ(pf::lerpUnclamped(0.f, 10.f, 1.5f), 15.f);
    EXPECT_EQ(pf::lerpUnclamped(0.f, 10.f, -0.5f), -5.f);

    // The vector and colour overloads have to clamp as the float one does. A factor of 2 stops at
    // the end point, while the unclamped form doubles it.
    EXPECT_EQ(pf::lerp(Vec3(0), Vec3(2, 4, 6), 2.f), Vec3(2, 4, 6));
    EXPECT_EQ(pf::lerpUnclamped(Vec3(0), Vec3(2, 4, 6), 2.f), Vec3(4, 8, 12));
    EXPECT_EQ(pf::lerp(Vec2(0), Vec2(1, 1), -1.f), Vec2(0));
    EXPECT_EQ(pf::lerp(pf::Color::black(), pf::Color::white(), 3.f), pf::Color::white());

    // (25 - 10) / (20 - 10) is 1.5, which is clamped to 1.
    EXPECT_EQ(pf::inverseLerp(10.f, 20.f, 25.f), 1.f);
    EXPECT_EQ(pf::inverseLerp(10.f, 20.f, 15.f), 0.5f);
    // Start and end are equal, so the plain formula would be 0 / 0.
    EXPECT_EQ(pf::inverseLerp(5.f, 5.f, 5.f), 0.f) << "an empty range gives 0, not NaN";
}

TEST(MathLerp, RotationsClampAndTakeTheShortWay) {
    const Quat a = pf::identity();
    const Quat b = pf::euler(0, 90, 0);
    EXPECT_TRUE(sameRotation(pf::slerp(a, b, 2.f), b));
    EXPECT_TRUE(sameRotation(pf::slerp(a, b, -1.f), a));
    // Twice a 90 degree turn is 180 degrees, so the unclamped blend goes on past b about the same
    // axis.
    EXPECT_TRUE(sameRotation(pf::slerpUnclamped(a, b, 2.f), pf::euler(0, 180, 0)));
    EXPECT_TRUE(sameRotation(pf::slerp(a, b, 0.5f), pf::euler(0, 45, 0)));
    // -b is the same rotation; the blend must not go the long way round.
    EXPECT_TRUE(sameRotation(pf::slerp(a, -b, 0.5f), pf::euler(0, 45, 0)));
    // At factor 1 the result may be b or -b. sameRotation accepts both, so the test does not fix
    // which sign comes out.
    EXPECT_TRUE(sameRotation(pf::lerp(a, -b, 1.f), b));
    // The short way from 350 to 10 is +20, and half of it gives 360. The result is not wrapped to
    // 0, and blending the bare numbers would have given 180.
    EXPECT_NEAR(pf::lerpAngle(350.f, 10.f, 0.5f), 360.f, 1e-4f);
}

// ---- vectors and rotations ----

TEST(MathVector, TinyVectorsNormaliseToZero) {
    // Lengths of 1e-6 and 5e-6 count as zero while 2e-5 below still normalises, so the cutoff lies
    // between them. Callers get a zero vector, not a unit one, for tiny input and must allow for
    // that.
    EXPECT_EQ(pf::normalize(Vec3(1e-6f, 0, 0)), Vec3(0));
    EXPECT_EQ(pf::normalize(Vec3(0)), Vec3(0));
    EXPECT_EQ(pf::normalize(Vec2(0, 5e-6f)), Vec2(0));
    EXPECT_TRUE(near(pf::normalize(Vec3(2e-5f, 0, 0)), {1, 0, 0}, 1e-6f));
    EXPECT_TRUE(near(pf::normalize(Vec3(3, 0, 4)), {0.6f, 0, 0.8f}, 1e-6f));
}

TEST(MathVector, DegenerateInputsStayFinite) {
    // Projecting divides by the squared length of the second vector, which is 0 here. The answer
    // must be the zero vector, not NaN.
    EXPECT_EQ(pf::project(Vec3(1, 2, 3), Vec3(0)), Vec3(0));
    EXPECT_EQ(pf::angle(Vec3(0), Vec3(1, 0, 0)), 0.f);
    EXPECT_NEAR(pf::angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180.f, 1e-4f);
    // An offset of 1e-4 is 1e-4 radians, or 0.0057296 degrees. Its cosine differs from 1 by only
    // 5e-9, which a float rounds away, so an angle taken from an arccosine would come out as 0.
    EXPECT_NEAR(pf::angle(Vec3(1, 0, 0), Vec3(1, 1e-4f, 0)), 0.0057296f, 1e-5f)
        << "small angles keep their precision";
    // The input has length 5, so clamping to 1 divides it by 5. A negative limit on the next line
    // acts as 0.
    EXPECT_EQ(pf::clampMagnitude(Vec3(3, 0, 4), 1), Vec3(0.6f, 0, 0.8f));
    EXPECT_EQ(pf::clampMagnitude(Vec3(3, 0, 4), -1), Vec3(0));
    // The sign depends on the axis: about up, a turn from forward to right is positive, matching
    // positive yaw.
    EXPECT_NEAR(pf::signedAngle(pf::vec::forward, pf::vec::right, pf::vec::up), 90.f, 1e-4f);
    EXPECT_NEAR(pf::signedAngle(pf::vec::forward, pf::vec::left, pf::vec::up), -90.f, 1e-4f);
    // These two lines bracket the default tolerance: a difference of 9e-6 passes and one of 2e-5
    // does not.
    EXPECT_TRUE(pf::approx(Vec3(1, 2, 3), Vec3(1, 2, 3.000009f)));
    EXPECT_FALSE(pf::approx(Vec3(1, 2, 3), Vec3(1, 2, 3.00002f)));
}

TEST(MathRotation, LookRotation) {
    // A zero or nearly zero direction has no heading, so the result falls back to no rotation.
    EXPECT_TRUE(sameRotation(pf::lookRotation(Vec3(0)), pf::identity()));
    EXPECT_TRUE(sameRotation(pf::lookRotation(Vec3(1e-7f, 0, 0)), pf::identity()));
    EXPECT_TRUE(sameRotation(pf::lookRotation(pf::vec::forward), pf::identity()));
    EXPECT_TRUE(sameRotation(pf::lookRotation(pf::vec::right), pf::euler(0, 90, 0)));
    EXPECT_TRUE(sameRotation(pf::lookRotation(pf::vec::down), pf::euler(90, 0, 0)));

    // A direction off all the axes exercises pitch and yaw together. Many rotations send forward
    // there, and the level right axis and raised up axis checked below single out the one without
    // roll.
    const Vec3 dir = pf::normalize(Vec3(1, 2, 3));
    const Quat q = pf::lookRotation(dir);
    EXPECT_TRUE(near(q * pf::vec::forward, dir));
    EXPECT_NEAR((q * pf::vec::right).y, 0.f, 1e-5f) << "no roll: right stays level";
    EXPECT_GT((q * pf::vec::up).y, 0.f);

    // Forward along up: any roll will do, but forward must land on the direction.
    const Quat up = pf::lookRotation(pf::vec::up);
    EXPECT_TRUE(near(up * pf::vec::forward, pf::vec::up));
    // A zero up vector gives no hint about roll, so only the forward direction is checked.
    EXPECT_TRUE(near(pf::lookRotation(pf::vec::right, Vec3(0)) * pf::vec::forward, pf::vec::right));
}

TEST(MathRotation, FromToAndTowards) {
    const Vec3 a = pf::normalize(Vec3(1, 1, 0));
    // The cross product of opposite vectors is zero and names no axis. Any perpendicular axis will
    // do, so the test checks where a lands and not which rotation was chosen.
    EXPECT_TRUE(near(pf::fromToRotation(a, -a) * a, -a)) << "opposite vectors";
    const Quat upToRight = pf::fromToRotation(pf::vec::up, pf::vec::right);
    EXPECT_TRUE(near(upToRight * pf::vec::up, pf::vec::right));
    EXPECT_TRUE(sameRotation(pf::fromToRotation(Vec3(0), a), pf::identity()));

    const Quat to = pf::euler(0, 90, 0);
    EXPECT_NEAR(pf::angle(pf::identity(), to), 90.f, 1e-3f);
    // 30 of the 90 degrees are covered. On the next line the step exceeds what is left and must
    // stop at the target.
    EXPECT_TRUE(sameRotation(pf::rotateTowards(pf::identity(), to, 30), pf::euler(0, 30, 0)));
    EXPECT_TRUE(sameRotation(pf::rotateTowards(pf::identity(), to, 1000), to));
    EXPECT_TRUE(sameRotation(pf::inverse(to) * to, pf::identity()));
    // The inverse divides by the squared length, which is 0 for this quaternion, so identity
    // stands in for the result.
    EXPECT_TRUE(sameRotation(pf::inverse(Quat(0, 0, 0, 0)), pf::identity()));
}

// ---- rounding ----

TEST(MathRound, TiesGoToEven) {
    // Each row is value, decimals and expected result. Negative decimals round left of the point:
    // 25 to -1 is 2.5 tens, a tie that goes to 2 tens, while 35 goes to 4 tens. 0.125 and 0.375
    // are exact in binary, so they are true ties.
    const std::tuple<float, int, float> cases[] = {
        {0.5f, 0, 0.f},     {1.5f, 0, 2.f},     {2.5f, 0, 2.f},      {-2.5f, 0, -2.f},
        {-0.5f, 0, 0.f},    {3.5f, 0, 4.f},     {0.125f, 2, 0.12f},  {0.375f, 2, 0.38f},
        {25.f, -1, 20.f},   {35.f, -1, 40.f},   {1234.5678f, 2, 1234.57f},
        {-1.25f, 1, -1.2f}, {7.f, 3, 7.f},
    };
    for (auto& [v, d, want] : cases)
        EXPECT_FLOAT_EQ(pf::roundDecimals(v, d), want) << v << " to " << d << " decimals";

    // The same rule holds for the double overload, which these literals select.
    EXPECT_DOUBLE_EQ(pf::roundDecimals(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(pf::roundDecimals(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(pf::roundDecimals(-45.0, -1), -40.0);
}

TEST(MathRound, LargeAndNonFiniteValuesPassThrough) {
    EXPECT_EQ(pf::roundDecimals(1e30f, 2), 1e30f);
    // 16777216 is 2 to the 24th, and from there on a float has no fraction bits. There is nothing
    // to round, and the value must come back exactly.
    EXPECT_EQ(pf::roundDecimals(16777216.f, 3), 16777216.f);
    EXPECT_TRUE(std::isnan(pf::roundDecimals(NAN, 2)));
    EXPECT_EQ(pf::roundDecimals(INFINITY, 2), INFINITY);
    EXPECT_EQ(pf::roundDecimals(1.5e300, 5), 1.5e300);
    // Rounding to the nearest 1e50 leaves 0. That power of ten does not fit in a float, so a plain
    // float scale would overflow.
    EXPECT_EQ(pf::roundDecimals(123.f, -50), 0.f);
}

// ---- angles and stepping ----

TEST(MathAngles, DeltaAngleIsTheShortestSignedTurn) {
    // Each row is from, to and the turn between them. Results lie above -180 and up to 180, so a
    // half turn is positive in both directions. From -725 to 5 is 730, and taking off two full
    // turns leaves 10.
    const std::tuple<float, float, float> cases[] = {
        {0, 190, -170}, {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {180, 0, 180},
        {0, 720, 0},    {0, -90, -90},  {0, 540, 180}, {-725, 5, 10}, {90, 90, 0},
    };
    for (auto& [a, b, want] : cases)
        EXPECT_NEAR(pf::deltaAngle(a, b), want, 1e-4f) << a << "->" << b;
    EXPECT_NEAR(pf::wrapAngle180(270), -90.f, 1e-4f);
    EXPECT_NEAR(pf::wrapAngle360(-90), 270.f, 1e-4f);
    // Adding 360 to -1e-8 rounds to exactly 360 in a float, so that sum has to be folded back to
    // 0.
    EXPECT_EQ(pf::wrapAngle360(-1e-8f), 0.f) << "never 360 itself";
}

TEST(MathAngles, RepeatAndPingPong) {
    EXPECT_NEAR(pf::repeat(-1, 360), 359.f, 1e-4f);
    EXPECT_EQ(pf::repeat(720, 360), 0.f);
    // A zero or negative length has no cycle to repeat, and the result is 0 instead of a division
    // by zero.
    EXPECT_EQ(pf::repeat(5, 0), 0.f);
    EXPECT_EQ(pf::repeat(5, -2), 0.f);
    // With length 2 the value climbs to 2 and falls back over a period of 4. So 3 gives 4 - 3 = 1,
    // 5 is the same point as 1, and -1 mirrors to 1.
    EXPECT_NEAR(pf::pingPong(3, 2), 1.f, 1e-6f);
    EXPECT_NEAR(pf::pingPong(5, 2), 1.f, 1e-6f);
    EXPECT_NEAR(pf::pingPong(-1, 2), 1.f, 1e-6f);
    EXPECT_EQ(pf::pingPong(1, 0), 0.f);
    EXPECT_EQ(pf::smoothStep(0, 10, 0.5f), 5.f);
    EXPECT_EQ(pf::smoothStep(0, 10, 2.f), 10.f);
    // The curve is 3t^2 - 2t^3, so 0.25 gives 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(pf::smoothStep(0, 1, 0.25f), 0.15625f, 1e-6f);
    // Zero counts as positive, so multiplying by sign never wipes out a value.
    EXPECT_EQ(pf::sign(0.f), 1.f);
    EXPECT_EQ(pf::sign(-0.1f), -1.f);
}

TEST(MathAngles, MoveTowards) {
    EXPECT_EQ(pf::moveTowards(0.f, 10.f, 3.f), 3.f);
    EXPECT_EQ(pf::moveTowards(10.f, 0.f, 3.f), 7.f);
    EXPECT_EQ(pf::moveTowards(0.f, 10.f, 20.f), 10.f) << "lands on the target";
    EXPECT_EQ(pf::moveTowards(4.f, 4.f, 0.f), 4.f);
    EXPECT_EQ(pf::moveTowards(0.f, 10.f, -3.f), -3.f) << "a negative step moves away";

    EXPECT_EQ(pf::moveTowards(Vec3(0), Vec3(0, 0, 10), 3.f), Vec3(0, 0, 3));
    // The distance is 5 and the step is 100, so the move ends on the target itself.
    EXPECT_EQ(pf::moveTowards(Vec3(0), Vec3(3, 4, 0), 100.f), Vec3(3, 4, 0));
    // Both the distance and the step are 0 here, where scaling the direction by step / distance
    // would be 0 / 0.
    EXPECT_EQ(pf::moveTowards(Vec3(1), Vec3(1), 0.f), Vec3(1));

    // The short way from 350 to 10 is +20, so a step of 5 gives 355. On the next line a step of 30
    // covers the whole gap and returns the target as it was passed in.
    EXPECT_NEAR(pf::moveTowardsAngle(350, 10, 5), 355.f, 1e-4f);
    EXPECT_EQ(pf::moveTowardsAngle(350, 10, 30), 10.f) << "the target, not 370";
    EXPECT_NEAR(pf::moveTowardsAngle(10, 350, 5), 5.f, 1e-4f);
}

TEST(MathSmoothDamp, ReachesTheTargetWithoutOvershoot) {
    // v carries the speed from one call to the next and is updated by reference, so each smoothed
    // value needs a velocity of its own.
    float x = 0, v = 0;
    float last = 0;
    for (int i = 0; i < 300; ++i) {
        x = pf::smoothDamp(x, 10.f, v, 0.3f, 0.02f);
        // The two asserts together demand a rise that never passes 10 and never turns back, and
        // they stop at the first bad step.
        ASSERT_LE(x, 10.f) << "step " << i;
        ASSERT_GE(x, last) << "step " << i;
        last = x;
    }
    EXPECT_NEAR(x, 10.f, 1e-3f);

    // Coming in fast: clamped at the target with the velocity cleared.
    float y = 9.9f, vy = 50.f;
    // At speed 50 a step of 0.02 would cover a whole unit, but the target is only 0.1 away.
    // Keeping the velocity after the clamp would carry the value past the target on the next call.
    y = pf::smoothDamp(y, 10.f, vy, 0.3f, 0.02f);
    EXPECT_EQ(y, 10.f);
    EXPECT_EQ(vy, 0.f);
}

TEST(MathSmoothDamp, EdgeCases) {
    float v = 2.f;
    // With a time step of 0 the value and the velocity both stay as they were, so a paused frame
    // does not lose the motion.
    EXPECT_EQ(pf::smoothDamp(1.f, 5.f, v, 0.3f, 0.f), 1.f) << "no time, no motion";
    EXPECT_EQ(v, 2.f);

    v = 0;
    const float snapped = pf::smoothDamp(0.f, 5.f, v, 0.f, 0.02f);
    EXPECT_TRUE(std::isfinite(snapped) && std::isfinite(v));
    EXPECT_NEAR(snapped, 5.f, 1e-3f) << "a zero smooth time all but jumps";

    // A speed limit caps how far one second can go.
    float x = 0;
    v = 0;
    // The last argument is the speed limit. 50 steps of 0.02 make one second, so at speed 2 the
    // value may reach about 2, and the lower bound shows that it does move.
    for (int i = 0; i < 50; ++i) x = pf::smoothDamp(x, 100.f, v, 0.5f, 0.02f, 2.f);
    EXPECT_LE(x, 2.05f);
    EXPECT_GT(x, 1.f);

    Vec3 p(0), pv(0);
    for (int i = 0; i < 300; ++i) {
        p = pf::smoothDamp(p, Vec3(3, 0, 4), pv, 0.2f, 0.02f);
        // The target (3, 0, 4) is 5 long and the path starts at the origin, so a longer p would
        // mean it went past.
        ASSERT_LE(pf::magnitude(p), 5.f + 1e-4f);
    }
    EXPECT_TRUE(near(p, {3, 0, 4}, 1e-3f));
    Vec3 pv2(0);
    EXPECT_EQ(pf::smoothDamp(Vec3(1), Vec3(2), pv2, 0.2f, 0.f), Vec3(1));
}

TEST(MathColor, LinearAndHsv) {
    const pf::Color lin = pf::toLinear({0.5f, 0.f, 1.f, 0.3f});
    // This is the sRGB curve: ((0.5 + 0.055) / 1.055) to the power 2.4 is 0.214041.
    EXPECT_NEAR(lin.r, 0.214041f, 1e-5f);
    EXPECT_EQ(lin.g, 0.f);
    EXPECT_NEAR(lin.b, 1.f, 1e-6f);
    EXPECT_EQ(lin.a, 0.3f) << "alpha is kept";
    // Hue runs from 0 to 1 for the full circle, so 0 and 1 are both red. With saturation 0 the hue
    // has no effect and the value alone sets the grey.
    EXPECT_EQ(pf::fromHsv(0.f, 1.f, 1.f), pf::Color(1, 0, 0));
    EXPECT_EQ(pf::fromHsv(1.f, 1.f, 1.f), pf::Color(1, 0, 0)) << "hue wraps";
    EXPECT_EQ(pf::fromHsv(0.5f, 0.f, 0.25f), pf::Color(0.25f, 0.25f, 0.25f));
}

}  // namespace
