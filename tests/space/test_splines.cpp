// Keyframe splines over positions and rotations, and the maths under them.
#include <gtest/gtest.h>

#include "space/Interpolation.h"
#include "space/SplineQ.h"
#include "space/SplineV.h"

namespace {

using pf::Quat;
using pf::Vec3;
using space::Interpolation;
using space::SampleType;
using space::SplineQ;
using space::SplineV;

// Tests that state a rule for all sampling types loop over this; a new type has to be added here
// to be covered.
constexpr SampleType kAllTypes[] = {SampleType::Floor, SampleType::Linear, SampleType::Spline};

const char* typeName(SampleType t) {
    return t == SampleType::Floor ? "Floor" : t == SampleType::Linear ? "Linear" : "Spline";
}

// Same rotation (either sign), to float precision.
::testing::AssertionResult sameRotation(const Quat& a, const Quat& b, float eps = 1e-5f) {
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between the two, so the default eps of 1e-5 still accepts a difference of
    // about half a degree.
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    if (d > 1 - eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << pf::angle(a, b) << " degrees";
}

Quat aboutY(float degrees) { return pf::angleAxis(degrees, pf::vec::up); }

// Three keys one second apart with x equal to the time, so a linear sample returns its own time
// and any other curve shows up as a deviation from it.
SplineV line3() {
    SplineV s;
    s.AddKey(0, {0, 0, 0});
    s.AddKey(1, {1, 0, 0});
    s.AddKey(2, {2, 0, 0});
    return s;
}

TEST(Splines, WithoutKeysTheyGiveZeroAndIdentity) {
    SplineV v;
    SplineQ q;
    // With no keys there is no first or last one to fall back on, so each sampling type needs a
    // neutral answer; for a rotation that is the identity and not four zeros.
    for (SampleType t : kAllTypes) {
        SCOPED_TRACE(typeName(t));
        EXPECT_TRUE(pf::approx(v.Sample(1, t), pf::vec::zero));
        EXPECT_TRUE(sameRotation(q.Sample(1, t), pf::identity()));
    }
    EXPECT_FALSE(v.isValid());
    EXPECT_FALSE(q.isValid());
    EXPECT_EQ(v.startTime(), 0);
    EXPECT_EQ(v.endTime(), 0);
    EXPECT_EQ(v.length(), 0);
    EXPECT_EQ(v.GetMagnitude(), 0);
    EXPECT_TRUE(pf::approx(v.start(), pf::vec::zero));
    EXPECT_TRUE(sameRotation(q.end(), pf::identity()));
}

TEST(Splines, OneKeyIsTheValueAtEveryTime) {
    SplineV v;
    v.AddKey(2, {1, 2, 3});
    SplineQ q;
    q.AddKey(2, aboutY(30));
    // Times before, at and after the key. With start and end equal the range has no width, so a
    // sampler that divided by it would give NaN here.
    for (float time : {-5.f, 0.f, 2.f, 2.5f, 100.f})
        for (SampleType t : kAllTypes) {
            SCOPED_TRACE(std::to_string(time) + " " + typeName(t));
            EXPECT_TRUE(pf::approx(v.Sample(time, t), {1, 2, 3}));
            EXPECT_TRUE(sameRotation(q.Sample(time, t), aboutY(30)));
        }
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.length(), 0);
    EXPECT_EQ(v.GetMagnitude(), 0);
}

TEST(Splines, PositionSamplesByType) {
    struct Case {
        float time;
        SampleType type;
        Vec3 expected;
    };
    // The end keys have zero tangents and the middle key (1, 0, 0), so the smooth curve eases
    // out of the first key and into the last.
    for (const Case& c : {Case{0.5f, SampleType::Spline, {0.375f, 0, 0}}, Case{0.5f, SampleType::Linear, {0.5f, 0, 0}},
                          Case{0.5f, SampleType::Floor, {0, 0, 0}}, Case{1.5f, SampleType::Spline, {1.625f, 0, 0}},
                          Case{1.5f, SampleType::Linear, {1.5f, 0, 0}}, Case{1.5f, SampleType::Floor, {1, 0, 0}},
                          Case{-1, SampleType::Spline, {0, 0, 0}}, Case{3, SampleType::Linear, {2, 0, 0}}}) {
        SCOPED_TRACE(std::to_string(c.time) + " " + typeName(c.type));
        // Built anew for each case, because a spline remembers the segment of its last sample and
        // the cases should not depend on their order.
        SplineV s = line3();
        Vec3 got = s.Sample(c.time, c.type);
        EXPECT_TRUE(pf::approx(got, c.expected)) << got.x << " " << got.y << " " << got.z;
    }
    SplineV s = line3();
    // The overload taking a bool chooses between the smooth curve (true) and the straight line
    // (false).
    EXPECT_TRUE(pf::approx(s.Sample(0.5f, true), {0.375f, 0, 0}));
    EXPECT_TRUE(pf::approx(s.Sample(0.5f, false), {0.5f, 0, 0}));
    EXPECT_TRUE(pf::approx(s.list()[1].mTan, {1, 0, 0}));
    EXPECT_TRUE(pf::approx(s.list()[0].mTan, pf::vec::zero));
}

TEST(Splines, KeyTimesInsideTheRangeGiveTheKeysValues) {
    SplineV v;
    SplineQ q;
    // Uneven gaps, so an index cannot pass for a time. 0.7 has no exact float, but the same float
    // is used to add and to sample, so the hit is still exact.
    const float times[] = {0, 0.7f, 1.5f, 3, 3.25f};
    for (int i = 0; i < 5; ++i) {
        v.AddKey(times[i], {float(i * i), float(i), -float(i)});
        q.AddKey(times[i], aboutY(float(i) * 40));
    }
    for (SampleType t : kAllTypes)
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::to_string(i) + " " + typeName(t));
            // At a key's own time Floor has to give that key and not the one before it, and the
            // last key has to answer although no segment follows it.
            EXPECT_TRUE(pf::approx(v.Sample(times[i], t), {float(i * i), float(i), -float(i)}, 1e-4f));
            EXPECT_TRUE(sameRotation(q.Sample(times[i], t), aboutY(float(i) * 40)));
        }
}

TEST(Splines, KeysOutOfOrderAreSampledInTimeOrder) {
    SplineV sorted, shuffled;
    SplineQ sortedQ, shuffledQ;
    const float order[] = {0, 1, 2, 3, 4};
    const float shuffle[] = {3, 0, 4, 1, 2};
    for (float t : order) {
        sorted.AddKey(t, {t * t, std::sin(t), 0});
        sortedQ.AddKey(t, aboutY(t * 50));
    }
    for (float t : shuffle) {
        shuffled.AddKey(t, {t * t, std::sin(t), 0});
        shuffledQ.AddKey(t, aboutY(t * 50));
    }
    // Strictly ascending, so the list is sorted and no key was stored twice. Writing i + 1 on the
    // left avoids size() - 1, which would wrap round for an empty list.
    for (size_t i = 0; i + 1 < shuffled.list().size(); ++i) EXPECT_LT(shuffled.list()[i].mTime, shuffled.list()[i + 1].mTime);
    // The samples run from half a second before the first key to half a second after the last, so
    // both ends are compared too. Quarter steps are exact in float.
    for (SampleType t : kAllTypes)
        for (float time = -0.5f; time < 4.6f; time += 0.25f) {
            SCOPED_TRACE(std::to_string(time) + " " + typeName(t));
            EXPECT_TRUE(pf::approx(shuffled.Sample(time, t), sorted.Sample(time, t), 1e-5f));
            EXPECT_TRUE(sameRotation(shuffledQ.Sample(time, t), sortedQ.Sample(time, t)));
        }
}

TEST(Splines, KeyAtAnExistingTimeGoesBeforeIt) {
    SplineV s;
    s.AddKey(0, {0, 0, 0});
    s.AddKey(1, {1, 0, 0});
    s.AddKey(1, {5, 0, 0});
    // An assertion that ends the test, because the lines below index the third key.
    ASSERT_EQ(s.list().size(), 3u);
    EXPECT_TRUE(pf::approx(s.list()[1].mVal, {5, 0, 0}));
    EXPECT_TRUE(pf::approx(s.list()[2].mVal, {1, 0, 0}));
    // The segment up to time 1 now ends at the key added last, so halfway is 2.5. Had the new key
    // gone behind the old one, the result would be 0.5.
    EXPECT_TRUE(pf::approx(s.Sample(0.5f, SampleType::Linear), {2.5f, 0, 0}));
}

TEST(Splines, SamplingBackwardsRestartsTheSearch) {
    SplineV s;
    for (int i = 0; i < 8; ++i) s.AddKey(float(i), {float(i), 0, 0});
    // The order matters: the steps to 6.75, 3.25 and 7 go forwards and the others go back past the
    // remembered segment, where a search that only moved on from there would never find the right
    // keys.
    for (float t : {6.5f, 6.75f, 0.5f, 3.25f, 1.5f, 7.f, 2.5f}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(pf::approx(s.Sample(t, SampleType::Linear), {t, 0, 0}));
    }
}

// A key set sampled late, then cleared and refilled, must be searched from its start: the
// remembered segment may lie past the new set's end, or past the segment holding the time.
TEST(Splines, ClearedAndRefilledSplinesSampleTheNewKeys) {
    struct Case {
        const char* name;
        std::vector<float> refill;  // key times; values equal the times
        float at;
    };
    // After the sample at 8.5 the search stands at the ninth segment. The first two refills have
    // fewer segments than that; in the last one the ninth covers 80 to 90, while 15 lies in the
    // second.
    for (const Case& c : {Case{"fewer keys", {10, 11, 12}, 11.5f}, Case{"two keys", {9, 9.5f}, 9.25f},
                          Case{"wider keys", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 15}}) {
        SCOPED_TRACE(c.name);
        SplineV v;
        SplineQ q;
        for (int i = 0; i < 10; ++i) {
            v.AddKey(float(i), {float(i), 0, 0});
            q.AddKey(float(i), aboutY(float(i)));
        }
        // The result is not wanted: the call is made to leave the search far along the list before
        // the keys are cleared.
        v.Sample(8.5f, SampleType::Linear);
        q.Sample(8.5f, SampleType::Linear);
        v.Clear();
        q.Clear();
        EXPECT_FALSE(v.isValid());
        for (float t : c.refill) {
            v.AddKey(t, {t, 0, 0});
            q.AddKey(t, aboutY(t));
        }
        for (SampleType t : kAllTypes) {
            SCOPED_TRACE(typeName(t));
            // The reference has the same keys but no sampling history, so a difference can only
            // come from what the refilled spline still remembers.
            SplineV fresh;
            SplineQ freshQ;
            for (float k : c.refill) {
                fresh.AddKey(k, {k, 0, 0});
                freshQ.AddKey(k, aboutY(k));
            }
            EXPECT_TRUE(pf::approx(v.Sample(c.at, t), fresh.Sample(c.at, t)));
            EXPECT_TRUE(sameRotation(q.Sample(c.at, t), freshQ.Sample(c.at, t)));
        }
    }
}

// Both signs of a quaternion describe one rotation, but blending between keys of opposite sign
// takes the long arc. Identity and the negated quarter turn have a negative dot product, so the
// second key has to be flipped when it is stored, and its control rotation with it.
TEST(Splines, RotationKeysStayInOneHemisphere) {
    SplineQ q;
    q.AddKey(0, pf::identity());
    Quat quarter = aboutY(90);
    q.AddKey(1, -quarter);  // the same rotation, written the far way round
    EXPECT_GT(glm::dot(q.list()[0].mVal, q.list()[1].mVal), 0);
    EXPECT_GT(glm::dot(q.list()[1].mVal, quarter), 0);
    EXPECT_GT(glm::dot(q.list()[1].mCtrl, quarter), 0);
    for (SampleType t : {SampleType::Linear, SampleType::Spline}) {
        SCOPED_TRACE(typeName(t));
        Quat mid = q.Sample(0.5f, t);
        float turned = pf::angle(pf::identity(), mid);
        EXPECT_LT(turned, 90.f) << "no detour the long way round";
        // Checks the axis as well as the amount: the blend has to be a turn about +Y by the
        // measured angle, not one the other way round.
        EXPECT_TRUE(sameRotation(mid, aboutY(turned)));
    }
    EXPECT_TRUE(sameRotation(q.Sample(0.5f, SampleType::Linear), aboutY(45)));
}

TEST(Splines, EvenTurnsAboutOneAxisFollowTheTimingCurve) {
    // Keys 90 degrees apart about Y: the control rotations equal the keys, so squad is a slerp
    // timed by the Hermite curve of the dot-product tangents (0 at the ends, cos 45 inside).
    SplineQ q;
    q.AddKey(0, aboutY(0));
    q.AddKey(1, aboutY(90));
    q.AddKey(2, aboutY(180));
    Quat mid = q.Sample(0.5f, SampleType::Spline);
    float m1 = std::cos(45 * pf::kDeg2Rad);
    // In numbers: m1 is about 0.707, so the timing at half time is 0.5 - 0.088 = 0.412 and the
    // turn is about 37 degrees, where an even slerp would give 45.
    float timing = Interpolation::Hermite(0.f, m1, 0.5f, 1.f);
    EXPECT_NEAR(timing, 0.5f - 0.125f * m1, 1e-6f);
    EXPECT_TRUE(sameRotation(mid, aboutY(90 * timing)));
    // The steps to the two neighbours are equal and opposite, so their logarithms cancel and the
    // control rotation falls on the key itself.
    EXPECT_TRUE(sameRotation(q.list()[1].mCtrl, q.list()[1].mVal));
    EXPECT_NEAR(q.list()[1].mTan, m1, 1e-5f);
    // Linear sampling ignores the tangents: halfway between 90 and 180 degrees is 135.
    EXPECT_TRUE(sameRotation(q.Sample(1.5f, SampleType::Linear), aboutY(135)));
}

TEST(Splines, SmoothRotationsStayUnitAndContinuous) {
    SplineQ q;
    q.AddKey(0, pf::euler(0, 0, 0));
    q.AddKey(1, pf::euler(30, 60, 0));
    q.AddKey(2.5f, pf::euler(-20, 150, 40));
    q.AddKey(3, pf::euler(10, 200, -10));
    Quat prev = q.Sample(0.f, SampleType::Spline);
    // The limit is a little above 3 because the summed steps of 0.02 carry rounding error, and the
    // last key should still be sampled.
    for (float t = 0.02f; t <= 3.0001f; t += 0.02f) {
        SCOPED_TRACE(t);
        Quat r = q.Sample(t, SampleType::Spline);
        EXPECT_NEAR(glm::length(r), 1, 1e-3f);
        // Steps of 0.02 s also cross the keys at 1 and 2.5, where two segments meet. A jump there,
        // or a detour round the long arc, would turn more than 10 degrees in one step.
        EXPECT_LT(pf::angle(prev, r), 10.f);
        prev = r;
    }
}

TEST(Splines, MagnitudeIsThePolylineLength) {
    SplineV s;
    s.AddKey(0, {0, 0, 0});
    s.AddKey(1, {3, 4, 0});
    s.AddKey(2, {3, 4, 12});
    // The legs are 5 and 12 long. The straight distance from first to last key would be 13, so the
    // sum is told apart from that.
    EXPECT_FLOAT_EQ(s.GetMagnitude(), 17);
    EXPECT_TRUE(pf::approx(s.start(), {0, 0, 0}));
    EXPECT_TRUE(pf::approx(s.end(), {3, 4, 12}));
    EXPECT_EQ(s.startTime(), 0);
    EXPECT_EQ(s.endTime(), 2);
    EXPECT_EQ(s.length(), 2);
}

TEST(Interpolation, CurvesMeetTheirEnds) {
    Vec3 p0{1, 2, 3}, p1{-4, 0, 8}, m0{5, 5, 5}, m1{-1, 2, 0};
    // The fifth argument below is a fraction of the segment and the sixth its duration. At
    // fractions 0 and 1 the tangents drop out, so even these large ones must not move the ends.
    EXPECT_TRUE(pf::approx(Interpolation::Hermite(p0, p1, m0, m1, 0, 2), p0));
    EXPECT_TRUE(pf::approx(Interpolation::Hermite(p0, p1, m0, m1, 1, 2), p1));
    EXPECT_FLOAT_EQ(Interpolation::Hermite(0.3f, 0.9f, 0, 2), 0);
    EXPECT_FLOAT_EQ(Interpolation::Hermite(0.3f, 0.9f, 1, 2), 1);
    // At fraction 2 the line runs on past p1 by its full length. Staying within the keys is
    // therefore the caller's concern.
    EXPECT_TRUE(pf::approx(Interpolation::Linear(p0, p1, 2), p1 * 2.f - p0)) << "not clamped";
    // The tangent is the mean of two slopes, each a change over its own time: (2 / 1 + 3 / 3) / 2
    // = 1.5. In the vector case y is (0 / 1 + 6 / 3) / 2 = 1.
    EXPECT_FLOAT_EQ(Interpolation::GetHermiteTangent(2.f, 3.f, 1.f, 3.f), 1.5f);
    EXPECT_TRUE(pf::approx(Interpolation::GetHermiteTangent(Vec3(2, 0, 4), Vec3(3, 6, 0), 1, 3), {1.5f, 1, 2}));
}

TEST(Interpolation, LogAndExpAreInverse) {
    // Ranges from no turn at all to 179 degrees, just short of the half turn where the axis could
    // point either way.
    for (const Quat& q : {aboutY(0), aboutY(10), pf::euler(30, 60, -20), pf::angleAxis(179, pf::normalize({1, 2, 3}))}) {
        EXPECT_TRUE(sameRotation(Interpolation::Exp(Interpolation::Log(q)), q));
        EXPECT_FLOAT_EQ(Interpolation::Log(q).w, 0);
    }
    Quat zero = Interpolation::Log(pf::identity());
    // The identity has no axis, and finding one would mean dividing by the sine of 0. It maps to
    // exactly zero and back, which is why these two compare without a tolerance.
    EXPECT_EQ(zero, Quat(0, 0, 0, 0));
    EXPECT_EQ(Interpolation::Exp(Quat(0, 0, 0, 0)), pf::identity());
    // Half the angle about the axis: log of a quarter turn about Y is (0, pi/4, 0).
    Quat l = Interpolation::Log(aboutY(90));
    EXPECT_NEAR(l.y, pf::kPi / 4, 1e-6f);
}

TEST(Interpolation, SlerpNoInvertKeepsTheSignItIsGiven) {
    Quat a = pf::identity(), b = aboutY(90);
    EXPECT_TRUE(sameRotation(Interpolation::SlerpNoInvert(a, b, 0.5f), aboutY(45)));
    // With b negated the arc runs the other way: 135 degrees back instead of 45 forward.
    EXPECT_TRUE(sameRotation(Interpolation::SlerpNoInvert(a, -b, 0.5f), aboutY(-135)));
    // The ordinary slerp flips b to the near side first, so the same arguments give the short
    // turn.
    EXPECT_TRUE(sameRotation(pf::slerp(a, -b, 0.5f), aboutY(45)));
    // Nearly the same rotation: normalised lerp, no division by a vanishing sine.
    Quat c = Interpolation::SlerpNoInvert(a, aboutY(0.0001f), 0.5f);
    EXPECT_NEAR(glm::length(c), 1, 1e-6f);
    // With control rotations equal to the keys both inner slerps agree, and blending them leaves
    // the plain slerp.
    EXPECT_TRUE(sameRotation(Interpolation::Squad(a, b, a, b, 0.5f), aboutY(45)));
}

}  // namespace
