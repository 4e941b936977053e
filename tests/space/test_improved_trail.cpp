// The trail mesh generator: when points start, how they age, fade, drift and are coloured,
// the strip's geometry (flat or facing the camera), pooling, and the carrier object's life.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "space/ImprovedTrail.h"
#include "SpaceScene.h"
#include "support/TestWorld.h"

namespace {

using pf::Vec3;
using space::ImprovedTrail;

bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return pf::approx(a, b, eps); }

class ImprovedTrailTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        cam = wpt::mainCamera(w, {0, 50, 0});
        obj = w.object("Ship");
    }
    ImprovedTrail* add() {
        trail = obj->addComponent<ImprovedTrail>();
        w.frame();  // started; the first frame's move comes next
        return trail;
    }
    void moveBy(const Vec3& d) {
        obj->transform().translate(d, pf::Space::World);
        w.frame();
    }
    const pf::Mesh& mesh() const { return *trail->mMesh; }
    pf::GameObject* carrier() const { return trail->mChild.get(); }

    wpt::TestWorld w;
    pf::GameObject* cam = nullptr;
    pf::GameObject* obj = nullptr;
    ImprovedTrail* trail = nullptr;
};

TEST_F(ImprovedTrailTest, StartsWithACarrierObjectAndTwoInvisiblePoints) {
    add();
    ASSERT_NE(carrier(), nullptr);
    EXPECT_EQ(carrier()->name, "ImprovedTrail for Ship");
    EXPECT_EQ(carrier()->transform().parent(), nullptr);
    EXPECT_EQ(mesh().name, "Ship (ImprovedTrail)");
    EXPECT_EQ(carrier()->getComponent<pf::MeshFilter>()->sharedMesh(), trail->mMesh);
    ASSERT_EQ(trail->mPoints.size(), 2u);
    for (const auto& p : trail->mPoints) EXPECT_EQ(p.alpha, 0);
}

TEST_F(ImprovedTrailTest, AnObjectStandingStillKeepsTwoPointsAndDrawsNothing) {
    add()->destroyWhenInvisible = true;
    w.frames(100);
    EXPECT_EQ(trail->mPoints.size(), 2u);
    EXPECT_TRUE(mesh().vertices.empty());
    EXPECT_TRUE(mesh().triangles.empty());
    // It never showed, so it has not died out: the object stays.
    EXPECT_NE(obj->getComponent<ImprovedTrail>(), nullptr);
}

TEST_F(ImprovedTrailTest, StraightFlightAtFourTenthsOfASegmentAddsAPointEveryThirdFrame) {
    add()->segmentLifetime = 100;  // nothing fades in this test
    moveBy({0, 0, 0.4f});  // under way: the first move always starts a point
    const size_t start = trail->mPoints.size();
    std::vector<size_t> added;
    for (int f = 1; f <= 9; ++f) {
        moveBy({0, 0, 0.4f});
        added.push_back(trail->mPoints.size() - start);
    }
    EXPECT_EQ(added, (std::vector<size_t>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
}

TEST_F(ImprovedTrailTest, PastHalfASegmentATurnOrAFadeStartsAPoint) {
    struct Case {
        const char* name;
        float length;      // of the second leg, in segment lengths
        float turn;        // degrees off the first leg
        float alphaAfter;  // alpha during the second leg
        bool started;
    };
    const Case cases[] = {
        {"sharp turn past half", 0.6f, 20, 1, true},      {"gentle turn past half", 0.6f, 5, 1, false},
        {"sharp turn before half", 0.4f, 45, 1, false},   {"fade past half", 0.6f, 0, 0.7f, true},
        {"slight fade past half", 0.6f, 0, 0.95f, false}, {"beyond a segment", 1.1f, 0, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld tw;
        wpt::mainCamera(tw);
        auto* o = tw.object("Ship");
        auto* t = o->addComponent<ImprovedTrail>();
        t->segmentLifetime = 1000;  // ageing would fade the fixed point too
        tw.frame();
        o->transform().translate({0, 0, 1.2f}, pf::Space::World);  // the first leg: a fixed point here
        tw.frame();
        const size_t before = t->mPoints.size();
        t->alpha = k.alphaAfter;
        const Vec3 leg = pf::rotate(pf::angleAxis(k.turn, pf::vec::up), {0, 0, k.length});
        o->transform().translate(leg, pf::Space::World);
        tw.frame();
        EXPECT_EQ(t->mPoints.size() - before, k.started ? 1u : 0u);
    }
}

TEST_F(ImprovedTrailTest, FlatStripGeometryWidthsCoordinatesAndColours) {
    ImprovedTrail* t = obj->addComponent<ImprovedTrail>();
    t->planeNormal = {0, 1, 0};  // flat on the ground
    t->segmentLifetime = 1;
    t->sizeCurve = pf::AnimationCurve::linear(0, 2, 1, 0);  // 2 m wide when new, 0 when old
    t->alphaCurve = pf::AnimationCurve::constant(0, 1, 0.5f);
    t->colors = {{1, 0, 0, 1}, {0, 0, 1, 0.5f}};  // newest red, oldest blue
    trail = t;
    w.frame();
    for (int i = 0; i < 3; ++i) moveBy({0, 0, 1.5f});  // a point every frame
    const auto& pts = t->mPoints;
    const size_t n = pts.size();
    ASSERT_GE(n, 3u);
    const pf::Mesh& m = mesh();
    ASSERT_EQ(m.vertices.size(), 2 * n);
    ASSERT_EQ(m.triangles.size(), 6 * (n - 1));
    for (size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        const auto& p = pts[k];
        const float age = 1 - p.life;
        // Travel along +Z on a floor: across is -X; the strip's half width follows sizeCurve.
        EXPECT_TRUE(near(p.cross, {-1, 0, 0}));
        const float half = (2 - 2 * age) * 0.5f;
        EXPECT_TRUE(near(m.vertices[2 * k], p.pos + Vec3(-half, 0, 0)));
        EXPECT_TRUE(near(m.vertices[2 * k + 1], p.pos + Vec3(half, 0, 0)));
        EXPECT_EQ(m.uvs[2 * k], pf::Vec2(0, age));
        EXPECT_EQ(m.uvs[2 * k + 1], pf::Vec2(1, age));
        const pf::Color want = ImprovedTrail::gradientColor(t->colors, p.life);
        EXPECT_FLOAT_EQ(m.colors[2 * k].r, want.r);
        EXPECT_FLOAT_EQ(m.colors[2 * k].a, want.a * p.alpha * 0.5f);
        EXPECT_EQ(m.colors[2 * k + 1], m.colors[2 * k]);
    }
    // The newest point (the head) is fully opaque and red.
    EXPECT_EQ(m.colors[2 * (n - 1)], pf::Color(1, 0, 0, 0.5f));
    const uint32_t first[] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.triangles[size_t(i)], first[i]);
    EXPECT_TRUE(near(m.bounds.center, {0, 0, (pts.front().pos.z + pts.back().pos.z) * 0.5f}, 1e-3f));
}

TEST_F(ImprovedTrailTest, ACameraFacingStripTurnsAcrossTheLineOfSight) {
    add();
    cam->transform().setPosition({10, 0, 2});  // off to the side of the path
    for (int i = 0; i < 4; ++i) moveBy({0, 0, 1.5f});
    for (const auto& p : trail->mPoints) {
        const Vec3 view = pf::normalize(cam->transform().position() - p.pos);
        EXPECT_NEAR(pf::magnitude(p.cross), 1, 1e-4f);
        EXPECT_NEAR(pf::dot(p.cross, view), 0, 1e-4f);
        EXPECT_NEAR(pf::dot(p.cross, p.dir), 0, 1e-4f);
    }
    // Seen from the side, the strip stands upright.
    EXPECT_GT(std::abs(trail->mPoints[1].cross.y), 0.99f);
}

TEST(ImprovedTrailGradient, BlendsFromTheFirstEntryAtBirthToTheLastAtDeath) {
    const std::vector<pf::Color> three = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    struct Case {
        const char* name;
        std::vector<pf::Color> colors;
        float life;
        pf::Color want;
    };
    const Case cases[] = {
        {"no colours", {}, 0.3f, pf::Color::white()},
        {"one colour", {{0.2f, 0.4f, 0.6f, 0.8f}}, 0.3f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"newborn", three, 1, {1, 0, 0, 1}},
        {"a quarter gone", three, 0.75f, {0.5f, 0.5f, 0, 1}},
        {"half gone", three, 0.5f, {0, 1, 0, 1}},
        {"dead", three, 0, {0, 0, 1, 1}},
        {"past death", three, -2, {0, 0, 1, 1}},
        {"above birth", three, 3, {1, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const pf::Color c = ImprovedTrail::gradientColor(k.colors, k.life);
        EXPECT_NEAR(c.r, k.want.r, 1e-5f);
        EXPECT_NEAR(c.g, k.want.g, 1e-5f);
        EXPECT_NEAR(c.b, k.want.b, 1e-5f);
        EXPECT_NEAR(c.a, k.want.a, 1e-5f);
    }
}

TEST_F(ImprovedTrailTest, PointsFadeOverTheirLifetimeAndTheDeadTrailRemovesItsObject) {
    add();
    trail->segmentLifetime = 0.5f;
    trail->destroyWhenInvisible = true;
    for (int i = 0; i < 5; ++i) moveBy({0, 0, 1.5f});
    ASSERT_GE(trail->mPoints.size(), 3u);
    pf::Ref<pf::GameObject> child = carrier();
    pf::Ref<pf::GameObject> self = obj;
    // Standing still from here: within half a second of frames (0.02 s each) every fixed point
    // fades and the tail goes.
    w.frames(20);
    ASSERT_TRUE(self);
    EXPECT_GE(trail->mPoints.size(), 3u);
    w.frames(6);
    EXPECT_FALSE(self);
    EXPECT_FALSE(child);
}

TEST_F(ImprovedTrailTest, NoLifetimeFadesEveryFixedPointInOneFrame) {
    add();
    trail->segmentLifetime = 0;
    moveBy({0, 0, 1.5f});
    moveBy({0, 0, 1.5f});
    for (size_t i = 0; i + 1 < trail->mPoints.size(); ++i) EXPECT_EQ(trail->mPoints[i].alpha, 0) << i;
}

TEST_F(ImprovedTrailTest, PointsDriftInTheObjectsAxesSlowingOverTheirLife) {
    struct Case {
        const char* name;
        float power;
        float drifted;  // metres the first fixed point drifts along world +X in 0.5 s
    };
    // Drift (0, 0, 2)/s in local axes, object yawed 90 degrees: world +X. With power 1 the
    // drift does not decay: 2 * 0.5 = 1 m. With power 2 the speed falls as (1 - age)^2 over a
    // 1 s life: the integral of 2 (1 - a)^2 from about 0 to 0.5, sampled per frame.
    const Case cases[] = {{"steady", 1, 1.0f}, {"squared", 2, 0.59f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld tw;
        wpt::mainCamera(tw);
        auto* o = tw.object("Ship");
        o->transform().setRotation(pf::euler(0, 90, 0));
        auto* t = o->addComponent<ImprovedTrail>();
        t->localVelocity = {0, 0, 2};
        t->velocityFalloffPower = k.power;
        tw.frame();
        o->transform().translate({0, 1.5f, 0}, pf::Space::World);  // fixes a point up here
        tw.frame();
        o->transform().translate({0, 1.5f, 0}, pf::Space::World);
        tw.frame();
        const float x0 = t->mPoints[t->mPoints.size() - 2].pos.x;
        const size_t watched = t->mPoints.size() - 2;
        tw.frames(25);  // the object stands still; the point keeps its index
        EXPECT_NEAR(t->mPoints[watched].pos.x - x0, k.drifted, 0.03f);
        EXPECT_NEAR(t->mPoints.back().pos.x, 0, 1e-5f);  // the head stays on the object
    }
}

TEST_F(ImprovedTrailTest, AWarmTrailRecyclesItsPoints) {
    add();
    trail->segmentLifetime = 0.3f;
    for (int i = 0; i < 60; ++i) moveBy({0, 0, 1.5f});
    const size_t pool = trail->mPoints.size() + trail->mUnused.size();
    const auto* storage = trail->mPoints.data();
    for (int i = 0; i < 200; ++i) moveBy({0, 0, 1.5f});
    EXPECT_EQ(trail->mPoints.size() + trail->mUnused.size(), pool);
    EXPECT_EQ(trail->mPoints.data(), storage);  // and the lists did not grow
}

TEST_F(ImprovedTrailTest, TheCarrierShowsWhileEnabledAndGoesWithTheTrail) {
    add();
    pf::Ref<pf::GameObject> child = carrier();
    trail->setEnabled(false);
    EXPECT_FALSE(child->activeSelf());
    trail->setEnabled(true);
    EXPECT_TRUE(child->activeSelf());
    w->destroy(trail);
    w.frames(2);
    EXPECT_FALSE(child);
    EXPECT_TRUE(pf::Ref<pf::GameObject>(obj));
}

TEST(ImprovedTrailNoCamera, ReportsTheMissingCameraOnceAndFindsOneLater) {
    pf::log::clear();
    wpt::TestWorld w;
    auto* o = w.object("Ship");
    auto* t = o->addComponent<ImprovedTrail>();
    for (int i = 0; i < 5; ++i) {
        o->transform().translate({0, 0, 1.5f}, pf::Space::World);
        w.frame();
    }
    EXPECT_EQ(pf::log::count("no main camera"), 1u);
    wpt::mainCamera(w, {10, 0, 0});
    o->transform().translate({0, 0, 1.5f}, pf::Space::World);
    w.frame();
    EXPECT_GT(std::abs(t->mPoints.back().cross.y), 0.99f);
}

}  // namespace
