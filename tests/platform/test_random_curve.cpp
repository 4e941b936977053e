// Seeded random numbers, keyframed curves and gradient noise.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "platform/Curve.h"
#include "platform/Noise.h"
#include "platform/Random.h"

using pf::AnimationCurve;
using pf::Keyframe;

namespace {

// ---- Random ----

TEST(Random, SameSeedSameSequence) {
    pf::Random a(42), b(42), c(43);
    // One mismatch in 1000 draws is enough, since two seeds may agree on a single value by chance.
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const float va = a.value();
        EXPECT_EQ(va, b.value());
        differs = differs || va != c.value();
        // Every draw advances the generator, so a and b must make the same calls in the same
        // order. Mixing the kinds of draw also shows that each kind uses up equally much of the
        // sequence in both.
        EXPECT_EQ(a.range(-5, 5), b.range(-5, 5));
        EXPECT_EQ(a.insideUnitSphere(), b.insideUnitSphere());
    }
    EXPECT_TRUE(differs);

    pf::Random d(99);
    const uint32_t first = d.next();
    d.next();
    d.seed(99);
    EXPECT_EQ(d.next(), first) << "reseeding restarts the sequence";
}

TEST(Random, SequenceIsTheSameOnEveryPlatform) {
    // The Mersenne Twister's first output for its default seed is fixed by the standard.
    pf::Random r;
    EXPECT_EQ(r.next(), 3499211612u);
    pf::Random v;
    // value() keeps the top 24 bits, which a float holds exactly, and divides by 2^24 - 1 so that
    // 1 itself can come up. Here 3499211612 >> 8 is 13668795, giving about 0.8147. A new generator
    // is needed because r has already used its first output.
    EXPECT_EQ(v.value(), float(double(3499211612u >> 8) / 16777215.0));
}

TEST(Random, FloatRangesIncludeBothEnds) {
    pf::Random r(1);
    // Each starts at the opposite end, so the draws pull them outwards.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float f = r.range(2.f, -3.f);  // bounds in either order
        ASSERT_GE(f, -3.f);
        ASSERT_LE(f, 2.f);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(r.range(4.f, 4.f), 4.f);
}

TEST(Random, IntRangesExcludeTheTop) {
    pf::Random r(2);
    std::array<int, 3> counts{};
    for (int i = 0; i < 30000; ++i) {
        const int v = r.range(10, 13);
        ASSERT_GE(v, 10);
        ASSERT_LT(v, 13);
        // The asserts above end the test on a value outside 10..12, which keeps this index within
        // the array.
        ++counts[size_t(v - 10)];
    }
    // The standard deviation of each count is about 82, so 500 leaves ample room.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500) << "roughly uniform";
    EXPECT_EQ(r.range(5, 5), 5);
    // With the top below the bottom, the first argument comes back.
    EXPECT_EQ(r.range(5, 1), 5);
    for (int i = 0; i < 100; ++i) {
        const int v = r.range(-3, -1);
        ASSERT_TRUE(v == -3 || v == -2) << v;
    }
    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        // The span is 4294967295, more than an int holds, so a plain int subtraction of the bounds
        // would overflow.
        const int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive) << "the widest span still covers both signs";
}

TEST(Random, GeometricDraws) {
    pf::Random r(3);
    float longest = 0;
    for (int i = 0; i < 5000; ++i) {
        const float len = glm::length(r.insideUnitSphere());
        ASSERT_LE(len, 1.f);
        longest = std::max(longest, len);
        ASSERT_NEAR(glm::length(r.onUnitSphere()), 1.f, 1e-5f);
        ASSERT_LE(glm::length(r.insideUnitCircle()), 1.f);
        const pf::Quat q = r.rotationUniform();
        ASSERT_NEAR(glm::dot(q, q), 1.f, 1e-5f);
    }
    // A ball of radius 0.95 has about 86% of the unit ball's volume, so around 14% of even draws
    // lie beyond it.
    EXPECT_GT(longest, 0.95f) << "the whole ball is used";
}

TEST(Random, GlobalGeneratorIsSeedable) {
    // This generator is shared, so the test seeds it before both draws and does not depend on what
    // was drawn earlier.
    pf::globalRandom().seed(5);
    const float a = pf::globalRandom().value();
    pf::globalRandom().seed(5);
    EXPECT_EQ(pf::globalRandom().value(), a);
}

// ---- AnimationCurve ----

TEST(Curve, HermiteBetweenKeysScalesTangentsByTheSpan) {
    // Slope 1 at both ends over a span of 2 is a straight line; unscaled tangents would bow.
    AnimationCurve line({Keyframe{0, 0, 0, 1}, Keyframe{2, 2, 1, 0}});
    // At t = 0.5 the curve is a quarter of the way along. With tangents scaled to 2 the terms are
    // 0.28125 + 0.3125 - 0.09375 = 0.5, right on the line.
    for (float t : {0.25f, 0.5f, 1.f, 1.5f}) EXPECT_NEAR(line.evaluate(t), t, 1e-6f) << t;

    AnimationCurve c({Keyframe{0, 0, 0, 2}, Keyframe{1, 1, 0, 0}});
    EXPECT_NEAR(c.evaluate(0.5f), 0.75f, 1e-6f);  // 0.125*2 + 0.5*1
    const float eps = 1e-3f;
    // This curve works out as 2t - t², so the slope measured over the first 0.001 is 1.999 and
    // over the last 0.001 it is 0.001.
    EXPECT_NEAR((c.evaluate(eps) - c.evaluate(0)) / eps, 2.f, 1e-2f) << "leaves with outTangent";
    EXPECT_NEAR((c.evaluate(1) - c.evaluate(1 - eps)) / eps, 0.f, 1e-2f) << "arrives flat";
}

TEST(Curve, HeldAtTheEndValuesOutsideTheKeys) {
    const AnimationCurve c = AnimationCurve::linear(1, 10, 3, 30);
    EXPECT_EQ(c.evaluate(-100), 10.f);
    EXPECT_EQ(c.evaluate(1), 10.f);
    EXPECT_NEAR(c.evaluate(2), 20.f, 1e-5f);
    EXPECT_EQ(c.evaluate(3), 30.f);
    EXPECT_EQ(c.evaluate(1e9f), 30.f);
    // NaN compares false with every key time, so it needs a defined answer: the first key's value.
    EXPECT_EQ(c.evaluate(NAN), 10.f);
    EXPECT_EQ(AnimationCurve().evaluate(1), 0.f);
    EXPECT_EQ(AnimationCurve({Keyframe{5, 7}}).evaluate(0), 7.f);
    EXPECT_EQ(AnimationCurve::constant(0, 1, 3).evaluate(0.5f), 3.f);
    // Both ends fall at time 2, and two keys can't share a time, so one remains.
    EXPECT_EQ(AnimationCurve::linear(2, 4, 2, 9).length(), 1u);
}

TEST(Curve, EaseInOutIsFlatAtBothEnds) {
    const AnimationCurve c = AnimationCurve::easeInOut(0, 0, 1, 1);
    EXPECT_NEAR(c.evaluate(0.5f), 0.5f, 1e-6f);
    // With flat tangents and values 0 and 1, only 3t² - 2t³ is left: 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(c.evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(c.evaluate(0.75f), 0.84375f, 1e-6f);
}

TEST(Curve, InfiniteTangentHoldsTheLeftValue) {
    // Only the first span is a step: it holds 1 until the key at time 1 is reached. The later
    // tangents are finite, so the second span blends as usual.
    AnimationCurve c({Keyframe{0, 1, 0, INFINITY}, Keyframe{1, 5, 0, 0}, Keyframe{2, 0, 0, 0}});
    EXPECT_EQ(c.evaluate(0.99f), 1.f);
    EXPECT_EQ(c.evaluate(1.f), 5.f);
    EXPECT_NE(c.evaluate(1.5f), 5.f);
}

TEST(Curve, SmoothTangentsAverageTheNeighbourSlopes) {
    AnimationCurve c;
    EXPECT_EQ(c.addKey(0, 0), 0);
    EXPECT_EQ(c.addKey(3, 1), 1);
    // addKey returns the index at which the key landed; the key at time 3 moves up to index 2.
    EXPECT_EQ(c.addKey(1, 1), 1);  // between: slopes 1 on the left, 0 on the right
    EXPECT_FLOAT_EQ(c[1].inTangent, 0.5f);
    EXPECT_FLOAT_EQ(c[1].outTangent, 0.5f);
    EXPECT_EQ(c[0].outTangent, 0.f) << "end keys keep what they had";
    // The weight slides between the two slopes: 1 takes the left one (1), -1 the right one (0),
    // and 0 their average (0.5).
    c.smoothTangents(1, 1.f);
    EXPECT_FLOAT_EQ(c[1].outTangent, 1.f);
    c.smoothTangents(1, -1.f);
    EXPECT_FLOAT_EQ(c[1].outTangent, 0.f);
    // An end key has a neighbour on one side only and is left alone. Taking the slope towards key
    // 1 would have given key 0 a tangent of 1.
    c.smoothTangents(0);
    c.smoothTangents(2);
    EXPECT_EQ(c[0].outTangent, 0.f);
    EXPECT_EQ(c[2].inTangent, 0.f);
    c.smoothTangents(7);  // out of range: nothing
    EXPECT_EQ(c.length(), 3u);
}

TEST(Curve, KeysStaySortedAndUnique) {
    // Keys at NaN and infinity are dropped, as is the second key at time 2; the other two are
    // sorted.
    AnimationCurve c({Keyframe{2, 20}, Keyframe{NAN, 1}, Keyframe{1, 10}, Keyframe{2, 99},
                      Keyframe{INFINITY, 3}});
    ASSERT_EQ(c.length(), 2u);
    EXPECT_EQ(c[0].time, 1.f);
    EXPECT_EQ(c[1].value, 20.f) << "of keys at one time the first is kept";

    EXPECT_EQ(c.addKey(Keyframe{2, 5}), -1);
    EXPECT_EQ(c.addKey(Keyframe{NAN, 5}), -1);
    EXPECT_EQ(c.addKey(Keyframe{0, 0}), 0);
    EXPECT_EQ(c.moveKey(0, Keyframe{1, 0}), -1) << "time taken by another key";
    EXPECT_EQ(c.moveKey(5, Keyframe{9, 0}), -1);
    // Keys stand at 0, 1 and 2 here. Moving the first to time 3 re-sorts it to the end, so its new
    // index is 2.
    EXPECT_EQ(c.moveKey(0, Keyframe{3, 30}), 2);
    EXPECT_EQ(c.startTime(), 1.f);
    EXPECT_EQ(c.endTime(), 3.f);
    EXPECT_EQ(c.duration(), 2.f);
    c.removeKey(-1);
    // Index 3 is one past the last key; out-of-range removals change nothing.
    c.removeKey(3);
    EXPECT_EQ(c.length(), 3u);
    c.removeKey(0);
    EXPECT_EQ(c.startTime(), 2.f);
    c.clear();
    EXPECT_TRUE(c.empty());
}

// ---- Noise ----

TEST(Noise, PerlinStaysIn0To1AndVaries) {
    pf::Random r(11);
    float lo = 1, hi = 0;
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float x = r.range(-1000.f, 1000.f), y = r.range(-1000.f, 1000.f);
        const float v = pf::perlinNoise(x, y);
        ASSERT_GE(v, 0.f) << x << "," << y;
        ASSERT_LE(v, 1.f) << x << "," << y;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    EXPECT_NEAR(sum / n, 0.5, 0.02);
    // 3e9 is beyond the range of a 32-bit int, so the cell number can't simply be cast to one.
    // Floats that large are also 256 apart, so the added 0.5 is lost there, though not at 1e6.
    for (float big : {1e6f, -1e6f, 3e9f, -3e9f}) {
        const float v = pf::perlinNoise(big + 0.5f, 0.25f);
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
    }
}

TEST(Noise, LatticePeriodAndContinuity) {
    // Gradient noise is zero at whole coordinates, where the offset from the corner is zero;
    // mapped to 0..1 that is 0.5.
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y) EXPECT_EQ(pf::perlinNoise(float(x), float(y)), 0.5f);
    for (float x : {0.25f, 3.5f, 100.75f})
        for (float y : {0.125f, 7.5f}) {
            // The pattern repeats every 256 units. These coordinates are exact in binary, so the
            // shift adds no rounding of its own.
            EXPECT_NEAR(pf::perlinNoise(x + 256.f, y), pf::perlinNoise(x, y), 1e-5f);
            EXPECT_NEAR(pf::perlinNoise(x, y - 256.f), pf::perlinNoise(x, y), 1e-5f);
            EXPECT_NEAR(pf::perlinNoise(x + 1e-3f, y), pf::perlinNoise(x, y), 5e-3f);
        }
    EXPECT_EQ(pf::perlinNoise(NAN, 1), 0.5f);
    EXPECT_EQ(pf::perlinNoise(0, INFINITY), 0.5f);
}

}  // namespace
