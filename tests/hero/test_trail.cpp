// The blade trail: sections recorded as the blade moves, their expiry, the strip mesh built
// from them (local-space vertices, u along the ribbon, fading colours, triangle order), and
// when the trail is drawn and cleared.
#include <gtest/gtest.h>

#include <algorithm>

#include "hero/HeroAnim.h"
#include "hero/TrailFX.h"
#include "platform/MeshRenderer.h"
#include "support/TestWorld.h"

namespace {

using hero::HeroAnim;
using hero::TrailFX;
using pf::Vec3;

// A bare hero root (its state machine switched off, so only mainState matters) holding a
// blade with the trail and a tip 1 m above the blade base.
class HeroTrailTest : public ::testing::Test {
protected:
    wpt::TestWorld w;
    pf::GameObject* heroObj = nullptr;
    pf::GameObject* blade = nullptr;
    pf::GameObject* tip = nullptr;
    HeroAnim* anim = nullptr;
    TrailFX* trail = nullptr;
    pf::MeshFilter* filter = nullptr;

    void SetUp() override {
        heroObj = w.object("Hero");
        heroObj->transform().setPosition({10, 0, 5});
        heroObj->transform().setEulerAngles({0, 90, 0});
        anim = heroObj->addComponent<HeroAnim>();
        anim->useMotions = false;
        anim->useProceduralMotions = false;
        pf::GameObject* arm = w.object("arm", heroObj);
        blade = w.object("blade", arm);
        tip = w.object("tip", blade);
        tip->transform().setLocalPosition({0, 1, 0});
        filter = blade->addComponent<pf::MeshFilter>();
        blade->addComponent<pf::MeshRenderer>();
        trail = blade->addComponent<TrailFX>();
        trail->endPoint = tip;
        w.frame();
        anim->mainState = HeroAnim::MainState::Combat;
    }

    const pf::Mesh& mesh() { return *filter->sharedMesh(); }
    // Moves the blade base to a world position, then runs one frame.
    void stepTo(Vec3 p) {
        blade->transform().setPosition(p);
        w.frame();
    }
};

TEST_F(HeroTrailTest, StartUpWiresTheTrailToTheHero) {
    EXPECT_EQ(trail->heroAnim(), anim);
    EXPECT_EQ(trail->basePoint(), blade);
    EXPECT_EQ(anim->doMeleeDel.count(), 1u);
    ASSERT_NE(filter->sharedMesh(), nullptr) << "an empty filter gets a mesh of its own";
    EXPECT_EQ(trail->atkState, "None");
    EXPECT_FLOAT_EQ(trail->time, 0.4f);
    EXPECT_FLOAT_EQ(trail->minDistance, 0.1f);
    EXPECT_EQ(trail->startColor, pf::Color(1, 1, 1, 1));
    EXPECT_EQ(trail->endColor, pf::Color(1, 1, 1, 0));
    anim->doMeleeDel.raise("Atk_R2");
    EXPECT_EQ(trail->atkState, "Atk_R2");
}

TEST_F(HeroTrailTest, SectionsNeedTheBaseToMoveFartherThanMinDistance) {
    anim->doMeleeDel.raise("Atk_L1");
    stepTo({0, 0, 0});
    ASSERT_EQ(trail->trailSections().size(), 1u) << "the first section comes at once";
    stepTo({0.05f, 0, 0});
    stepTo({0.09f, 0, 0});
    EXPECT_EQ(trail->trailSections().size(), 1u) << "measured from the newest section, not the last frame";
    stepTo({0.11f, 0, 0});
    ASSERT_EQ(trail->trailSections().size(), 2u);
    const auto& s = trail->trailSections();
    EXPECT_TRUE(pf::approx(s[0].startP, {0.11f, 0, 0}, 1e-4f)) << "newest first";
    EXPECT_TRUE(pf::approx(s[0].endP, {0.11f, 1, 0}, 1e-4f)) << "the tip in world space";
    EXPECT_NEAR(s[0].time, w->time.time, 1e-6);
    EXPECT_NEAR(s[0].time - s[1].time, 0.06, 1e-5);
    // A slash shorter than the lifetime (nothing expired yet) is still cleared when it ends.
    anim->doMeleeDel.raise("None");
    w.frame();
    EXPECT_TRUE(trail->trailSections().empty());
    EXPECT_TRUE(mesh().vertices.empty());
}

TEST_F(HeroTrailTest, SectionsOlderThanTheLifetimeAreDropped) {
    anim->doMeleeDel.raise("Atk_L1");
    stepTo({0, 0, 0});
    const float first = trail->trailSections().back().time;
    for (int i = 1; i <= 40; ++i) {
        stepTo({0.2f * float(i), 0, 0});
        const float now = float(w->time.time);
        const auto& s = trail->trailSections();
        // One section per frame; a section lives while now <= its time + 0.4.
        EXPECT_FALSE(now > s.back().time + 0.4f) << "too old a section kept " << i;
        if (now - first < 0.39f)
            EXPECT_EQ(s.size(), size_t(i + 1)) << "nothing dropped before its time " << i;
        else
            EXPECT_GT(now - s.back().time, 0.379f) << "dropped early " << i;
    }
    // A still blade adds nothing; the old sections run out and one fresh one starts again.
    for (int i = 0; i < 25; ++i) stepTo({8, 0, 0});
    EXPECT_EQ(trail->trailSections().size(), 1u);
    EXPECT_EQ(mesh().vertices.size(), 0u) << "a single section draws nothing";
    EXPECT_EQ(mesh().triangles.size(), 0u);
}

TEST_F(HeroTrailTest, ZeroLifetimeKeepsOnlyTheNewestSection) {
    trail->time = 0;
    anim->doMeleeDel.raise("Atk_L1");
    for (int i = 0; i < 5; ++i) stepTo({float(i), 0, 0});
    EXPECT_EQ(trail->trailSections().size(), 1u);
    EXPECT_TRUE(mesh().vertices.empty());
}

TEST_F(HeroTrailTest, TheMeshIsAStripInTheTrailsLocalSpaceFadingAlongItsLength) {
    trail->startColor = {1, 0.5f, 0, 1};
    trail->endColor = {0, 0.5f, 1, 0};
    anim->doMeleeDel.raise("Atk_R1");
    // Three sections 0.1 s apart, the blade base sweeping along world x.
    stepTo({0, 0, 0});
    w.frames(4);
    stepTo({1, 0, 0});
    w.frames(4);
    // Hold the blade so the last frame adds nothing: its newest section is then 0.1 s old.
    stepTo({2, 0, 0});
    w.frames(4);
    const auto& s = trail->trailSections();
    ASSERT_EQ(s.size(), 3u);
    const float now = float(w->time.time);
    const pf::Mesh& m = mesh();
    ASSERT_EQ(m.vertices.size(), 6u);
    ASSERT_EQ(m.uvs.size(), 6u);
    ASSERT_EQ(m.colors.size(), 6u);
    const pf::Transform& t = blade->transform();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(pf::approx(t.transformPoint(m.vertices[2 * i]), s[i].startP, 1e-4f)) << i;
        EXPECT_TRUE(pf::approx(t.transformPoint(m.vertices[2 * i + 1]), s[i].endP, 1e-4f)) << i;
        const float u = i == 0 ? 0.f : std::min(1.f, (now - s[i].time) / 0.4f);
        EXPECT_NEAR(m.uvs[2 * i].x, u, 1e-5f) << i;
        EXPECT_EQ(m.uvs[2 * i].y, 0.f);
        EXPECT_NEAR(m.uvs[2 * i + 1].x, u, 1e-5f) << i;
        EXPECT_EQ(m.uvs[2 * i + 1].y, 1.f);
        EXPECT_NEAR(m.colors[2 * i].a, 1 - u, 1e-5f) << i;
        EXPECT_NEAR(m.colors[2 * i].r, 1 - u, 1e-5f) << i;
        EXPECT_NEAR(m.colors[2 * i].b, u, 1e-5f) << i;
        EXPECT_EQ(m.colors[2 * i], m.colors[2 * i + 1]);
    }
    // The newest section is 0.08 s old, yet it is the ribbon's head: u = 0, opaque.
    EXPECT_GT(now - s[0].time, 0.07f);
    EXPECT_NEAR(m.uvs[2].x, 0.45f, 1e-4f);
    EXPECT_NEAR(m.uvs[4].x, 0.7f, 1e-4f);
    // In the blade's frame (the hero faces world +x): the base now, its tip, and the base
    // 1 m behind it along world x, which is the blade's local -z.
    EXPECT_TRUE(pf::approx(m.vertices[0], {0, 0, 0}, 1e-4f));
    EXPECT_TRUE(pf::approx(m.vertices[1], {0, 1, 0}, 1e-4f));
    EXPECT_TRUE(pf::approx(m.vertices[2], {0, 0, -1}, 1e-4f));
    const std::vector<uint32_t> tris = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
    EXPECT_EQ(m.triangles, tris);
}

struct ClearCase {
    const char* what;
    bool sendNone;
    HeroAnim::MainState state;
};

TEST_F(HeroTrailTest, TheTrailIsClearedWhenTheSlashEndsOrTheStanceIsLeft) {
    const ClearCase cases[] = {{"melee None", true, HeroAnim::MainState::Combat},
                               {"left the sword stance", false, HeroAnim::MainState::Normal},
                               {"rolling", false, HeroAnim::MainState::Evade}};
    float x = 0;
    for (const ClearCase& c : cases) {
        anim->mainState = HeroAnim::MainState::Combat;
        anim->doMeleeDel.raise("Atk_L2");
        for (int i = 0; i < 5; ++i) stepTo({x += 0.5f, 0, 0});
        ASSERT_EQ(mesh().vertices.size(), 10u) << c.what;
        EXPECT_FALSE(trail->clean());
        if (c.sendNone) anim->doMeleeDel.raise("None");
        anim->mainState = c.state;
        stepTo({x += 0.5f, 0, 0});
        EXPECT_TRUE(trail->trailSections().empty()) << c.what;
        EXPECT_TRUE(mesh().vertices.empty()) << c.what;
        EXPECT_TRUE(mesh().triangles.empty()) << c.what;
        EXPECT_TRUE(mesh().uvs.empty()) << c.what;
        EXPECT_TRUE(trail->clean()) << c.what;
    }
    // Once clean, the mesh is not rebuilt frame after frame.
    const uint32_t v = mesh().version;
    w.frames(3);
    EXPECT_EQ(mesh().version, v);
}

TEST(HeroTrailAlone, OutsideTheHeroHierarchyItReportsAndNeverDraws) {
    wpt::TestWorld w;
    pf::log::clear();
    pf::GameObject* heroObj = w.object("Hero");
    auto* anim = heroObj->addComponent<HeroAnim>();
    anim->useMotions = false;
    pf::GameObject* loose = w.object("looseBlade");
    loose->addComponent<pf::MeshFilter>();
    auto* trail = loose->addComponent<TrailFX>();
    trail->endPoint = w.object("tip", loose);
    w.frame();
    EXPECT_EQ(trail->heroAnim(), nullptr);
    EXPECT_TRUE(anim->doMeleeDel.empty()) << "so the sword attacks cannot start";
    EXPECT_TRUE(pf::log::contains("TrailFX on \"looseBlade\": no HeroAnim"));
    trail->DoAtkState("Atk_L1");
    loose->transform().setPosition({1, 0, 0});
    w.frames(3);
    EXPECT_TRUE(trail->trailSections().empty());
    EXPECT_TRUE(trail->clean());
}

TEST(HeroTrailAlone, MissingMeshFilterOrTipIsReportedOnce) {
    wpt::TestWorld w;
    pf::log::clear();
    pf::GameObject* heroObj = w.object("Hero");
    auto* anim = heroObj->addComponent<HeroAnim>();
    anim->useMotions = false;
    pf::GameObject* blade = w.object("bareBlade", heroObj);
    auto* trail = blade->addComponent<TrailFX>();
    w.frame();
    anim->mainState = HeroAnim::MainState::Combat;
    trail->DoAtkState("Atk_L1");
    for (int i = 0; i < 5; ++i) {
        blade->transform().setPosition({float(i), 0, 0});
        w.frame();
    }
    EXPECT_EQ(pf::log::count("TrailFX on \"bareBlade\": no mesh filter"), 1u);
    EXPECT_EQ(pf::log::count("TrailFX on \"bareBlade\": no endPoint"), 1u);
    EXPECT_TRUE(trail->trailSections().empty()) << "without a tip nothing is recorded";
    // With a tip, sections are kept even though there is no mesh to put them in.
    trail->endPoint = w.object("tip", blade);
    for (int i = 5; i < 8; ++i) {
        blade->transform().setPosition({float(i), 0, 0});
        w.frame();
    }
    EXPECT_EQ(trail->trailSections().size(), 3u);
}

}  // namespace
