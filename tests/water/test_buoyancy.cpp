// Buoyancy points: lift by depth, the damping band at the surface, force sharing under one
// parent, the staggered timers, the flow push, query permission and defined values at water
// height 0.
#include <gtest/gtest.h>

#include <cmath>

#include "WaterScene.h"
#include "platform/Collider.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rigidbody.h"
#include "water/fx_buoyancy.h"

namespace {

using pf::Vec3;
using water::fx_buoyancy;
using wtest::WaterScene;

// Length in seconds of the frame that kick() runs. The expected velocity changes are multiplied by
// it, so they hold only while one such frame performs exactly one physics step.
constexpr float kStep = 0.02f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A flat pool whose surface sits at `waterY`, the module's camera looking at it.
class WaterBuoyancy : public ::testing::Test {
protected:
    // Declared before the scene, so it is destroyed after it; the folder outlives everything the
    // scene owns.
    wtest::DataFolder data{"buoyancy"};
    // Owns the world that all raw pointers in these tests point into. After reset() the old
    // objects, bodies and points are gone, so table-driven tests create them again inside the
    // loop.
    std::unique_ptr<WaterScene> s;

    void SetUp() override { reset(); }

    // A fresh scene (and so a fresh class counter) for each case of a table.
    void reset(int typeIndex = 2, float waterY = 2.f, bool withModule = true) {
        // Destroys the old scene before the new one is built. Assigning make_unique directly would
        // construct the second scene while the first is still alive, and the two would overlap.
        s.reset();
        s = std::make_unique<WaterScene>(typeIndex, withModule, 20.f);
        s->water->transform().setPosition({0, waterY, 0});
    }

    // A body without gravity or drag, so one step shows exactly what the point applied.
    pf::Rigidbody* crate(pf::GameObject* o, float mass) {
        o->addComponent<pf::SphereCollider>()->radius = 0.1f;
        auto* rb = o->addComponent<pf::Rigidbody>();
        rb->mass = mass;
        rb->useGravity = false;
        rb->drag = 0;
        rb->angularDrag = 0;
        return rb;
    }

    // engageBuoyancy defaults to false, so a point added without this helper pushes nothing. The
    // flag is set before any frame runs, and so before the point starts.
    fx_buoyancy* point(pf::GameObject* o) {
        auto* p = o->addComponent<fx_buoyancy>();
        p->engageBuoyancy = true;
        return p;
    }

    // Lets everything start, then takes the points off their timers so that each test drives
    // the updates itself.
    void settle(std::initializer_list<fx_buoyancy*> points) {
        // Two frames take 0.04 s, while the earliest timed run is due 0.15 s after start (stagger
        // 0.05 plus 0.1), so no timed update happens before the timers are cancelled. Left
        // running, they would add forces that kick() does not expect.
        s->frames(2);
        for (auto* p : points) p->cancelInvoke("SetUpdate");
    }

    // One update of each point followed by one physics step; the velocity change it caused.
    Vec3 kick(pf::Rigidbody* rb, std::initializer_list<fx_buoyancy*> points) {
        // All points update before the single frame, so their forces act together in one physics
        // step. The result is a difference, so a body that is already moving can be measured too.
        // Anything else acting on the body would also show up in it, which is why crate() removes
        // gravity and drag.
        const Vec3 before = rb->velocity();
        for (auto* p : points) p->SetUpdate();
        s->w.frame(kStep, 1);
        return rb->velocity() - before;
    }
};

// Looks the fields up by string in the class registry. A renamed field or changed default fails
// here even where C++ code that uses the member directly would still compile.
TEST_F(WaterBuoyancy, DefaultsAndFieldNames) {
    const pf::ClassInfo* info = pf::classes::find("fx_buoyancy");
    ASSERT_NE(info, nullptr);
    struct Expect {
        const char* name;
        pf::Json value;
    };
    for (const Expect& e : {Expect{"applyToParent", false}, Expect{"engageBuoyancy", false},
                            Expect{"activationRange", 75.f}, Expect{"inheritForce", false},
                            Expect{"updateSpeed", 0.065f}, Expect{"buoyancyOffset", 0.f},
                            Expect{"buoyancyStrength", 1.f}, Expect{"maxVerticalSpeed", 5.f},
                            Expect{"surfaceRange", 0.2f}, Expect{"forceAmount", 1.f},
                            Expect{"forceHeightFactor", 0.f}}) {
        // The ASSERT leaves the test on an unknown name before the null pointer is dereferenced
        // for the default.
        const pf::FieldInfo* f = info->findField(e.name);
        ASSERT_NE(f, nullptr) << e.name;
        EXPECT_EQ(f->defaultValue(), e.value) << e.name;
    }
    // The timer is started, queried and cancelled by this name, so the method has to be registered
    // as a message.
    EXPECT_NE(info->findMessage("SetUpdate"), nullptr);
    // Together these give twenty start delays 0.05 s apart, from 0.05 s to 1.0 s; the timer tests
    // below rely on that spread.
    EXPECT_EQ(fx_buoyancy::staggerModulus, 20);
    EXPECT_FLOAT_EQ(fx_buoyancy::staggerMultiplier, 0.05f);
}

// ---- lift by depth ------------------------------------------------------------------------

struct LiftCase {
    float depth, strength, mass;
};

class WaterBuoyancyLift : public WaterBuoyancy, public ::testing::WithParamInterface<LiftCase> {};

// With depth 2.5, strength 2 and mass 3 the force is 2.5 * 10 * 2 * 3 = 150, the acceleration 50,
// and the velocity change over 0.02 s is 1.0. Depth is set by placing the crate at 2 - depth,
// since the surface sits at 2.
TEST_P(WaterBuoyancyLift, LiftIsDepthTimesTenTimesStrengthTimesMass) {
    const LiftCase c = GetParam();
    auto* o = s->w.object("Crate");
    o->transform().setPosition({1, 2.f - c.depth, 1});
    auto* rb = crate(o, c.mass);
    auto* p = point(o);
    p->buoyancyStrength = c.strength;
    settle({p});

    const Vec3 dv = kick(rb, {p});
    // Checked with ASSERT because the depth and lift below mean something only if the point found
    // water at its position.
    ASSERT_EQ(p->isOver, 1.f);
    EXPECT_NEAR(p->surfaceLevel, 2.f, 1e-3f);
    EXPECT_NEAR(p->underwaterLevel, c.depth, 1e-3f);
    // The two flags differ: isUnderwater compares the test height with the surface, while isUnder
    // also needs the point to be deeper than surfaceRange. Inside the band only the first one is
    // set.
    EXPECT_TRUE(p->isUnderwater);
    EXPECT_TRUE(p->isUnder);
    // F = depth * 10 * strength * m, so dv = F / m * dt whatever the mass.
    EXPECT_NEAR(dv.y, p->underwaterLevel * 10.f * c.strength * kStep, 1e-4f);
    EXPECT_NEAR(dv.x, 0.f, 1e-6f);
    EXPECT_NEAR(dv.z, 0.f, 1e-6f);
}

// Depth 0.21 lies just past the default surfaceRange of 0.2, so it is close to the shallowest
// depth that still gets lift instead of damping. Depth 2.5 puts the crate at y = -0.5, which
// covers a negative test height.
INSTANTIATE_TEST_SUITE_P(WaterBuoyancyDepths, WaterBuoyancyLift,
                         ::testing::Values(LiftCase{0.5f, 1, 1}, LiftCase{1, 1, 2}, LiftCase{2.5f, 2, 3},
                                           LiftCase{0.21f, 1, 1}),
                         [](const ::testing::TestParamInfo<LiftCase>& i) {
                             // "Depth0_5Strength1Mass1"
                             auto number = [](float v) {
                                 // Test names may hold only letters, digits and underscores.
                                 // std::to_string gives six decimals, so 0.5 goes from "0.500000"
                                 // to "0.5" and then "0_5", while 1 goes from "1.000000" to "1."
                                 // and then "1".
                                 std::string s = std::to_string(v);
                                 s.erase(s.find_last_not_of('0') + 1);
                                 if (s.back() == '.') s.pop_back();
                                 for (char& c : s)
                                     if (c == '.') c = '_';
                                 return s;
                             };
                             return "Depth" + number(i.param.depth) + "Strength" + number(i.param.strength) + "Mass" +
                                    number(i.param.mass);
                         });

TEST_F(WaterBuoyancy, OffsetMovesTheTestPointNotTheForcePoint) {
    auto* o = s->w.object("Crate");
    o->transform().setPosition({0, 2.5f, 0});  // above the water, but its test point is not
    auto* rb = crate(o, 1);
    auto* p = point(o);
    p->buoyancyOffset = -1.5f;
    settle({p});
    const Vec3 dv = kick(rb, {p});
    EXPECT_NEAR(p->testObjectHeight, 1.f, 1e-6f);
    EXPECT_NEAR(p->underwaterLevel, 1.f, 1e-3f);
    EXPECT_NEAR(dv.y, p->underwaterLevel * 10.f * kStep, 1e-4f);
}

// The limit is the default maxVerticalSpeed of 5, and reaching it exactly already stops the lift.
// It is a gate and not a clamp: at 4.9 the full change of 0.2 is applied, which leaves the body at
// 5.1.
TEST_F(WaterBuoyancy, NoLiftWhileRisingAtMaxVerticalSpeed) {
    struct Case {
        float vy;
        bool lifted;
    };
    for (const Case c : {Case{5.f, false}, Case{6.f, false}, Case{4.9f, true}}) {
        reset();
        auto* o = s->w.object("Crate");
        o->transform().setPosition({0, 1, 0});
        auto* rb = crate(o, 1);
        auto* p = point(o);
        settle({p});
        // Set after settle(), because a crate already rising at 5 would climb 0.2 during the two
        // start frames and change its depth.
        rb->setVelocity({0, c.vy, 0});
        const Vec3 dv = kick(rb, {p});
        if (c.lifted)
            EXPECT_NEAR(dv.y, p->underwaterLevel * 10.f * kStep, 1e-4f) << c.vy;
        else
            EXPECT_NEAR(dv.y, 0.f, 1e-5f) << c.vy;
    }
}

// ---- the surface band ---------------------------------------------------------------------

TEST_F(WaterBuoyancy, TheBandEdgeBelongsToTheDampingBranch) {
    // With the object at y = 0 the test height equals buoyancyOffset with no rounding from an
    // addition, so the point can be put exactly on the edge of the band.
    auto* o = s->w.object("Crate");
    o->transform().setPosition({0, 0, 0});  // the offset alone places the test point
    auto* rb = crate(o, 1);
    auto* p = point(o);
    settle({p});
    // The edge is computed from the level the point itself measured. Using the nominal 2 could
    // miss the edge by a rounding error and land in the other branch.
    p->engageBuoyancy = false;  // learn the surface level without pushing
    p->SetUpdate();
    p->engageBuoyancy = true;
    const float S = p->surfaceLevel;
    ASSERT_NEAR(S, 2.f, 1e-3f);

    // Exactly at S - surfaceRange: damping, no lift.
    p->buoyancyOffset = S - p->surfaceRange;
    // The body is at rest and damping acts only on rising bodies, so this branch leaves the
    // velocity at zero. The body therefore stays at y = 0, and the next offset is again the exact
    // test height.
    Vec3 dv = kick(rb, {p});
    EXPECT_FALSE(p->isUnder);
    EXPECT_NEAR(dv.y, 0.f, 1e-6f);

    // A little deeper: lift.
    p->buoyancyOffset = S - p->surfaceRange - 0.01f;
    // The depth is now 0.21, so the lift adds about 0.21 * 10 * 0.02 = 0.042.
    dv = kick(rb, {p});
    EXPECT_TRUE(p->isUnder);
    EXPECT_GT(dv.y, 0.f);
}

TEST_F(WaterBuoyancy, RisingBodyAtTheSurfaceIsDampedTowardsRest) {
    auto* o = s->w.object("Crate");
    o->transform().setPosition({0, 2.05f, 0});
    auto* rb = crate(o, 1);
    auto* p = point(o);
    settle({p});

    const Vec3 v0(0.3f, 1.f, -0.4f);
    rb->setVelocity(v0);
    // A copy of the world's generator, so drawing from it predicts the update's number without
    // using it up. This holds only while the jitter is the next draw SetUpdate takes; another draw
    // before it, in the update or in this test, would break the prediction.
    pf::Random draws = s->w->random();  // the draw the update is about to take
    p->SetUpdate();
    const float h = 2.05f, S = p->surfaceLevel;
    // With a draw of 0.1 the ratio is 2.05 / 2.1 = 0.976 and the cubic gives about 0.998, so an
    // upward speed of 1 falls to about 0.002. Draws below 0.05 push the ratio above 1; the clamp
    // then makes the new speed exactly 0.
    const float m = h / (S + draws.range(0.f, 0.25f));
    const float sm = std::clamp(m, 0.f, 1.f);
    const float expected = v0.y + (0.f - v0.y) * (3 * sm * sm - 2 * sm * sm * sm);
    EXPECT_FALSE(p->isUnder);
    // Read without running a frame: damping writes the body's velocity at once, whereas lift is a
    // force that needs a physics step. Only the vertical part may change.
    const Vec3 v = rb->velocity();
    EXPECT_NEAR(v.y, expected, 1e-5f);
    EXPECT_LT(v.y, v0.y);
    EXPECT_FLOAT_EQ(v.x, v0.x);
    EXPECT_FLOAT_EQ(v.z, v0.z);

    // Sinking bodies are left alone.
    rb->setVelocity({0, -1, 0});
    p->SetUpdate();
    EXPECT_FLOAT_EQ(rb->velocity().y, -1.f);
}

TEST_F(WaterBuoyancy, SmoothStepFollowsTheCubic) {
    struct Case {
        float a, b, m, expected;
    };
    // The result is a + (b - a) * (3m² - 2m³), with m clamped to 0..1 first, so -3 and 7 return
    // the end values. For m = 0.25 the cubic is 0.1875 - 0.03125 = 0.15625; for m = 0.75 it is
    // 1.6875 - 0.84375 = 0.84375. The ends may be given in falling order.
    for (const Case c : {Case{1, 0, 0, 1}, Case{1, 0, 1, 0}, Case{1, 0, 0.5f, 0.5f}, Case{2, 0, 0.25f, 2 - 2 * 0.15625f},
                         Case{1, 0, -3, 1}, Case{1, 0, 7, 0}, Case{-1, 3, 0.75f, -1 + 4 * 0.84375f}})
        EXPECT_FLOAT_EQ(fx_buoyancy::smoothStepAt(c.a, c.b, c.m), c.expected) << c.a << " " << c.b << " " << c.m;
}

// ---- sharing between points of one body ---------------------------------------------------

TEST_F(WaterBuoyancy, PointsUnderOneParentShareTheForce) {
    auto* shared = s->w.object("Raft");
    shared->transform().setPosition({0, 1, 0});
    auto* rb = crate(shared, 1);
    auto* left = s->w.object("left", shared);
    auto* right = s->w.object("right", shared);
    left->transform().setLocalPosition({-1, 0, 0});
    right->transform().setLocalPosition({1, 0, 0});
    auto* pl = point(left);
    auto* pr = point(right);
    // The children have no body of their own; this flag makes them act on the raft's. It must be
    // set before settle(), because the share is checked right after the points have started.
    pl->applyToParent = pr->applyToParent = true;

    auto* single = s->w.object("Crate");
    single->transform().setPosition({4, 1, 0});
    auto* rbSingle = crate(single, 1);
    auto* ps = point(single);
    settle({pl, pr, ps});

    EXPECT_FLOAT_EQ(pl->splitFac, 0.5f);
    EXPECT_FLOAT_EQ(pr->splitFac, 0.5f);
    EXPECT_FLOAT_EQ(ps->splitFac, 1.f);

    // kick() reports one body only, so its steps are written out here to measure raft and crate
    // over the same frame. At depth 1 each half adds 0.1 to the raft and the whole point adds 0.2
    // to the crate.
    const Vec3 before = rb->velocity(), beforeSingle = rbSingle->velocity();
    pl->SetUpdate();
    pr->SetUpdate();
    ps->SetUpdate();
    s->w.frame(kStep, 1);
    const float dvShared = rb->velocity().y - before.y;
    const float dvSingle = rbSingle->velocity().y - beforeSingle.y;
    EXPECT_EQ(pl->body(), rb);
    EXPECT_EQ(pr->body(), rb);
    EXPECT_EQ(pl->target(), &shared->transform());
    // Two halves at the same depth lift the raft as much as one whole point lifts the crate.
    EXPECT_NEAR(dvShared, pl->underwaterLevel * 10.f * kStep, 1e-4f);
    EXPECT_NEAR(dvShared, dvSingle, 1e-4f);
    // Applied at the points, symmetric: no spin.
    EXPECT_NEAR(pf::magnitude(rb->angularVelocity()), 0.f, 1e-4f);
}

// The raft is at y = 1.5, so the deep point sits at 0.5 and the dry one at 2.5. Only the deep one
// lifts, and its force acts one unit from the raft's centre, which produces the turn.
TEST_F(WaterBuoyancy, OneDeeperPointTiltsTheBody) {
    auto* raft = s->w.object("Raft");
    raft->transform().setPosition({0, 1.5f, 0});
    auto* rb = crate(raft, 1);
    auto* deep = s->w.object("deep", raft);
    auto* dry = s->w.object("dry", raft);
    deep->transform().setLocalPosition({1, -1, 0});  // 1.5 below the surface
    dry->transform().setLocalPosition({-1, 1, 0});   // above it
    auto* pd = point(deep);
    auto* pa = point(dry);
    pd->applyToParent = pa->applyToParent = true;
    settle({pd, pa});
    kick(rb, {pd, pa});
    // Lift on the +x side only turns the body about z.
    EXPECT_GT(std::abs(rb->angularVelocity().z), 1e-3f);
    EXPECT_TRUE(pd->isUnder);
    EXPECT_FALSE(pa->isUnderwater);
}

TEST_F(WaterBuoyancy, DebugMarkerOfAParentedPointFollowsShowDebug) {
    auto* raft = s->w.object("Raft");
    crate(raft, 1);
    auto* marker = s->w.object("marker", raft);
    auto* r = marker->addComponent<pf::MeshRenderer>();
    auto* p = point(marker);
    p->applyToParent = true;
    settle({p});
    // The flag is changed after the point has started, so the test also shows that each update
    // reads it afresh and sets the renderer in both directions.
    s->module->showDebug = false;
    p->SetUpdate();
    EXPECT_FALSE(r->enabled());
    s->module->showDebug = true;
    p->SetUpdate();
    EXPECT_TRUE(r->enabled());
}

// ---- staggered timers ---------------------------------------------------------------------

// Runs frames of 0.01 s, moving the points each frame so that testObjectHeight shows in which
// frame each one last updated; returns the game times of each point's runs.
std::vector<std::vector<double>> runTimes(WaterScene& s, const std::vector<fx_buoyancy*>& ps, int frames) {
    // testObjectHeight keeps the height seen by the last update. Every frame uses a new height, so
    // an exact match means the point ran in this very frame. The points must have a zero
    // buoyancyOffset, or the comparison would not match.
    std::vector<std::vector<double>> out(ps.size());
    for (int f = 0; f < frames; ++f) {
        const float y = 3.f + 0.001f * float(f);
        for (auto* p : ps) p->transform().setPosition({p->transform().position().x, y, 0});
        s.w.frame(0.01, 1);
        for (size_t i = 0; i < ps.size(); ++i)
            if (ps[i]->testObjectHeight == y) out[i].push_back(s.w->time.time);
    }
    return out;
}

TEST_F(WaterBuoyancy, FirstRunsAreStaggeredThenRepeatEveryUpdateSpeed) {
    std::vector<fx_buoyancy*> ps;
    for (int i = 0; i < 3; ++i) ps.push_back(s->w.object("p" + std::to_string(i))->addComponent<fx_buoyancy>());
    s->w.frame(0.01, 1);  // start
    // Taken after the frame in which the points start, since their first delays count from there.
    const double started = s->w->time.time;
    // The class counter is increased before use, so the first point gets 1 * 0.05 and not zero.
    // The three first runs are then due 0.15, 0.20 and 0.25 s after start.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ps[size_t(i)]->stagger, 0.05f * float(i + 1));
    EXPECT_EQ(fx_buoyancy::staggerOffset(s->w.world()), 3);

    auto runs = runTimes(*s, ps, 60);
    for (int i = 0; i < 3; ++i) {
        const auto& r = runs[size_t(i)];
        ASSERT_GE(r.size(), 3u) << i;
        // First run at the first frame at or after start + stagger + 0.1.
        const double due = started + ps[size_t(i)]->stagger + 0.1;
        EXPECT_GE(r[0], due - 1e-6) << i;
        EXPECT_LT(r[0], due + 0.01 + 1e-6) << i;
        // Then every 0.065 s on the game clock (frames of 0.01 land within one frame of it).
        for (size_t k = 1; k < r.size(); ++k) {
            // Counted from the first due time, not from the previous run, so being up to a frame
            // late does not add up. With a first run due at 0.15, later ones are due at 0.215,
            // 0.28 and 0.345, and happen in the frames at 0.22, 0.28 and 0.35.
            const double dueK = due + 0.065 * double(k);
            EXPECT_GE(r[k], dueK - 1e-6) << i << " run " << k;
            EXPECT_LT(r[k], dueK + 0.01 + 1e-6) << i << " run " << k;
        }
    }
    // Points do not all query in the same frame.
    EXPECT_NE(runs[0][0], runs[1][0]);
    EXPECT_NE(runs[1][0], runs[2][0]);
}

// The slots run from 1 to 20, not from 0 to 19: the twentieth point waits the full 1.0 s, and the
// twenty-first wraps round to slot 1, which is also the value left in the counter.
TEST_F(WaterBuoyancy, TheTwentyFirstPointGetsTheFirstPointsStagger) {
    std::vector<fx_buoyancy*> ps;
    for (int i = 0; i < 21; ++i) ps.push_back(s->w.object("p" + std::to_string(i))->addComponent<fx_buoyancy>());
    s->w.frame(0.01, 1);
    EXPECT_FLOAT_EQ(ps[0]->stagger, 0.05f);
    EXPECT_FLOAT_EQ(ps[18]->stagger, 0.95f);
    EXPECT_FLOAT_EQ(ps[19]->stagger, 1.0f);
    EXPECT_FLOAT_EQ(ps[20]->stagger, ps[0]->stagger);
    EXPECT_EQ(fx_buoyancy::staggerOffset(s->w.world()), 1);
}

TEST_F(WaterBuoyancy, DisableStopsTheTimerAndEnableRestaggersIt) {
    auto* p = s->w.object("p")->addComponent<fx_buoyancy>();
    s->w.frame(0.01, 1);
    EXPECT_TRUE(p->isEnabled);
    EXPECT_TRUE(p->isInvoking("SetUpdate"));
    EXPECT_FLOAT_EQ(p->stagger, 0.05f);

    p->setEnabled(false);
    EXPECT_FALSE(p->isEnabled);
    EXPECT_FALSE(p->isInvoking("SetUpdate"));
    // Forty frames are 0.4 s, well past the 0.15 s at which the first run would have come, so an
    // empty list shows that the timer is really stopped.
    auto runs = runTimes(*s, {p}, 40);
    EXPECT_TRUE(runs[0].empty());

    p->setEnabled(true);
    EXPECT_TRUE(p->isEnabled);
    EXPECT_FLOAT_EQ(p->stagger, 0.1f);  // the class counter's next slot
    const double enabledAt = s->w->time.time;
    runs = runTimes(*s, {p}, 40);
    ASSERT_FALSE(runs[0].empty());
    // Enabling starts the whole delay again: the new stagger of 0.1 plus the fixed 0.1, counted
    // from the moment of enabling. The upper bound allows one frame of 0.01 s.
    EXPECT_GE(runs[0][0], enabledAt + 0.2 - 1e-6);
    EXPECT_LT(runs[0][0], enabledAt + 0.21 + 1e-6);
}

// ---- the flow push ------------------------------------------------------------------------

TEST_F(WaterBuoyancy, FlowPushFollowsTheSurfaceFlow) {
    struct Case {
        const char* what;
        float y, heightFactor, amount;
        bool inherit;
        // Holds the flow weight already multiplied by forceAmount, which is why doubling the
        // amount expects 2.
        float expectedWeight;  // 0: no push
    };
    for (const Case c : {Case{"no height factor: the ratio is ignored", 1.f, 0.f, 1.f, true, 1.f},
                         Case{"twice the amount", 1.f, 0.f, 2.f, true, 2.f},
                         Case{"a height factor on flat water (ratio 0)", 1.f, 0.5f, 1.f, true, 0.f},
                         Case{"above the surface", 2.5f, 0.f, 1.f, true, 0.f},
                         Case{"not inheriting", 1.f, 0.f, 1.f, false, 0.f}}) {
        reset();
        auto* o = s->w.object("Crate");
        o->transform().setPosition({0, c.y, 0});
        auto* rb = crate(o, 1);
        auto* p = point(o);
        p->inheritForce = c.inherit;
        p->forceHeightFactor = c.heightFactor;
        p->forceAmount = c.amount;
        settle({p});
        // Set after the scene has started, so the update has to read the surface's current flow
        // values and not ones kept from start.
        s->surface->flow_dir_degrees = 90;
        s->surface->foamSpeed = 1;
        const Vec3 dv = kick(rb, {p});

        // Checked for every case, including those without a push: the flow values are recorded
        // even when no force follows from them.
        EXPECT_NEAR(p->forceSpeed, 0.1f, 1e-6f) << c.what;
        const pf::Vec2 dir = water::UndaraModule::UndaraConvertAngleToDegrees(90);
        EXPECT_NEAR(p->forceAngles.x, dir.x, 1e-6f) << c.what;
        EXPECT_NEAR(p->forceAngles.y, dir.y, 1e-6f) << c.what;
        // A zero direction would make the velocity checks below pass with no push at all, so the
        // test first makes sure that the flow has full strength along x.
        ASSERT_NEAR(std::abs(dir.x), 1.f, 1e-5f);  // 90 degrees flows sideways
        // F = dir * 20 * forceSpeed * weight * splitFac * forceAmount; dv = F / m * dt.
        const float k = 20.f * 0.1f * c.expectedWeight * kStep;
        // At weight 1 the change is 20 * 0.1 * 1 * 0.02 = 0.04 along the flow, and 0.08 with twice
        // the amount. The second component of the 2D direction maps to world z.
        EXPECT_NEAR(dv.x, dir.x * k, 1e-5f) << c.what;
        EXPECT_NEAR(dv.z, dir.y * k, 1e-5f) << c.what;
    }
}

TEST_F(WaterBuoyancy, FlowWeightScalesByTheWaveRatio) {
    struct Case {
        float factor, ratio, expected;
    };
    // A factor of 0 gives weight 1 whatever the ratio, even NaN. Otherwise the weight is the
    // factor times the ratio clamped to 0..1, so 0.5 with ratio 2 stays 0.5, and infinity counts
    // as 1. A NaN ratio gives 0, so it cannot reach the force.
    for (const Case c : {Case{0, 0.3f, 1}, Case{0, NAN, 1}, Case{0.5f, 0.5f, 0.25f}, Case{1, 0.4f, 0.4f},
                         Case{0.5f, 2, 0.5f}, Case{0.5f, -1, 0}, Case{0.5f, NAN, 0}, Case{1, INFINITY, 1}})
        EXPECT_FLOAT_EQ(fx_buoyancy::flowWeight(c.factor, c.ratio), c.expected) << c.factor << " " << c.ratio;
}

// The clamped value is written back to the field itself, so a number out of range set from outside
// lasts only until the next update.
TEST_F(WaterBuoyancy, HeightFactorIsClampedEachUpdate) {
    auto* p = s->w.object("p")->addComponent<fx_buoyancy>();
    settle({p});
    p->forceHeightFactor = 3;
    p->SetUpdate();
    EXPECT_FLOAT_EQ(p->forceHeightFactor, 1.f);
    p->forceHeightFactor = -2;
    p->SetUpdate();
    EXPECT_FLOAT_EQ(p->forceHeightFactor, 0.f);
}

// ---- query permission ---------------------------------------------------------------------

TEST_F(WaterBuoyancy, FarOrUnseenOrDisabledPointsKeepTheirLastAnswer) {
    auto* o = s->w.object("Crate");
    o->transform().setPosition({0, 1, 0});
    auto* p = point(o);
    settle({p});
    p->SetUpdate();  // the first update settles the target, the second measures it
    p->SetUpdate();
    ASSERT_TRUE(p->performHeight);
    ASSERT_NEAR(p->surfaceLevel, 2.f, 1e-3f);
    EXPECT_GT(p->currRange, 0.f);

    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
    };
    // Saved because the first case overwrites the field; its undo step needs the original value.
    const float range = p->activationRange;
    for (const Case& c : {
             Case{"at the activation range", [&] { p->activationRange = p->currRange; },
                  [&] { p->activationRange = range; }},
             Case{"behind the viewport's right margin",
                  [&] { s->cameraObject->transform().setEulerAngles({20, -60, 0}); },
                  [&] { s->cameraObject->transform().setEulerAngles({20, 0, 0}); }},
             Case{"disabled", [&] { p->setEnabled(false); }, [&] { p->setEnabled(true); }},
         }) {
        // Raising the water makes a skipped query visible: a fresh one would return 3, so a
        // surfaceLevel still at 2 proves that the old answer was kept.
        s->water->transform().setPosition({0, 3, 0});  // the answer would change
        c.arrange();
        p->SetUpdate();
        EXPECT_FALSE(p->performHeight) << c.what;
        // Shows that this case is refused for the right reason: the target is past the right
        // margin of the view while still within range.
        if (std::string(c.what).find("viewport") != std::string::npos) {
            EXPECT_GT(p->currCamPos.x, 1.2f);
            EXPECT_LT(p->currRange, p->activationRange);
        }
        EXPECT_NEAR(p->surfaceLevel, 2.f, 1e-3f) << c.what;
        // The kept answer still drives the depth.
        EXPECT_NEAR(p->underwaterLevel, 1.f, 1e-3f) << c.what;
        // Undoing the last case enables the point again, which also restarts its timer. No frame
        // runs after that in this test, so the updates stay under its control.
        c.undo();
        s->water->transform().setPosition({0, 2, 0});
    }
    // With every condition restored the next update must query again and pick up the new height;
    // the refusals leave nothing behind.
    s->water->transform().setPosition({0, 3, 0});
    p->SetUpdate();
    EXPECT_TRUE(p->performHeight);
    EXPECT_NEAR(p->surfaceLevel, 3.f, 1e-3f);
}

TEST_F(WaterBuoyancy, ViewportPositionOfTheTargetIsRecorded) {
    auto* o = s->w.object("Crate");
    auto* p = point(o);
    settle({p});
    // Two updates are needed here as well: the first settles the target and the second measures
    // its range and view position.
    p->SetUpdate();
    p->SetUpdate();
    const Vec3 vp = s->camera->worldToViewportPoint(o->transform().position());
    EXPECT_NEAR(p->currCamPos.x, vp.x, 1e-5f);
    EXPECT_NEAR(p->currCamPos.y, vp.y, 1e-5f);
    EXPECT_NEAR(p->currRange, pf::distance(s->cameraObject->transform().position(), o->transform().position()), 1e-4f);
}

// ---- no force without a dynamic body over water --------------------------------------------

TEST_F(WaterBuoyancy, NoForceWithoutDynamicBodyOverWaterButFlagsStillSet) {
    struct Case {
        const char* what;
        Vec3 pos;
        bool kinematic, engage;
    };
    for (const Case c : {Case{"kinematic", {0, 1, 0}, true, true},
                         Case{"off the edge of the pool", {11, 1, 0}, false, true},
                         Case{"buoyancy not engaged", {0, 1, 0}, false, false}}) {
        reset();
        auto* o = s->w.object("Crate");
        o->transform().setPosition(c.pos);
        auto* rb = crate(o, 1);
        rb->isKinematic = c.kinematic;
        auto* p = point(o);
        p->engageBuoyancy = c.engage;
        // Large enough that distance cannot be what prevents the force; performHeight is expected
        // to be true in all three cases.
        p->activationRange = 1000;
        p->inheritForce = true;
        settle({p});
        const Vec3 start = o->transform().position();
        const Vec3 dv = kick(rb, {p});
        EXPECT_TRUE(p->performHeight) << c.what;
        EXPECT_NEAR(pf::magnitude(dv), 0.f, 1e-6f) << c.what;
        EXPECT_NEAR(pf::distance(o->transform().position(), start), 0.f, 1e-5f) << c.what;
        EXPECT_NEAR(p->testObjectHeight, 1.f, 1e-6f) << c.what;
        // Compared with the point's own surfaceLevel and not with 2, because off the edge of the
        // pool there is no known level to expect.
        EXPECT_EQ(p->isUnderwater, 1.f < p->surfaceLevel) << c.what;
    }
}

TEST_F(WaterBuoyancy, PointWithoutABodyOrModuleDoesNothingHarmful) {
    reset(2, 2.f, /*withModule=*/false);
    auto* o = s->w.object("Lonely");
    o->transform().setPosition({0, 1, 0});
    auto* p = point(o);
    // Eighty frames are 1.6 s, so the point's own timer runs many updates. The recorded test
    // height shows that they ran, and the single log line that the missing module is not reported
    // again each time.
    s->w.frames(80);  // past the first run and a few more
    EXPECT_EQ(p->isOver, 0.f);
    EXPECT_FLOAT_EQ(p->testObjectHeight, 1.f);
    EXPECT_EQ(p->module(), nullptr);
    EXPECT_EQ(p->body(), nullptr);
    EXPECT_EQ(pf::log::count("fx_buoyancy on 'Lonely': no water module on an object named \"UNDARA_Module\""), 1u);
}

TEST_F(WaterBuoyancy, BodyAddedLaterIsFoundByTheNextUpdate) {
    auto* o = s->w.object("Crate");
    o->transform().setPosition({0, 1, 0});
    auto* p = point(o);
    settle({p});
    // This update finds no body. The lookup must not be given up after that, or the body added
    // next would never be used.
    p->SetUpdate();
    EXPECT_EQ(p->body(), nullptr);
    auto* rb = crate(o, 1);
    s->w.frame(kStep, 1);
    const Vec3 dv = kick(rb, {p});
    EXPECT_EQ(p->body(), rb);
    EXPECT_GT(dv.y, 0.f);
}

// ---- water at height 0, zero wave heights ------------------------------------------------

TEST_F(WaterBuoyancy, SurfaceBlendIsDefinedWhereTheSurfaceLevelIsZero) {
    struct Case {
        float h, surface, jitter, expected;
    };
    // The blend is h / (surface + jitter), with 1 as the result when the sum is zero or nearly so,
    // as for 1e-9, or when h is NaN. -0.1 + 0.1 cancels to zero although neither part is zero.
    // Negative levels divide normally: -4.9 / -5 = 0.98.
    for (const Case c : {Case{0, 0, 0, 1}, Case{0.1f, 0, 0, 1}, Case{-0.1f, 0, 0, 1}, Case{0.05f, -0.1f, 0.1f, 1},
                         Case{0, 0, 1e-9f, 1}, Case{NAN, 2, 0, 1}, Case{1, 2, 0, 0.5f}, Case{2, 1.75f, 0.25f, 1},
                         Case{-4.9f, -5, 0, 0.98f}})
        EXPECT_FLOAT_EQ(fx_buoyancy::surfaceBlend(c.h, c.surface, c.jitter), c.expected)
            << c.h << " " << c.surface << " " << c.jitter;
    // The fallback of 1 therefore means full damping: a rising speed of 1 becomes 0, a defined
    // value.
    EXPECT_FLOAT_EQ(fx_buoyancy::smoothStepAt(1, 0, fx_buoyancy::surfaceBlend(0, 0, 0)), 0.f);
}

TEST_F(WaterBuoyancy, WaterAtHeightZeroNeverPutsNaNInTheBody) {
    for (int type : {2, 1}) {  // flat water; waves with zero wave heights
        reset(type, 0.f);
        auto* o = s->w.object("Crate");
        auto* rb = crate(o, 1);
        auto* p = point(o);
        p->inheritForce = true;
        // A factor of 0 would ignore the wave ratio, so it has to be above zero for the ratio at
        // zero wave height to take part in the force.
        p->forceHeightFactor = 0.5f;
        settle({p});
        s->surface->waveHeight = 0;
        s->surface->detailHeight = 0;
        s->surface->foamSpeed = 1;
        for (int i = 0; i < 200; ++i) {
            // Keep the test point on the surface while the body rises through it.
            o->transform().setPosition({0, p->surfaceLevel, 0});
            // Damping leaves resting and sinking bodies alone, so the upward speed is set again
            // before each update to keep the blend at level 0 in use.
            rb->setVelocity({0, 1, 0});
            p->SetUpdate();
            s->w.frame(kStep, 1);
            ASSERT_TRUE(finite(rb->velocity())) << type << " update " << i;
            ASSERT_TRUE(finite(rb->angularVelocity())) << type << " update " << i;
            ASSERT_TRUE(finite(o->transform().position())) << type << " update " << i;
        }
        EXPECT_TRUE(std::isfinite(p->waveHt)) << type;
        EXPECT_EQ(p->isOver, 1.f) << type;
        EXPECT_EQ(pf::log::count("is not a number"), 0u) << type;
    }
}

// ---- a crate left alone floats --------------------------------------------------------------

TEST_F(WaterBuoyancy, DroppedCrateSettlesNearTheSurface) {
    // Unlike most tests here, this one leaves the point on its own timer and the body under
    // gravity. Drag takes energy out of the bobbing so that the crate can come to rest.
    auto* o = s->w.object("Crate");
    o->transform().setPosition({0, 4, 0});
    auto* rb = crate(o, 1);
    rb->useGravity = true;
    rb->drag = 1;
    auto* p = point(o);
    s->w.frames(1000);  // 20 s
    EXPECT_TRUE(finite(rb->velocity()));
    // Each update's lift lasts one physics step of the 0.065 s between updates, so gravity is
    // balanced where 10 * depth * 0.02 = 9.81 * 0.065.
    const float depth = 9.81f * 0.065f / (10.f * 0.02f);
    // The balance depth is 0.63765 / 0.2, about 3.19, so the crate is expected near y = -1.19. The
    // wide tolerance leaves room for the bobbing between updates.
    EXPECT_NEAR(o->transform().position().y, 2.f - depth, 0.5f);
    EXPECT_LT(std::abs(rb->velocity().y), 1.f);
    (void)p;
}

}  // namespace
