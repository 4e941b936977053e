// The water module: height queries, the camera's under-water switch, the ambient sound, the
// splash sound pool and the water layer.
#include <gtest/gtest.h>

#include "WaterScene.h"
#include "platform/AudioSource.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Scenes.h"
#include "water/fx_soundModule.h"

namespace {

using namespace water;
using wtest::WaterScene;

// Calls red once per texel, x running inside y, so a test can state a wave pattern as a formula.
// Green and blue stay 0 because the height calculation reads red alone.
std::shared_ptr<pf::Texture2D> redTexture(int w, int h, const std::function<float(int, int)>& red) {
    auto t = std::make_shared<pf::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->setPixel(x, y, pf::Color(red(x, y), 0, 0, 1));
    t->apply();
    return t;
}

// The height the shader would draw at texture coordinate c, from nothing but what the surface
// put into its material: the wave texture, its scales, the layer offsets and the heights.
float heightFromMaterial(const pf::Material& M, pf::Vec2 c, bool linear = false) {
    // The material must already hold a Texture2D under _Surface1. The cast gives null for anything
    // else and the next line dereferences it, so tests run frames before they call this.
    auto T = std::dynamic_pointer_cast<pf::Texture2D>(M.getTexture("_Surface1"));
    const int W = T->width(), H = T->height();
    // Repeats the texture by taking the remainder, then truncates to a texel index. With n = 8, a
    // coordinate of 1.3 gives 10.4, then 2.4, then texel 2. fmod keeps the sign of its input, so
    // -0.7 gives -5, and getPixel receives that negative index.
    auto px = [](float v, int n) { return int(std::fmod(double(v) * n, double(n))); };
    // The colour space changes the sample itself: in gamma space red is scaled by 0.4545, in
    // linear space it goes through toLinear. The query must make the same choice or every height
    // is off.
    auto red = [&](float u, float v) {
        const float r = T->getPixel(px(u, W), px(v, H)).r;
        return linear ? pf::toLinear(pf::Color(r, r, r, 1)).r : r * 0.4545f;
    };
    // One wave layer is two reads of the same texture. The first moves with its offset, the second
    // moves against its own and starts half a texture away. Their sum is clamped to 0..1 before it
    // scales the height, so a layer never rises above its height value.
    auto layer = [&](pf::Vec2 k, float f, const char* a, const char* b, float height) {
        const std::string ax = std::string(a) + "x", ay = std::string(a) + "y";
        const std::string bx = std::string(b) + "x", by = std::string(b) + "y";
        const float s1 = red(c.x * k.x * f + M.getFloat(ax), c.y * k.y * f + M.getFloat(ay));
        const float s2 = red(c.x * k.x * f - M.getFloat(bx) - 0.5f, c.y * k.y * f - M.getFloat(by) - 0.5f);
        return pf::lerp(0.f, height, pf::clamp01(s1 + s2));
    };
    // Both layers sample _Surface1. The deep layer uses that texture's own scale times 0.15, while
    // the detail layer borrows only the scale of _WaveLargeTex and never reads its pixels.
    const float deep = layer(M.getTextureScale("_Surface1"), 0.15f, "_undara_uv3", "_undara_uv4",
                             M.getFloat("_undara_DeepWaveHeight"));
    const float detail = layer(M.getTextureScale("_WaveLargeTex"), 1.f, "_undara_uv", "_undara_uv2",
                               M.getFloat("_undara_DetailHeight"));
    // Projection multiplies the finished sum, after each layer's clamp, so it can lift the result
    // above the two layer heights together.
    return (deep + detail) * M.getFloat("_undara_HeightProjection");
}

class WaterHeight : public ::testing::Test {
protected:
    wtest::DataFolder data{"height"};
};

// With no waves the surface level equals the base level, and depth is that level minus the point's
// y: 1.5 - 0 = 1.5. Depth is positive below the surface, and 1.5 is too deep to count as being at
// the surface.
TEST_F(WaterHeight, FlatPlaneReportsTheBaseLevelAndWaterFound) {
    WaterScene s(2);
    s.water->transform().setPosition({0, 1.5f, 0});
    s.surface->flow_dir_degrees = 30;
    s.frames(3);
    const auto& v = s.module->UndaraGetHeightAll({1, 0, 2});
    EXPECT_FLOAT_EQ(v[SlotHeight], 0);
    EXPECT_FLOAT_EQ(v[SlotSurfaceLevel], 1.5f);
    EXPECT_FLOAT_EQ(v[SlotBaseLevel], 1.5f);
    EXPECT_FLOAT_EQ(v[SlotObjectDepth], 1.5f);
    EXPECT_FLOAT_EQ(v[SlotIsOverWater], 1);
    EXPECT_FLOAT_EQ(v[SlotIsAtSurface], 0);
    EXPECT_FLOAT_EQ(v[SlotDirection], 30);
    EXPECT_FLOAT_EQ(v[SlotSpeed], 0.1f) << "the surface's foam speed";
    EXPECT_FLOAT_EQ(v[SlotWaveHeight], 0) << "no amplitude: a defined ratio, not NaN";
    EXPECT_FLOAT_EQ(v[SlotTransitionDepth], 1.5f);
    EXPECT_EQ(s.module->targetSurface(), s.surface);
    // Each query overwrites the values an earlier reference shows. Code that needs two results at
    // once has to copy the first before asking again.
    EXPECT_EQ(&s.module->UndaraGetHeightAll({0, 0, 0}), &v) << "one array for every call";
}

TEST_F(WaterHeight, WavesAreReadFromTheTexturesTheSurfaceFeeds) {
    WaterScene s(1);
    s.surface->presetIndex = -1;
    // Neighbouring texels differ by 29 steps along x and 53 along y, modulo 256, so reading the
    // wrong texel, or swapping x and y, changes the height.
    s.lib->texHeight1 = redTexture(8, 8, [](int x, int y) { return float((x * 29 + y * 53) % 256) / 255.f; });
    s.surface->waveHeight = 4;
    s.surface->detailHeight = 1;
    s.surface->waveScale = 0.8f;
    s.surface->detailScale = 0.3f;
    s.surface->flowSpeed = 0.5f;
    s.surface->flow_dir_degrees = 40;
    s.frames(12);
    auto M = s.M();
    ASSERT_TRUE(M->getTexture("_Surface1"));
    // The point (1, 0, -2) of the 10 m plane sits at texture coordinate (0.6, 0.3).
    const pf::Vec3 p(1, -0.5f, -2);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The expected height is taken from the material right before the query, with no frame
        // between them, so both work from the same scroll offsets.
        const float expected = heightFromMaterial(*M, {0.6f, 0.3f});
        const auto& v = s.module->UndaraGetHeightAll(p);
        EXPECT_NEAR(v[SlotHeight], expected, 1e-5f);
        EXPECT_FLOAT_EQ(v[SlotBaseLevel], 0);
        EXPECT_FLOAT_EQ(v[SlotSurfaceLevel], v[SlotHeight]);
        // The point lies at y = -0.5 and the base level is 0, so its depth is the wave height plus
        // 0.5.
        EXPECT_NEAR(v[SlotObjectDepth], v[SlotHeight] + 0.5f, 1e-6f);
        // The ratio divides by the two amplitudes together, waveHeight 4 plus detailHeight 1.
        EXPECT_NEAR(v[SlotWaveHeight], v[SlotHeight] / 5.f, 1e-6f);
        seen.push_back(v[SlotHeight]);
        s.frames(7);  // the offsets scroll on
    }
    // Sorting puts the lowest and highest of the four samples at the ends, so their difference is
    // the range the water covered.
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(seen.back() - seen.front(), 0.01f) << "the water moves under a fixed point";

    // The same in linear colour space.
    s.w->rendering().linearColorSpace = true;
    // No frame runs after the switch, so the offsets are those of the last step and only the
    // colour conversion differs. The query therefore reads the colour space when it is called.
    EXPECT_NEAR(s.module->UndaraGetHeightAll(p)[SlotHeight], heightFromMaterial(*M, {0.6f, 0.3f}, true), 1e-5f);
}

// When all texels are equal the scroll offsets no longer matter, so the height can be worked out
// by hand instead of being read back from the material.
TEST_F(WaterHeight, UniformWaveTextureGivesAKnownHeight) {
    WaterScene s(1);
    s.surface->presetIndex = -1;
    s.lib->texHeight1 = redTexture(4, 4, [](int, int) { return 0.5f; });
    s.surface->waveHeight = 5;  // deep height Lerp(0.0001, 15, 0.5) = 7.5
    s.surface->detailHeight = 0;
    s.surface->projectHeight = 2;
    s.frames(12);
    // The texture stores 0.5 as 128 of 255. One sample is then about 0.228, the pair 0.456, which
    // is below the clamp at 1, and the deep layer 7.5 * 0.456 = 3.42.
    const float r = 128 / 255.f * 0.4545f;
    const float deep = 7.5f * (2 * r);
    EXPECT_NEAR(s.module->UndaraGetHeightAll({0, 0, 0})[SlotHeight], (deep + 0) * 2, 1e-4f);
    // The ratio is taken after projection: 3.42 * 2 / 5 is about 1.37. Callers can't assume that
    // it stays within 0..1.
    EXPECT_NEAR(s.module->UndaraGetHeight({0, 0, 0}, "wave height"), deep * 2 / 5, 1e-4f);
}

TEST_F(WaterHeight, NoWaterBelowKeepsTheFlowSlots) {
    WaterScene s(2);
    s.surface->flow_dir_degrees = 45;
    s.frames(3);
    // This query over water fills the direction and speed slots. Without it the miss below would
    // have no earlier values to keep.
    s.module->UndaraGetHeightAll({0, 0, 0});
    const auto& v = s.module->UndaraGetHeightAll({100, 3, 100});
    EXPECT_FLOAT_EQ(v[SlotHeight], -1);
    EXPECT_FLOAT_EQ(v[SlotBaseLevel], -1);
    // Even on a miss the level is base plus height, -1 + -1 = -2, and the depth is that level
    // minus the point's y, -2 - 3 = -5. SlotIsOverWater is what tells a miss from real water.
    EXPECT_FLOAT_EQ(v[SlotSurfaceLevel], -2);
    EXPECT_FLOAT_EQ(v[SlotObjectDepth], -5);
    EXPECT_FLOAT_EQ(v[SlotIsOverWater], 0);
    EXPECT_FLOAT_EQ(v[SlotDirection], 45) << "kept from the last query that found water";
    EXPECT_FLOAT_EQ(v[SlotSpeed], 0.1f);
    EXPECT_EQ(s.module->targetSurface(), nullptr);
    // The single-value form doesn't hand out kept values: over dry ground direction and speed come
    // back as 0, although the array still holds 45 and 0.1.
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeight({100, 3, 100}, "direction"), 0);
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeight({100, 3, 100}, "speed"), 0);
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeight({100, 3, 100}, "wave height"), 0);
}

TEST_F(WaterHeight, SingleValueQueryByModeName) {
    WaterScene s(2);
    s.water->transform().setPosition({0, 2, 0});
    s.water->transform().setEulerAngles({0, 90, 0});
    s.surface->flow_dir_degrees = 10;
    s.frames(3);
    const pf::Vec3 p(0.5f, 1, 0.5f);
    struct Mode {
        const char* name;
        float value;
    };
    // Names must match exactly. The point is 1 below the surface, so "object depth" gives 1 while
    // the unknown name "depth" gives 0, as does an empty name. Speed also differs from the array
    // form: it is blended between 0 and 0.3 by the surface's 0.1, which makes 0.03.
    for (const Mode& m : {Mode{"height", 0}, Mode{"surfaceLevel", 2}, Mode{"baseLevel", 2}, Mode{"object depth", 1},
                          Mode{"isOverWater", 1}, Mode{"isAtSurface", 0}, Mode{"direction", 10},
                          Mode{"speed", pf::lerp(0.f, 0.3f, 0.1f)}, Mode{"wave height", 0},
                          Mode{"transitionDepth", 1}, Mode{"Height", 0}, Mode{"", 0}, Mode{"depth", 0}})
        EXPECT_FLOAT_EQ(s.module->UndaraGetHeight(p, m.name), m.value) << m.name;
    // The surface is turned by 90 and flows at 10. The array reports 100, a heading in the world,
    // while the "direction" mode above reports the bare 10.
    EXPECT_NEAR(s.module->UndaraGetHeightAll(p)[SlotDirection], 100, 1e-3f) << "the ten-slot form adds the rotation";
}

// A point counts as at the surface when its depth lies strictly between -0.25 and 0.25. The bounds
// themselves give 0, and 0.2499 on either side gives 1, in both forms of the query.
TEST_F(WaterHeight, AtSurfaceBoundsAreStrict) {
    WaterScene s(2);
    s.frames(3);
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeightAll({0, -0.25f, 0})[SlotIsAtSurface], 0);
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeightAll({0, 0.25f, 0})[SlotIsAtSurface], 0);
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeightAll({0, -0.2499f, 0})[SlotIsAtSurface], 1);
    EXPECT_FLOAT_EQ(s.module->UndaraGetHeight({0, 0.2499f, 0}, "isAtSurface"), 1);
}

TEST_F(WaterHeight, DirectionWrapsAt365) {
    WaterScene s(2);
    s.water->transform().setEulerAngles({0, 350, 0});
    s.surface->flow_dir_degrees = 20;
    s.frames(3);
    // Rotation plus flow is 350 + 20 = 370, which wraps to 370 - 365 = 5. Wrapping at 360 would
    // give 10 and fail here.
    EXPECT_NEAR(s.module->UndaraGetHeightAll({0, 1, 0})[SlotDirection], 5, 1e-3f);
    // A negative sum wraps the other way: -400 + 350 = -50 becomes 315. No frame runs after the
    // change, so the query reads the flow direction straight from the surface.
    s.surface->flow_dir_degrees = -400;
    EXPECT_NEAR(s.module->UndaraGetHeightAll({0, 1, 0})[SlotDirection], -50 + 365, 1e-3f);
}

TEST_F(WaterHeight, MobileTiersAndFlatPlanesHaveNoWaves) {
    for (int tier : {4, 5}) {
        WaterScene s(1);
        s.module->kilnVersionIndex = tier;
        // A white texture with waveHeight 5 would give clearly raised water if it were sampled. A
        // height of 0 therefore shows that these tiers skip the waves, while the water itself is
        // still found.
        s.lib->texHeight1 = redTexture(4, 4, [](int, int) { return 1.f; });
        s.surface->waveHeight = 5;
        s.frames(12);
        const auto& v = s.module->UndaraGetHeightAll({0, 0, 0});
        EXPECT_FLOAT_EQ(v[SlotHeight], 0) << tier;
        EXPECT_FLOAT_EQ(v[SlotIsOverWater], 1) << tier;
    }
}

TEST_F(WaterHeight, SurfaceWithoutWaveTextureIsFlat) {
    // Only the amplitude is set, and the library gets no wave texture. The height has to fall back
    // to 0, not to the -1 that marks a miss.
    WaterScene s(1);
    s.surface->waveHeight = 5;
    s.frames(12);
    const auto& v = s.module->UndaraGetHeightAll({0, 0, 0});
    EXPECT_FLOAT_EQ(v[SlotHeight], 0);
    EXPECT_FLOAT_EQ(v[SlotSurfaceLevel], 0) << "found water is never reported a metre too low";
}

TEST_F(WaterHeight, OnlySolidWaterLayerCollidersAnswer) {
    WaterScene s(2);
    s.frames(1);
    // A roof on the default layer and a trigger volume on the water layer, both above.
    auto* roof = s.w.object("roof");
    // The roof spans 2.9 to 3.1 and the trigger volume -1 to 3. A query from y = 10 meets both
    // before the plane at 0, so a base level near 3 would mean that the layer or the trigger
    // filter had failed.
    roof->transform().setPosition({0, 3, 0});
    roof->addComponent<pf::BoxCollider>()->size = {20, 0.2f, 20};
    auto* volume = s.w.object("WaterTrigger");
    volume->setLayer(kWaterLayer);
    volume->transform().setPosition({0, 1, 0});
    auto* box = volume->addComponent<pf::BoxCollider>();
    box->size = {20, 4, 20};
    box->isTrigger = true;
    s.frames(1);
    const auto& v = s.module->UndaraGetHeightAll({0, 10, 0});
    EXPECT_FLOAT_EQ(v[SlotBaseLevel], 0);
    EXPECT_FLOAT_EQ(v[SlotIsOverWater], 1);
}

TEST_F(WaterHeight, AngleConverterSweepsTheHorizontalPlane) {
    struct Case {
        float deg;
        pf::Vec2 dir;
    };
    // The expected directions run from +y through +x to -y and then fold back: 270 gives the same
    // (1, 0) as 90. Code that needs a full circle can't tell those two angles apart by the result.
    for (const Case& c : {Case{0, {0, 1}}, Case{90, {1, 0}}, Case{180, {0, -1}}, Case{270, {1, 0}}, Case{360, {0, 1}},
                          Case{45, {0.7071068f, 0.7071068f}}}) {
        const pf::Vec2 v = UndaraModule::UndaraConvertAngleToDegrees(c.deg);
        EXPECT_NEAR(v.x, c.dir.x, 1e-5f) << c.deg;
        EXPECT_NEAR(v.y, c.dir.y, 1e-5f) << c.deg;
        // Both converters return the same vector, compared exactly, so a change to one has to be
        // made in the other.
        EXPECT_EQ(UndaraModule::UndaraConvertAngleToVector(c.deg), v);
    }
}

// ---- the camera below the water ------------------------------------------------------------------

struct SwitchScene : WaterScene {
    pf::GameObject* plane = nullptr;
    pf::GameObject* droplets = nullptr;
    pf::GameObject* fade = nullptr;
    pf::GameObject* debris = nullptr;
    fx_soundModule* sounds = nullptr;
    pf::AudioClipPtr above, under;

    // Nothing here is handed to the module, so the object names are the only link to it and have
    // to match the ones it looks up. The scene starts with the camera above the water.
    SwitchScene() : WaterScene(2) {
        plane = w.object("effect_refract_plane");
        // The material starts without a shader, so a shader found on it later was put there by the
        // module.
        plane->addComponent<pf::MeshRenderer>()->setSharedMaterial(pf::Material::create(nullptr, "plane"));
        droplets = particles("effect_dropletsParticle");
        fade = particles("effect_water_fade");
        debris = particles("effect_underwater_debris");
        auto* se = w.object("_sound_effects");
        sounds = se->addComponent<fx_soundModule>();
        above = w->audio().registerClip("water above", 4);
        under = w->audio().registerClip("water under", 4);
        sounds->abovewaterSound = above;
        sounds->underwaterSound = under;
        cameraObject->transform().setEulerAngles({0, 0, 0});
        camera->farClipPlane = 100;
        putCamera(2);
    }
    pf::GameObject* particles(const char* name) {
        auto* o = w.object(name);
        auto* ps = o->addComponent<pf::ParticleSystem>();
        // The system neither plays nor emits by itself, so each particle a test counts comes from
        // a burst the module asked for.
        ps->playOnAwake = false;
        ps->enableEmission = false;
        o->addComponent<pf::ParticleSystemRenderer>()->setSharedMaterial(pf::Material::create(nullptr, name));
        return o;
    }
    // The surface lies at y = 0, so the camera's depth is -y, and z = -3 keeps it over the plane.
    // Moving it changes nothing until the module's next sample, so tests run some frames
    // afterwards.
    void putCamera(float y) { cameraObject->transform().setPosition({0, y, -3}); }
    pf::AudioSource* ambient() const { return module->underwaterSound(); }
};

class WaterCameraSwitch : public ::testing::Test {
protected:
    wtest::DataFolder data{"switch"};
};

// The steps build on each other: the dive sets the pending transition, and coming up uses it to
// start the droplets. Running the last part without the dive would give no droplets.
TEST_F(WaterCameraSwitch, UnderWaterViewAndSoundFollowTheCamera) {
    SwitchScene s;
    s.frames(30);  // past the module's first sample at 0.5 s
    ASSERT_TRUE(s.ambient());
    EXPECT_EQ(s.ambient()->gameObject().name, "Underwater Sound");
    EXPECT_EQ(s.ambient()->transform().parent(), &s.w->find("_sound_effects")->transform());
    // Depth is surface minus camera height, 0 - 2 = -2. Being over water is a separate value and
    // stays 1 while the camera hangs above it.
    EXPECT_FLOAT_EQ(s.module->currentObjectDepth, -2);
    EXPECT_FLOAT_EQ(s.module->currentObjectIsOver, 1);
    EXPECT_FALSE(s.plane->getComponent<pf::MeshRenderer>()->enabled());
    EXPECT_EQ(s.ambient()->clip, s.above);
    EXPECT_TRUE(s.ambient()->isPlaying());
    EXPECT_TRUE(s.ambient()->loop);
    EXPECT_FLOAT_EQ(s.ambient()->volume, 0.35f);
    EXPECT_EQ(s.M()->shader()->name(), "Undara2/water_basic");

    // Down: the refraction plane sits in front of the lens, the sound turns to the under-water
    // clip, and the surface switches to its under-water shader.
    s.putCamera(-1.5f);
    s.frames(11);
    EXPECT_FLOAT_EQ(s.module->currentObjectDepth, 1.5f);
    EXPECT_TRUE(UndaraModule::isUnderwater(s.w.world()));
    EXPECT_TRUE(UndaraModule::doWaterTransition(s.w.world()));
    auto* pr = s.plane->getComponent<pf::MeshRenderer>();
    EXPECT_TRUE(pr->enabled());
    EXPECT_EQ(s.plane->transform().parent(), &s.cameraObject->transform());
    // Position, scale and angles are local because the plane now hangs under the camera. It
    // follows the lens without being placed again each frame.
    EXPECT_TRUE(pf::approx(s.plane->transform().localPosition(), {0, 0, 0.3f + 0.1f + 0.05f}));
    EXPECT_TRUE(pf::approx(s.plane->transform().localScale(), {0.4f, 1, 0.3f}));
    EXPECT_TRUE(pf::approx(s.plane->transform().localEulerAngles(), {270, 0, 0}));
    auto pm = pr->sharedMaterial();
    ASSERT_TRUE(pm->shader());
    EXPECT_EQ(pm->shader()->name(), "Undara2/effect_refractPlane_basic");
    EXPECT_EQ(pm->getColor("_DepthColorB"), s.surface->underwaterColor);
    EXPECT_FLOAT_EQ(pm->getFloat("_RefrSpeed"), 10.f);
    EXPECT_FLOAT_EQ(pm->getFloat("_Strength"), 1.f);
    EXPECT_FLOAT_EQ(pm->getFloat("_DepthAmt"), 0.001f);
    EXPECT_FLOAT_EQ(pm->getFloat("_BlurSpread"), 0.01f) << "the surface's under-water blur";
    EXPECT_FLOAT_EQ(pm->getFloat("undaraHeight"), 0.f) << "the surface writes its height here";
    EXPECT_TRUE(s.debris->getComponent<pf::ParticleSystemRenderer>()->enabled());
    EXPECT_TRUE(s.debris->getComponent<pf::ParticleSystem>()->isPlaying());
    EXPECT_EQ(s.ambient()->clip, s.under);
    EXPECT_TRUE(s.ambient()->isPlaying());
    EXPECT_FLOAT_EQ(s.ambient()->volume, 1.f);
    EXPECT_GT(s.surface->currentWaterLevel, 0);
    EXPECT_EQ(s.M()->shader()->name(), "Undara2/water_under_basic");

    // Up again: the plane goes back under the module, droplets run down the lens.
    s.putCamera(2);
    s.frames(11);
    EXPECT_FALSE(UndaraModule::isUnderwater(s.w.world()));
    EXPECT_FALSE(UndaraModule::doWaterTransition(s.w.world())) << "consumed by the surfacing";
    EXPECT_FALSE(pr->enabled());
    EXPECT_EQ(s.plane->transform().parent(), &s.moduleObject->transform());
    EXPECT_FALSE(s.debris->getComponent<pf::ParticleSystemRenderer>()->enabled());
    EXPECT_EQ(s.droplets->transform().parent(), &s.cameraObject->transform());
    // The number of drops varies, so only its bounds are checked. The upper bound also catches a
    // repeated effect: two live bursts of at least 60 would make 120. The fade is always a single
    // particle.
    const int drops = s.droplets->getComponent<pf::ParticleSystem>()->particleCount();
    EXPECT_GE(drops, 60);
    EXPECT_LE(drops, 119);
    EXPECT_EQ(s.fade->getComponent<pf::ParticleSystem>()->particleCount(), 1);
    EXPECT_EQ(s.ambient()->clip, s.above);
    EXPECT_FLOAT_EQ(s.ambient()->volume, 0.35f);
    EXPECT_EQ(s.M()->shader()->name(), "Undara2/water_basic");

    // Quiet: the ambient sound stops.
    s.module->playSounds = false;
    // One frame is enough here, so playSounds is obeyed at once and doesn't wait for the next
    // depth sample.
    s.frames(1);
    EXPECT_FALSE(s.ambient()->isPlaying());
}

// Two water scenes in one process, one camera diving and one staying up, stepped in turns:
// each world keeps its own under-water switch and pending surfacing effect.
TEST_F(WaterCameraSwitch, WorldsSideBySideKeepTheirOwnSwitch) {
    SwitchScene diver, dry;
    // The worlds take turns frame by frame, so a switch shared between them would be overwritten
    // by the other world before it was used.
    for (int i = 0; i < 30; ++i) diver.frames(1), dry.frames(1);
    diver.putCamera(-1.5f);
    for (int i = 0; i < 11; ++i) diver.frames(1), dry.frames(1);
    EXPECT_TRUE(UndaraModule::isUnderwater(diver.w.world()));
    EXPECT_TRUE(UndaraModule::doWaterTransition(diver.w.world()));
    EXPECT_FALSE(UndaraModule::isUnderwater(dry.w.world()));
    EXPECT_FALSE(UndaraModule::doWaterTransition(dry.w.world()));
    EXPECT_FALSE(dry.plane->getComponent<pf::MeshRenderer>()->enabled());
    EXPECT_EQ(dry.M()->shader()->name(), "Undara2/water_basic");

    // The dry one never dived, so no droplets run down its lens when the diver surfaces.
    diver.putCamera(2);
    for (int i = 0; i < 11; ++i) diver.frames(1), dry.frames(1);
    EXPECT_FALSE(UndaraModule::doWaterTransition(diver.w.world()));
    EXPECT_GE(diver.droplets->getComponent<pf::ParticleSystem>()->particleCount(), 60);
    EXPECT_EQ(dry.droplets->getComponent<pf::ParticleSystem>()->particleCount(), 0);
}

TEST_F(WaterCameraSwitch, FadeStepsOncePerSampleAndEnds) {
    SwitchScene s;
    s.frames(30);
    // Set by hand, so the fade starts from a known value whatever the first samples left in it.
    s.module->underTrans = 0.6f;
    s.putCamera(-1);
    // Stops at the first change, so exactly one fade step has run when the values are checked. The
    // limit of 10 frames keeps the loop from hanging if no sample comes.
    for (int i = 0; i < 10 && s.module->underTrans == 0.6f; ++i) s.frames(1);  // up to the next sample
    auto pm = s.plane->getComponent<pf::MeshRenderer>()->sharedMaterial();
    // The material receives the value from before the step, so it trails underTrans by one sample.
    EXPECT_FLOAT_EQ(pm->getFloat("_transition"), 0.6f);
    // The step is a smoothstep at 0.25: 3 * 0.0625 - 2 * 0.015625 = 0.15625. The fade keeps the
    // remaining 0.84375 of its value, so 0.6 becomes 0.50625.
    EXPECT_NEAR(s.module->underTrans, 0.6f * (1 - (3 * 0.0625f - 2 * 0.015625f)), 1e-6f);
    // Over a long run the fade has to approach zero without passing below it.
    s.frames(500);
    EXPECT_LT(s.module->underTrans, 1e-3f);
    EXPECT_GE(s.module->underTrans, 0.f);
}

TEST_F(WaterCameraSwitch, UnderWaterEffectsCanBeSwitchedOff) {
    SwitchScene s;
    // Switched off before the first sample, so the plane is never moved to the camera. It stays
    // under the module and hidden even with the camera at y = -1.
    s.module->enableUnderwaterFX = false;
    s.frames(30);
    s.putCamera(-1);
    s.frames(6);
    EXPECT_FALSE(s.plane->getComponent<pf::MeshRenderer>()->enabled());
    EXPECT_EQ(s.plane->transform().parent(), &s.moduleObject->transform());
    EXPECT_FALSE(s.debris->getComponent<pf::ParticleSystemRenderer>()->enabled());
}

TEST_F(WaterCameraSwitch, TierPicksTheEffectShaders) {
    SwitchScene s;
    // The name carries the (Clone) suffix of an object made from a template, and the module has to
    // find it by that full name to give it a shader.
    auto* ripples = s.w.object("fx_ripples(Clone)");
    ripples->addComponent<pf::MeshRenderer>()->setSharedMaterial(pf::Material::create(nullptr, "ripples"));
    // Tier 3 picks the shader names without the _basic ending that the default tier gets. It is
    // set before the first frame, so the first choice of shaders already uses it.
    s.module->kilnVersionIndex = 3;
    s.frames(30);
    s.putCamera(-1);
    s.frames(6);
    EXPECT_EQ(s.plane->getComponent<pf::MeshRenderer>()->sharedMaterial()->shader()->name(),
              "Undara2/effect_refractPlane");
    EXPECT_EQ(ripples->getComponent<pf::MeshRenderer>()->sharedMaterial()->shader()->name(),
              "Undara2/effect_refraction");
    EXPECT_EQ(s.debris->getComponent<pf::ParticleSystemRenderer>()->sharedMaterial()->shader()->name(),
              "Undara2/particle_Alpha_4");
}

TEST_F(WaterCameraSwitch, EveryStepKeepsWaterLayerOutOfOrdinaryContacts) {
    SwitchScene s;
    s.frames(1);
    auto& ph = s.w->physics();
    for (int l = 0; l < 32; ++l) {
        // Water ignores layers 0 to 19 except its own. Layers 20 to 31 and water against water
        // still make contact, and the trigger test below relies on the latter.
        const bool ignored = l <= 19 && l != kWaterLayer;
        EXPECT_EQ(ph.getIgnoreLayerCollision(kWaterLayer, l), ignored) << l;
    }
    ph.ignoreLayerCollision(kWaterLayer, 0, false);
    s.frames(1);
    EXPECT_TRUE(ph.getIgnoreLayerCollision(kWaterLayer, 0)) << "set again every step";
    // The camera is asked for a depth texture and the forward globals are set.
    EXPECT_TRUE(s.camera->depthTextureMode & pf::depthTexture::Depth);
    EXPECT_FLOAT_EQ(s.w->rendering().globalFloat("_isForward"), 1.f);
    EXPECT_TRUE(s.w->rendering().hasGlobal("_useSoravel"));
    s.camera->renderingPath = pf::RenderingPath::DeferredLighting;
    // Cleared by hand along with the change of path. The flag staying 0 shows that the module asks
    // for depth in forward rendering but not in deferred.
    s.camera->depthTextureMode = 0;
    s.frames(1);
    EXPECT_EQ(s.camera->depthTextureMode, 0u);
    EXPECT_FLOAT_EQ(s.w->rendering().globalFloat("_isForward"), 0.f);
}

// A camera trigger on the water layer still meets water-layer volumes; hero-side volumes on
// the default layer still meet the hero.
TEST_F(WaterCameraSwitch, WaterLayerTriggersStillFire) {
    struct Count : pf::Component {
        int enters = 0;
        void onTriggerEnter(pf::Collider&) override { ++enters; }
    };
    SwitchScene s;
    auto* volume = s.w.object("water volume");
    volume->setLayer(kWaterLayer);
    // The volume spans y from -4 to 0 and sits at z = 30, outside the water plane, so only the
    // probe can enter it.
    volume->transform().setPosition({0, -2, 30});
    auto* vb = volume->addComponent<pf::BoxCollider>();
    vb->size = {4, 4, 4};
    vb->isTrigger = true;
    auto* probe = s.w.object("camera probe");
    probe->setLayer(kWaterLayer);
    probe->transform().setPosition({0, 5, 30});
    probe->addComponent<pf::SphereCollider>()->isTrigger = true;
    // A kinematic body isn't moved by gravity, so the probe stays where the test puts it.
    probe->addComponent<pf::Rigidbody>()->isKinematic = true;
    auto* count = probe->addComponent<Count>();
    // These frames run with the probe still outside, so the jump that follows is a real entry. The
    // count must be 1 after three more frames: an enter event fires once, not on each step inside.
    s.frames(3);
    probe->transform().setPosition({0, -2, 30});
    s.frames(3);
    EXPECT_EQ(count->enters, 1);
}

// ---- the splash sound pool ---------------------------------------------------------------------

class WaterSoundPool : public ::testing::Test {
protected:
    void SetUp() override {
        s.w->scenes().registerTemplate(
            "SplashSound", pf::Json::parse(R"({"components": [{"type": "AudioSource", "playOnAwake": false}]})"));
        s.module->soundObject = pf::TemplateRef("SplashSound");
        s.sounds->maxSounds = 3;
        splash = s.w->audio().registerClip("splash", 2);
        s.sounds->defaultSplashSound = {splash};
        // The template, the pool size and the default clip are all set before these frames, during
        // which the module builds its pool. Changing maxSounds later would come too late for it.
        s.frames(30);
    }
    // Members are built in this order and destroyed in reverse, so the data folder exists for the
    // whole life of the scene.
    wtest::DataFolder data{"pool"};
    SwitchScene s;
    pf::AudioClipPtr splash;
};

TEST_F(WaterSoundPool, SoundsPlayFromARingOfPooledSources) {
    const auto& pool = s.module->soundPool();
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(s.module->maxSounds, 3) << "taken from the sound module";
    for (auto& p : pool) EXPECT_EQ(p->transform().parent(), &s.w->find("_sound_effects")->transform());
    // A null clip means one from the sound module's default list. In the last argument y is the
    // pitch and z the volume.
    s.module->AddSoundFX(nullptr, {1, 0, 2}, {0, 1.1f, 0.7f});
    pf::AudioSource* a = pool[0].get();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->clip, splash);
    EXPECT_FLOAT_EQ(a->volume, 0.7f);
    EXPECT_FLOAT_EQ(a->pitch, 1.1f);
    EXPECT_FLOAT_EQ(a->minDistance, 4);
    EXPECT_FLOAT_EQ(a->maxDistance, 20);
    EXPECT_FALSE(a->loop);
    EXPECT_TRUE(pf::approx(a->transform().position(), {1, 0, 2}));
    EXPECT_EQ(s.module->soundRing(), 1);
    s.module->AddSoundFX(nullptr, {0, 0, 0}, {0, 1, 3});
    EXPECT_FLOAT_EQ(pool[1]->volume, 1.f) << "volume clamped to 1";
    // The volume is 0.05 * 10 = 0.5. This is the third request to a pool of three, so the ring
    // wraps back to 0.
    s.module->AddSound(0, {0, 0, 0}, {0, 1, 0.05f});
    EXPECT_FLOAT_EQ(pool[2]->volume, 0.5f) << "interaction sounds are ten times louder";
    EXPECT_EQ(s.module->soundRing(), 0);
    // The next source still plays: dropped, but the ring moves on.
    s.module->AddSoundFX(nullptr, {9, 9, 9}, {0, 1, 1});
    // The source keeps its first position, so a sound still playing is neither moved nor cut off
    // by the dropped request.
    EXPECT_TRUE(pf::approx(pool[0]->transform().position(), {1, 0, 2}));
    EXPECT_EQ(s.module->soundRing(), 1);
}

TEST_F(WaterSoundPool, UnderWaterSoundsAreLowerAndQuieter) {
    s.putCamera(-1);
    s.frames(11);
    // The lowered values depend on the sampled camera depth, not on where the sound is placed, so
    // the module must have noticed the dive first.
    ASSERT_GT(s.module->currentObjectDepth, 0);
    s.module->AddSoundFX(nullptr, {0, 0, 0}, {0, 1.2f, 0.8f});
    // A requested pitch of 1.2 comes out as 0.3, and the volume of 0.8 is halved to 0.4.
    EXPECT_FLOAT_EQ(s.module->soundPool()[0]->pitch, 0.3f);
    EXPECT_FLOAT_EQ(s.module->soundPool()[0]->volume, 0.4f);
}

TEST_F(WaterSoundPool, SwitchesAndEmptyListsSilenceThePool) {
    s.module->enableInteraction = false;
    s.module->AddSound(1, {0, 0, 0}, {0, 1, 1});
    EXPECT_FALSE(s.module->soundPool()[0]->isPlaying());
    // A request refused by the switch leaves the ring where it was, unlike one dropped because its
    // source is busy, which moves it on.
    EXPECT_EQ(s.module->soundRing(), 0);
    s.module->playSounds = false;
    s.module->AddSoundFX(nullptr, {0, 0, 0}, {0, 1, 1});
    EXPECT_FALSE(s.module->soundPool()[0]->isPlaying());
    // Turned on again so that playSounds can't be the reason for the silence that follows. With no
    // default clip to choose, a null request plays nothing.
    s.module->playSounds = true;
    s.sounds->defaultSplashSound.clear();
    s.module->AddSoundFX(nullptr, {0, 0, 0}, {0, 1, 1});
    EXPECT_FALSE(s.module->soundPool()[0]->isPlaying());
}

}  // namespace
