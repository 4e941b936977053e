// Caustics: the pool of caustic lights laid out on a grid around the camera and fed from the
// sun, and the projector whose caustic frames flip on a timer.
#include <gtest/gtest.h>

#include <cmath>

#include "WaterScene.h"
#include "platform/JsonValue.h"
#include "platform/Light.h"
#include "platform/Scenes.h"
#include "water/WaterShaders.h"
#include "water/causticsProjector.h"
#include "water/fx_causticModule.h"
#include "water/fx_causticObject.h"

namespace {

using pf::Vec3;
using water::fx_causticModule;
using water::fx_causticObject;

std::vector<pf::TexturePtr> textureFrames(int n) {
    std::vector<pf::TexturePtr> v;
    for (int i = 0; i < n; ++i) {
        auto t = std::make_shared<pf::Texture2D>(2, 2);
        t->name = "frame " + std::to_string(i);
        v.push_back(t);
    }
    return v;
}

// A flat pool at y = 0 (x, z in -10..10), a sun, and the caustic module far off to one side so
// its parked lights start out of the camera's half range.
struct CausticScene : wtest::WaterScene {
    fx_causticModule* caustics = nullptr;
    pf::Light* sun = nullptr;

    explicit CausticScene(int pool = 4, float range = 20, int tier = 0, bool mobileSwitch = false,
                          Vec3 parkedAt = {200, 0, 200})
        : WaterScene(2, true, 20) {
        w->scenes().registerTemplate("CausticLight", pf::Json::parse(R"({"components": [
            {"type": "Light", "lightType": "Spot", "range": 8}, {"type": "fx_causticObject"}]})"));
        module->causticObjectNum = pool;
        module->kilnVersionIndex = tier;
        module->causticsOnMobile = mobileSwitch;
        auto* so = w.object("Sun");
        sun = so->addComponent<pf::Light>();
        sun->type = pf::LightType::Directional;
        sun->intensity = 0.8f;
        sun->color = {1, 0.9f, 0.8f, 1};
        auto* co = w.object(water::kCausticModuleObjectName);
        co->transform().setPosition(parkedAt);
        caustics = co->addComponent<fx_causticModule>();
        caustics->causticObject = pf::TemplateRef("CausticLight");
        caustics->sceneLightObject = so;
        caustics->causticRange = range;
        caustics->causticFrames = textureFrames(3);
        caustics->useTheseLayers = 1u << 12;
        cameraObject->transform().setPosition({0, 3, 0});
    }
    std::vector<fx_causticObject*> lights() const {
        std::vector<fx_causticObject*> v;
        for (auto& r : caustics->causticObjectsFX)
            if (r) v.push_back(r.get());
        return v;
    }
};

class WaterCaustics : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
    }
    wtest::DataFolder data{"caustics"};
};

TEST_F(WaterCaustics, PoolIsMadeOnceFromTheModulesCountParkedBelowTheScene) {
    CausticScene s(5);
    s.frames(1);
    ASSERT_EQ(s.caustics->causticObjects.size(), 5u);
    EXPECT_EQ(s.caustics->maxCausticEffects, 5);
    for (auto& o : s.caustics->causticObjects) {
        ASSERT_TRUE(o);
        EXPECT_EQ(o->transform().parent(), &s.caustics->transform());
        EXPECT_TRUE(pf::approx(o->transform().position(), {200, fx_causticModule::kParkedHeight, 200}));
    }
    for (fx_causticObject* l : s.lights()) {
        EXPECT_EQ(l->causticModule(), s.caustics);
        EXPECT_EQ(l->sunLight(), s.sun);
        EXPECT_GE(l->shiftTime, 3);
        EXPECT_LT(l->shiftTime, 15);
    }
    // Lights made at the same place flicker alike: the seed is their position.
    EXPECT_FLOAT_EQ(s.lights()[0]->shiftTime, s.lights()[1]->shiftTime);
}

TEST_F(WaterCaustics, MobileTiersAndEmptyPoolsMakeNoLights) {
    struct Case {
        int tier;
        bool mobileSwitch;
        int pool;
        size_t made;
    };
    for (const Case& c : {Case{4, false, 4, 0}, Case{5, false, 4, 0}, Case{4, true, 4, 4}, Case{2, false, 4, 4},
                          Case{0, false, 0, 0}, Case{0, false, -3, 0}}) {
        SCOPED_TRACE(::testing::Message() << "tier " << c.tier << " switch " << c.mobileSwitch << " pool " << c.pool);
        CausticScene s(c.pool, 20, c.tier, c.mobileSwitch);
        s.frames(20);
        EXPECT_EQ(s.caustics->causticObjects.size(), c.made);
        EXPECT_EQ(s.caustics->isInvoking("CausticEffectUpdate"), c.made > 0);
        EXPECT_EQ(s.caustics->useCaustics, c.made > 0);
    }
}

TEST_F(WaterCaustics, GridLaysFarLightsOnFreeCellsNearTheCamera) {
    CausticScene s(25, 50);
    s.frames(80);  // every light's first update is in (the last stagger is a second)
    EXPECT_NEAR(s.caustics->step, 14.142f, 1e-3f) << "sqrt(50) * 50 / 25";
    // Far lights hop along free cells until one near the camera (within half the range) holds
    // them; once those are full the rest stay where they were, too far away to be lit. Every
    // light moved sits on a cell of the grid, no two on one cell.
    int near = 0, parked = 0;
    std::vector<std::pair<float, float>> cells;
    for (fx_causticObject* l : s.lights()) {
        const Vec3 p = l->transform().position();
        if (p.x == 200 && p.z == 200) {
            ++parked;
            EXPECT_FALSE(l->light()->enabled()) << "far beyond the fade";
            continue;
        }
        const float step = s.caustics->step;
        EXPECT_NEAR(std::remainder(p.x, step), 0.f, 1e-3f);
        EXPECT_NEAR(std::remainder(p.z, step), 0.f, 1e-3f);
        for (auto& c : cells) EXPECT_FALSE(c.first == p.x && c.second == p.z) << "two lights on one cell";
        cells.emplace_back(p.x, p.z);
        near += std::hypot(p.x, p.z) <= 25.f;
    }
    EXPECT_GE(near, 8) << "the cells within half the range are taken";
    EXPECT_GT(parked, 0) << "25 lights do not fit the near cells of a 50 m range";
    EXPECT_TRUE(s.caustics->hasStarted);

    // Lights made under a module whose position does not round-trip exactly through the parent
    // (what a light reads back is not the very float it was given) still take a cell each.
    CausticScene offset(12, 20, 0, false, {0.3f, 0, -60.7f});
    offset.frames(80);
    std::vector<Vec3> placed;
    for (fx_causticObject* l : offset.lights()) {
        const Vec3 p = l->transform().position();
        if (std::hypot(p.x, p.z) > 40) continue;  // left where they were made, too far to be lit
        for (const Vec3& q : placed) EXPECT_GT(std::hypot(p.x - q.x, p.z - q.z), 1.f) << "two lights piled on one cell";
        placed.push_back(p);
    }
    EXPECT_GE(placed.size(), 5u);

    // A small move does not lay out again; a move of 3 or more does, and a light that ends up
    // exactly half the range away stays where it is.
    const int moves = s.caustics->layoutMoves();
    s.cameraObject->transform().setPosition({2, 3, 0});
    s.frames(5);
    EXPECT_EQ(s.caustics->layoutMoves(), moves);
    fx_causticObject* edge = s.lights()[0];
    s.cameraObject->transform().setPosition({0, 3, 60});
    edge->transform().setPosition({0, -1, 35});  // 25 from the next check position
    s.frames(5);
    EXPECT_GT(s.caustics->layoutMoves(), moves);
    EXPECT_TRUE(pf::approx(Vec3(edge->transform().position().x, 0, edge->transform().position().z), {0, 0, 35}));
}

TEST_F(WaterCaustics, SmallStepsZeroPoolsAndNegativeRangesLayOutSafely) {
    // Range 8 with 25 lights: a step of 0.9, which used to leave the cursors stuck for ever.
    CausticScene small(25, 8);
    small.frames(30);
    EXPECT_NEAR(small.caustics->step, std::sqrt(8.f) * 8.f / 25.f, 1e-4f);
    for (fx_causticObject* l : small.lights()) {
        const Vec3 p = l->transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        EXPECT_LE(std::abs(p.x), 9.f);
    }
    // Negative and zero ranges: no layout, nothing undefined reaches the lights.
    for (float range : {-5.f, 0.f}) {
        SCOPED_TRACE(range);
        CausticScene s(4, range);
        s.frames(30);
        EXPECT_TRUE(std::isfinite(s.caustics->step));
        for (fx_causticObject* l : s.lights()) {
            EXPECT_TRUE(std::isfinite(l->transform().position().x));
            EXPECT_TRUE(std::isfinite(l->light()->intensity));
        }
    }
    // No lights at all (no template): the grid has nothing to do.
    CausticScene none(4);
    none.caustics->causticObject = {};
    none.frames(30);
    EXPECT_TRUE(none.caustics->causticObjects.empty());
    EXPECT_TRUE(std::isfinite(none.caustics->step));
}

TEST_F(WaterCaustics, LightsSitAtTheSurfacePointDownAndFollowTheSun) {
    CausticScene s(4, 20);
    s.frames(80);  // past the first height samples
    fx_causticObject* l = nullptr;
    for (fx_causticObject* c : s.lights())
        if (pf::distance(c->transform().position(), s.cameraObject->transform().position()) < 8) l = c;
    ASSERT_TRUE(l) << "a light near the camera";
    pf::Light* light = l->light();
    EXPECT_FLOAT_EQ(l->surfaceHeight, 0.4f) << "base level + 0.4";
    EXPECT_NEAR(l->transform().position().y, 0, 1e-5f) << "0.4 below that";
    EXPECT_TRUE(pf::approx(l->transform().forward(), {0, -1, 0}));
    EXPECT_FLOAT_EQ(light->spotAngle, 155);
    EXPECT_EQ(light->cullingMask, 1u << 12);
    EXPECT_FLOAT_EQ(l->lightRange, 8);
    EXPECT_FLOAT_EQ(l->lightFalloff, 4);
    EXPECT_TRUE(light->enabled());
    EXPECT_NEAR(light->intensity, 2 * 0.8f * 2, 1e-4f) << "within range: twice the sun, doubled";
    const float k = light->color.r / 1.f;
    EXPECT_GE(k, 0.7f - 1e-4f);
    EXPECT_LE(k, 1.f + 1e-4f);
    EXPECT_NEAR(light->color.g / light->color.r, 0.9f, 1e-4f) << "the sun's colour";
    EXPECT_TRUE(std::find(s.caustics->causticFrames.begin(), s.caustics->causticFrames.end(), light->cookie) !=
                s.caustics->causticFrames.end());

    // Fading with the camera's distance: half way through the falloff, half strength; beyond, off.
    s.cameraObject->transform().setPosition(l->transform().position() + Vec3(0, 10, 0));
    s.frames(3);
    EXPECT_NEAR(light->intensity, 2 * 0.8f * 2 * 0.5f, 1e-3f);
    s.cameraObject->transform().setPosition(l->transform().position() + Vec3(0, 12.5f, 0));
    s.frames(3);
    EXPECT_FALSE(light->enabled());
    EXPECT_FLOAT_EQ(light->intensity, 0);

    // A disabled sun gives no light; no sun, a plain white one; caustics off switch it off.
    s.cameraObject->transform().setPosition(l->transform().position() + Vec3(0, 3, 0));
    s.sun->setEnabled(false);
    s.frames(3);
    EXPECT_FLOAT_EQ(light->intensity, 0);
    s.sun->setEnabled(true);
    l->inheritLighting = false;
    s.frames(3);
    EXPECT_NEAR(light->intensity, 4, 1e-4f);
    EXPECT_NEAR(light->color.g / light->color.r, 1.f, 1e-4f);
    s.caustics->enableCaustics = false;
    s.frames(3);
    EXPECT_FALSE(light->enabled());
}

TEST_F(WaterCaustics, HandPlacedLightsKeepTheirPoseAndNeverDivideByZero) {
    CausticScene s(1, 20);
    s.frames(30);  // laid out once
    fx_causticObject* l = s.lights()[0];
    l->setManual = true;
    l->lightRange = 2;
    l->lightFalloff = 0;  // a hard edge
    l->shiftTime = 0;     // no flicker period
    l->transform().setPosition({1, -2, 1});
    l->transform().setEulerAngles({60, 10, 0});
    s.cameraObject->transform().setPosition({1, -0.5f, 1});
    s.frames(70);
    EXPECT_TRUE(pf::approx(l->transform().position(), {1, -2, 1})) << "not moved to the surface";
    EXPECT_FLOAT_EQ(l->surfaceHeight, -2) << "its own height";
    EXPECT_TRUE(std::isfinite(l->light()->intensity));
    EXPECT_NEAR(l->light()->intensity, 2 * 0.8f * 2, 1e-4f) << "inside its range";
    EXPECT_TRUE(std::isfinite(l->light()->color.r));
    s.cameraObject->transform().setPosition({1, 0.5f, 1});  // 2.5 away: past the hard edge
    s.frames(3);
    EXPECT_FALSE(l->light()->enabled());
}

TEST_F(WaterCaustics, FramesAdvanceAndAStoppedAnimationStaysStopped) {
    CausticScene s(2, 20);
    s.frames(20);
    const auto& f = s.caustics->causticFrames;
    const pf::TexturePtr before = s.caustics->useTex;
    ASSERT_TRUE(before);
    s.frames(1);
    EXPECT_NE(s.caustics->useTex, before) << "a new frame at 50 frames a second of updates";

    s.caustics->animationSpeed = 0;
    const pf::TexturePtr held = s.caustics->useTex;
    s.frames(30);
    EXPECT_EQ(s.caustics->useTex, held) << "stopped for good, not for one update";
    EXPECT_FLOAT_EQ(s.caustics->animationSpeed, 0);
    EXPECT_EQ(s.lights()[0]->light()->cookie, held) << "lights keep updating with the held frame";

    s.caustics->animationSpeed = 7;
    s.frames(2);
    EXPECT_FLOAT_EQ(s.caustics->animationSpeed, 3) << "kept within 0.001..3";

    // A shrunk list or an index set out of range starts again at the first frame; no frames, no change.
    s.caustics->frameIndex = 9;
    s.frames(2);
    EXPECT_LT(s.caustics->frameIndex, int(f.size()));
    s.caustics->causticFrames.clear();
    const pf::TexturePtr last = s.caustics->useTex;
    s.frames(5);
    EXPECT_EQ(s.caustics->useTex, last);
}

TEST_F(WaterCaustics, AFrameRateOfNoneUpdatesOnceASecondWithOneWarning) {
    CausticScene s(2, 20);
    s.caustics->causticFPS = 0;
    s.frames(200);
    EXPECT_EQ(pf::log::count("causticFPS on '_caustic_effects' is 0"), 1u);
    EXPECT_TRUE(s.caustics->hasStarted);
}

// ---- the projector --------------------------------------------------------------------------

TEST_F(WaterCaustics, ProjectorGetsItsMaterialAndFlipsFrames) {
    wtest::WaterScene s(2);
    auto* o = s.w.object("Caustic projector");
    auto* cp = o->addComponent<water::causticsProjector>();
    cp->images = textureFrames(3);
    cp->Delay = 0.1f;
    cp->CausticIntensity = 1.5f;
    cp->HeightCut = 0.2f;
    cp->UnderWaterCut = 3;
    s.frames(20);
    EXPECT_EQ(pf::log::count("no Projector on the object"), 1u) << "said once, not every frame";
    EXPECT_FALSE(pf::log::contains("Projector Found !")) << "nothing was found";

    auto* pj = o->addComponent<pf::Projector>();
    s.frames(1);
    EXPECT_EQ(pf::log::count("Projector Found !"), 1u);
    s.frames(1);
    ASSERT_TRUE(pj->material);
    const pf::Material& m = *pj->material;
    EXPECT_EQ(m.name, water::causticsProjector::kMaterialName);
    ASSERT_TRUE(m.shader());
    EXPECT_EQ(m.shader()->name(), water::kCausticsShaderName);
    EXPECT_FLOAT_EQ(m.getFloat("_CausticsScale"), 0.33f);
    EXPECT_FLOAT_EQ(m.getFloat("_CausticIntensity"), 1.5f);
    EXPECT_FLOAT_EQ(m.getFloat("_CausticsIntensity"), 1.5f);
    EXPECT_FLOAT_EQ(m.getFloat("_HeightCut"), 0.2f);
    EXPECT_FLOAT_EQ(m.getFloat("_UnderwaterCut"), 3);
    EXPECT_EQ(m.getTexture("_Caustic"), cp->images[0]);

    // One frame per Delay, wrapping after the last.
    std::vector<pf::TexturePtr> seen;
    for (int i = 0; i < 40; ++i) {
        s.frames(1);
        if (seen.empty() || seen.back() != pj->material->getTexture("_Caustic")) seen.push_back(pj->material->getTexture("_Caustic"));
    }
    EXPECT_GE(seen.size(), 6u) << "a new frame about every 0.1 s";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cp->images[(std::find(cp->images.begin(), cp->images.end(), seen[i - 1]) - cp->images.begin() + 1) % 3]);

    // Out-of-range index and an emptied list: no read past the list.
    cp->curImage = 11;
    s.frames(10);
    EXPECT_LT(cp->curImage, 3);
    cp->images.clear();
    s.frames(10);

    // A refresh drops the material for a new one, and says so once.
    cp->UpdateProjector = true;
    s.frames(2);
    EXPECT_EQ(pf::log::count("Projector updated !"), 1u);
    EXPECT_FALSE(cp->UpdateProjector);
    ASSERT_TRUE(pj->material);
    EXPECT_FALSE(pj->material->getTexture("_Caustic")) << "a new material, with no frames to show";
}

}  // namespace
