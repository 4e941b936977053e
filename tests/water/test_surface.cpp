// The water surface's material feed, shader choice by tier and depth, reflections and the
// infinite ocean that follows the camera.
#include <gtest/gtest.h>

#include "WaterScene.h"
#include "platform/Log.h"
#include "water/UndaraModule.h"

namespace {

using wtest::WaterScene;

// The wave-layer offsets of a surface at one moment.
struct UndaraObjectState {
    float uvx, uvy, uv2x, uv2y, uv3x, uv3y, uv4x, uv4y, uv5x, uv5y, uv6x, uv6y, uv7x, uv7y;
    // Copies the values, so the snapshot stays as it was while later frames change the surface's
    // own fields.
    explicit UndaraObjectState(const water::UndaraObject& o)
        : uvx(o._undara_uvx), uvy(o._undara_uvy), uv2x(o._undara_uv2x), uv2y(o._undara_uv2y),
          uv3x(o._undara_uv3x), uv3y(o._undara_uv3y), uv4x(o._undara_uv4x), uv4y(o._undara_uv4y),
          uv5x(o._undara_uv5x), uv5y(o._undara_uv5y), uv6x(o._undara_uv6x), uv6y(o._undara_uv6y),
          uv7x(o._undara_uv7x), uv7y(o._undara_uv7y) {}
    // With eps at 0 the match must be exact, which suits a surface that should not have moved at
    // all. A caller that expects a way out and back passes a small tolerance for float error.
    bool same(const water::UndaraObject& o, float eps = 0) const {
        UndaraObjectState n(o);
        const float* a = &uvx;
        const float* b = &n.uvx;
        for (int i = 0; i < 14; ++i)
            if (std::abs(a[i] - b[i]) > eps) return false;
        return true;
    }
};

class WaterSurface : public ::testing::Test {
protected:
    wtest::DataFolder data{"surface"};
};

TEST_F(WaterSurface, DefaultFieldsSendTheseMaterialValues) {
    WaterScene s(1);
    s.frames(10);  // past the 0.1 s start delay
    auto M = s.M();
    ASSERT_TRUE(M);
    struct Expect {
        const char* name;
        float value;
    };
    for (const Expect& e : {Expect{"_WaveHeight", 0.f},         Expect{"_DetailHeight", 0.f},
                            Expect{"_WaveShoreHeight", 0.f},    Expect{"_FlowShoreScale", 0.1f},
                            Expect{"_DepthAmt", 6.25f},         Expect{"_ShadowAmt", 0.5f},
                            Expect{"_RefrScale", 2.25f},        Expect{"_MasterScale", 2.25f},
                            Expect{"_WaveAmt", 2.25f},          Expect{"_NormalAmt", 22.5f},
                            Expect{"_RefrStrength", 5.f},       Expect{"_RefrShift", 0.2f},
                            Expect{"useReflection", 0.f},       Expect{"_ReflDist", -120.f},
                            Expect{"_ReflBlend", 0.014f},       Expect{"_ReflectStrength", 35.f},
                            Expect{"_UnderReflDist", -8.f},     Expect{"_BlurSpread", 0.1f},
                            Expect{"_BumpStrength", 0.45f},     Expect{"_UnderFogDist", 0.2f},
                            Expect{"_SpecScatterWidth", 0.1f},  Expect{"_SpecScatterAmt", 0.5f},
                            Expect{"_TideSpread", 0.f},         Expect{"_ShallowFoamAmt", 1.f},
                            Expect{"_ShallowFoamSpeed", 1.f},   Expect{"_ShallowFoamScale", 0.5125f},
                            Expect{"_FoamHeight", 1.f},         Expect{"_HeightFoamAmount", 5.f},
                            Expect{"_HeightFoamSpread", 15.f},  Expect{"_EdgeBlend", 6.014f},
                            Expect{"_OverallBright", 1.f},      Expect{"_OverallTrans", 1.f},
                            Expect{"_Tess", 8.f},               Expect{"_minDist", -180.f},
                            Expect{"_maxDist", 116.f},          Expect{"_Displacement", 1.f},
                            Expect{"_blurSamples", 20.f},       Expect{"_undara_HeightProjection", 1.f},
                            Expect{"_undara_DeepWaveHeight", 0.f}, Expect{"_undara_DetailHeight", 0.f},
                            Expect{"_undara_detScale", 0.f},    Expect{"_useDynamicReflections", 1.f},
                            Expect{"waveScale", 0.f},           Expect{"detailScale", 0.f}}) {
        // Many of the expected values are 0, so the presence of the property is checked apart from
        // its value; otherwise a value that was not sent could look like a correct one.
        EXPECT_TRUE(M->hasFloat(e.name)) << e.name;
        EXPECT_FLOAT_EQ(M->getFloat(e.name), e.value) << e.name;
    }
    EXPECT_EQ(M->getColor("_HighColor"), pf::Color(0.25f, 0.5f, 1, 0.75f));
    EXPECT_EQ(M->getColor("_UnderColor"), pf::Color(0.2f, 0.2f, 1, 1));
    EXPECT_EQ(M->getColor("_DynReflColor"), pf::Color(1, 1, 1, 0.4f));
    EXPECT_EQ(M->getColor("_FoamColor"), pf::Color(0.9f, 0.9f, 0.9f, 0.9f));
    EXPECT_EQ(M->getColor("_EdgeColor"), pf::Color(0.9f, 0.9f, 0.9f, 0.9f));
    // Texture transforms: the foam scale follows foamScale, the break texture gets (value, 0).
    EXPECT_FLOAT_EQ(M->getTextureScale("_FoamTex").x, 0.5125f);
    EXPECT_EQ(M->getTextureScale("_WaveTex"), pf::Vec2(1, 0));
    EXPECT_FLOAT_EQ(M->getFloat("shoreWaveScale"), 1.f);
    // Tide and shore values move with time.
    const float t = float(s.w->time.time);
    // The expected values use the world's clock as it stands after the last frame and the same
    // three-decimal rounding as the surface. The tide swings between 0.1 and 0.5 and the shore
    // amount between -8 and 1, so a fixed number would not do here.
    EXPECT_FLOAT_EQ(M->getFloat("_TideAmount"), pf::roundDecimals(std::sin(0.45f * t) * 0.2f + 0.3f, 3));
    EXPECT_FLOAT_EQ(M->getFloat("_ShoreAmt"), pf::roundDecimals(std::sin(0.75f * t) * 4.5f - 3.5f, 3));
    // The phase is the plain time, without the rounding that the two values above get.
    EXPECT_FLOAT_EQ(M->getFloat("_Phase"), t);
    // Globals at start.
    EXPECT_TRUE(s.w->rendering().hasGlobal("_isMac"));
    EXPECT_FLOAT_EQ(s.w->rendering().globalFloat("_UndaraIsLinear"), 0.f);
    EXPECT_FLOAT_EQ(s.w->rendering().globalFloat("undaraCameraHeight"), 5.f);
    EXPECT_FLOAT_EQ(s.w->rendering().globalFloat("undaraDiffHeight"), 5.f);
    EXPECT_EQ(s.surface->undaraVersionNumber, "2.0.06");
}

TEST_F(WaterSurface, ColourOfAllZeroIsNotSentUntilItChanges) {
    WaterScene s(1);
    s.frames(3);
    auto M = s.M();
    // Asking whether the colour exists tells a colour that was not sent from one that was sent as
    // zero, which reading its value could not do.
    EXPECT_FALSE(M->hasColor("_LowColor"));
    EXPECT_FALSE(M->hasColor("_DepthColor"));
    s.surface->colorSurfLow = pf::Color(0.1f, 0.2f, 0.3f, 0.4f);
    s.frames(1);
    EXPECT_EQ(M->getColor("_LowColor"), pf::Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(WaterSurface, ThreeDecimalRoundingTiesToEven) {
    WaterScene s(1);
    // The first three inputs are exact in binary and lie halfway between two thousandths. 0.0625
    // is 62.5 thousandths and goes to the even 62, where rounding half up would give 63; 0.1875 is
    // 187.5 and goes to the even 188. The last input is no tie and shows ordinary rounding.
    for (auto [in, out] : {std::pair{0.0625f, 0.062f}, {0.1875f, 0.188f}, {-0.0625f, -0.062f}, {2.0005f, 2.0f},
                          {1.2344f, 1.234f}}) {
        EXPECT_FLOAT_EQ(s.surface->floatRound(in), out) << in;
        // The result is also left in retFloat, so both the returned value and the field have to
        // agree.
        EXPECT_FLOAT_EQ(s.surface->retFloat, out);
    }
    // Through the material: "_TideSpread" is R(tideSpread).
    s.surface->tideSpread = 0.0625f;
    s.frames(3);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_TideSpread"), 0.062f);
    s.surface->tideSpread = 0.1875f;
    // The material exists by now and the changed source is picked up by the very next frame: 187.5
    // thousandths end as 188, so this tie goes up while the one before went down.
    s.frames(1);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_TideSpread"), 0.188f);
}

// The test writes -99, a value the surface would not compute here, straight into the material.
// Where it survives, nothing was sent; where it is replaced, the surface did send.
TEST_F(WaterSurface, CachedValuesAreSentOnlyWhenTheyChange) {
    WaterScene s(1);
    s.frames(10);
    auto M = s.M();
    ASSERT_FLOAT_EQ(M->getFloat("_DepthAmt"), 6.25f);
    // Overwrite behind the surface's back: an unchanged source sends nothing.
    for (const char* n : {"_DepthAmt", "_ReflDist", "_BumpStrength", "_FoamHeight", "_WaveHeight"}) M->setFloat(n, -99);
    M->setColor("_HighColor", pf::Color(0, 1, 0, 1));
    // Several frames run, so that a value sent every second frame, for example, would be noticed
    // as well.
    s.frames(5);
    for (const char* n : {"_DepthAmt", "_ReflDist", "_BumpStrength", "_FoamHeight", "_WaveHeight"})
        EXPECT_FLOAT_EQ(M->getFloat(n), -99.f) << n;
    EXPECT_EQ(M->getColor("_HighColor"), pf::Color(0, 1, 0, 1));
    // Per-frame values are sent anyway.
    M->setFloat("_OverallBright", -99);
    s.frames(1);
    EXPECT_FLOAT_EQ(M->getFloat("_OverallBright"), 1.f);
    // A change of the source sends it once.
    s.surface->lightAbsorb = 0.5f;
    s.frames(1);
    EXPECT_FLOAT_EQ(M->getFloat("_DepthAmt"), 25.f);
    // Resetting the caches sends everything again.
    s.surface->ResetFlagVariables();
    // No source has changed since the -99 marks were written to these properties, so their
    // disappearance can come only from the reset.
    s.frames(1);
    EXPECT_FLOAT_EQ(M->getFloat("_ReflDist"), -120.f);
    EXPECT_FLOAT_EQ(M->getFloat("_WaveHeight"), 0.f);
    EXPECT_EQ(M->getColor("_HighColor"), pf::Color(0.25f, 0.5f, 1, 0.75f));
}

TEST_F(WaterSurface, WaveHeightsAreDerivedForTheHeightQuery) {
    WaterScene s(1);
    s.surface->presetIndex = -1;
    s.surface->waveHeight = 2.5f;
    s.surface->detailHeight = 0.75f;
    s.surface->waveShoreHeight = 4;
    s.frames(10);
    auto M = s.M();
    // The height 2.5 enters as the fraction 0.25 of a range that starts at 0.0001 rather than 0.
    // This gives 2.500075, which rounds to 2.5; the deep wave takes the same fraction of 15 and
    // ends at 3.75.
    EXPECT_FLOAT_EQ(s.surface->useWaveHt, pf::roundDecimals(pf::lerp(0.0001f, 10.f, 0.25f), 3));
    EXPECT_FLOAT_EQ(s.surface->useDpWvHt, pf::roundDecimals(pf::lerp(0.0001f, 15.f, 0.25f), 3));
    // The detail height 0.75 also enters as 0.25, this time of 3: 0.0001 + 0.25 x 2.9999 =
    // 0.750075, rounded to 0.75.
    EXPECT_FLOAT_EQ(s.surface->useDetHt, pf::roundDecimals(pf::lerp(0.0001f, 3.f, 0.25f), 3));
    EXPECT_FLOAT_EQ(s.surface->useDtHt, s.surface->useDetHt);
    EXPECT_FLOAT_EQ(M->getFloat("_WaveHeight"), s.surface->useWaveHt);
    EXPECT_FLOAT_EQ(M->getFloat("_undara_DeepWaveHeight"), s.surface->useDpWvHt);
    // The far plane's material must carry the same deep wave height as the main surface, or the
    // two would not meet at one height.
    EXPECT_FLOAT_EQ(s.F()->getFloat("_undara_DeepWaveHeight"), s.surface->useDpWvHt);
    EXPECT_FLOAT_EQ(M->getFloat("_undara_DetailHeight"), s.surface->useDtHt);
    // The shore height 4 enters as the fraction 0.2 of 1.5, so about 0.30008 is rounded to 0.3.
    EXPECT_FLOAT_EQ(M->getFloat("_WaveShoreHeight"), pf::roundDecimals(pf::lerp(0.0001f, 1.5f, 0.2f), 3));
}

TEST_F(WaterSurface, ScalesFollowTheObjectScaleOnceStarted) {
    WaterScene s(1);
    s.water->transform().setLocalScale({2, 1, 2});
    s.surface->waveScale = 0.5f;
    s.surface->detailScale = 0.25f;
    s.surface->waveBreakAmt = 0.3f;
    // Two frames are still inside the start delay, and the eight that follow make ten, which is
    // past it. Checking both sides shows that the scale values are held back and not just missing.
    s.frames(2);
    EXPECT_FALSE(s.surface->hasStarted);
    EXPECT_FALSE(s.M()->hasFloat("waveScale")) << "scale values wait for the start delay";
    s.frames(8);
    ASSERT_TRUE(s.surface->hasStarted);
    auto M = s.M();
    // The wave scale 0.5 times the object's scale 2 gives 1, and the texture that goes with it
    // gets the same scale on both axes.
    EXPECT_FLOAT_EQ(M->getFloat("waveScale"), 1.f);
    EXPECT_EQ(M->getTextureScale("_Surface1"), pf::Vec2(1, 1));
    EXPECT_FLOAT_EQ(M->getFloat("detailScale"), 5.f);
    EXPECT_EQ(M->getTextureScale("_WaveLargeTex"), pf::Vec2(5, 5));
    EXPECT_EQ(M->getTextureScale("_Surface2"), pf::Vec2(5, 5));
    EXPECT_FLOAT_EQ(s.surface->uvMult, 0.5f);
    EXPECT_FLOAT_EQ(s.surface->uvMult5, 6.f);
    EXPECT_FLOAT_EQ(s.surface->uvMult2, 0.015f);
    EXPECT_EQ(M->getTextureScale("_WaveTex"), pf::Vec2(0.3f, 0));
    // With default fields this value is 2.25, so it has doubled along with the object's scale.
    EXPECT_FLOAT_EQ(M->getFloat("_MasterScale"), 4.5f);
}

TEST_F(WaterSurface, LibraryTexturesAreAppliedEverySecondFrame) {
    WaterScene s(1);
    auto tex = std::make_shared<pf::Texture2D>(4, 4);
    s.lib->texHeight1 = tex;
    s.frames(3);
    auto M = s.M();
    EXPECT_EQ(M->getTexture("_Surface1"), tex);
    EXPECT_FALSE(M->getTexture("_FoamTex")) << "a missing library texture is skipped";
    auto other = std::make_shared<pf::Texture2D>(2, 2);
    s.lib->texHeight1 = other;
    // Textures are applied every second frame, so a single frame could fall on the one that skips
    // them. Two frames are sure to include one that applies the new texture.
    s.frames(2);
    EXPECT_EQ(M->getTexture("_Surface1"), other);
    s.surface->enableCustomTextures = true;
    s.lib->texHeight1 = tex;
    // Four frames hold two chances to apply the library texture, so finding the old one still in
    // place is not a matter of timing.
    s.frames(4);
    EXPECT_EQ(M->getTexture("_Surface1"), other) << "custom textures are left alone";
}

// One platform tier with the shader names expected for the surface seen from above, the far plane,
// the surface seen from below and the refraction plane, and whether this tier shows the reflection
// plane.
struct TierRow {
    int tier;
    const char* surface;
    const char* far;
    const char* under;
    const char* refract;
    bool reflects;
};

TEST_F(WaterSurface, TierChoosesShaderVariantsAndReflectionPlane) {
    const TierRow rows[] = {
        {0, "Undara2/water_basic", "Undara2/waterscale_basic", "Undara2/water_under_basic",
         "Undara2/effect_refractPlane_basic", false},
        {1, "Undara2/water_basic_dx11", "Undara2/waterscale_basic", "Undara2/water_under_basic_dx11",
         "Undara2/effect_refractPlane_basic", false},
        {2, "Undara2/water_pro", "Undara2/waterscale_pro", "Undara2/water_under_pro", "Undara2/effect_refractPlane",
         true},
        {3, "Undara2/water_pro_dx11", "Undara2/waterscale_pro", "Undara2/water_under_pro_dx11",
         "Undara2/effect_refractPlane_dx11", true},
        {4, "Undara2/water_ios", "Undara2/water_ios", "Undara2/water_under_ios", "Undara2/effect_refractPlane_basic",
         false},
        {5, "Undara2/water_android", "Undara2/water_android", "Undara2/water_under_android",
         "Undara2/effect_refractPlane_basic", false},
    };
    for (const TierRow& r : rows) {
        SCOPED_TRACE(r.tier);
        // Each tier gets a new scene, so that no shader or material chosen for the tier before can
        // make a row pass.
        WaterScene s(1);
        s.module->kilnVersionIndex = r.tier;
        auto reflTex = std::make_shared<pf::RenderTexture>(64, 64);
        auto reflMat = pf::Material::create(nullptr, "reflection");
        // The surface has no reflection texture of its own: it takes the one on the reflection
        // plane's material, so the test puts a known texture there and looks for that same object
        // on the surface later.
        reflMat->setTexture("_ReflectionTex", reflTex);
        s.reflectionChild->getComponent<pf::MeshRenderer>()->setSharedMaterial(reflMat);
        s.frames(3);
        auto M = s.M();
        ASSERT_TRUE(M && M->shader());
        EXPECT_EQ(M->shader()->name(), r.surface);
        ASSERT_TRUE(s.F() && s.F()->shader());
        EXPECT_EQ(s.F()->shader()->name(), r.far);
        // The library keeps the four chosen shaders in this order: surface, under water,
        // refraction, far plane. The under-water one is chosen already although the camera is
        // above, so that crossing the surface just swaps to it.
        EXPECT_EQ(s.lib->shader1->name(), r.surface);
        EXPECT_EQ(s.lib->shader2->name(), r.under);
        EXPECT_EQ(s.lib->shader3->name(), r.refract);
        EXPECT_EQ(s.lib->shader4->name(), r.far);
        EXPECT_EQ(s.reflectionChild->activeSelf(), r.reflects);
        // Both sides are true or false, so this checks two things in one: a reflecting tier must
        // have this texture and any other tier must not.
        EXPECT_EQ(M->getTexture("_ReflectionTex") == reflTex, r.reflects);
        EXPECT_FLOAT_EQ(M->getFloat("useReflection"), r.reflects ? 1.f : 0.f);
        if (r.reflects) {
            EXPECT_EQ(s.reflectionChild->transform().localScale(), pf::Vec3(4, 1, 4));
            EXPECT_TRUE(pf::approx(s.reflectionChild->transform().eulerAngles(), pf::Vec3(0, 0, 0)));
        }

        // Camera below (or exactly at) the surface: the under-water variant, plane flipped.
        for (float depth : {0.f, 2.f}) {
            // Depth grows downwards from the surface, so 0 is exactly at it and already counts as
            // under water, while -1 further down is above. The new depth takes effect once
            // StoreSurfaceHeight has stored it; without that call the frame could still use the
            // old one.
            s.module->currentObjectDepth = depth;
            s.surface->StoreSurfaceHeight();  // what its 0.1 s timer does
            s.frames(1);
            // M was fetched before the camera went under, so this also shows that the shader is
            // swapped on the same material and not by making another one.
            EXPECT_EQ(M->shader()->name(), r.under) << depth;
            if (r.reflects) {
                // Half a turn about z makes the plane face down, towards a camera that is under
                // the water.
                EXPECT_TRUE(pf::approx(s.reflectionChild->transform().eulerAngles(), pf::Vec3(0, 0, 180)));
            }
        }
        // Coming back up must restore the first shader, so the under-water choice is not a one-way
        // switch.
        s.module->currentObjectDepth = -1;
        s.surface->StoreSurfaceHeight();
        s.frames(1);
        EXPECT_EQ(M->shader()->name(), r.surface);
    }
}

TEST_F(WaterSurface, TierOutsideTheTableFallsBackToTheBasicVariant) {
    // -1 is also what a surface records before any tier was applied: it must still choose.
    for (int tier : {9, 6, -1, -7}) {
        SCOPED_TRACE(tier);
        // The message is counted over the whole log, so what earlier tests or tiers have written
        // must go first.
        pf::log::clear();
        WaterScene s(1);
        s.module->kilnVersionIndex = tier;
        s.frames(3);
        ASSERT_TRUE(s.M() && s.M()->shader());
        EXPECT_EQ(s.M()->shader()->name(), "Undara2/water_basic");
        ASSERT_TRUE(s.F() && s.F()->shader());
        EXPECT_EQ(s.F()->shader()->name(), "Undara2/waterscale_basic");
        const std::string said = "platform tier " + std::to_string(tier) + " is not 0..5";
        EXPECT_EQ(pf::log::count(said), 1u) << "said once, not every frame";
        // Back inside the table and out again: chosen and said again.
        s.module->kilnVersionIndex = 2;
        s.frames(1);
        EXPECT_EQ(s.M()->shader()->name(), "Undara2/water_pro");
        s.module->kilnVersionIndex = tier;
        // Two frames run outside the table, yet the total rises by just one, from 1 to 2: the
        // warning belongs to the change of tier and not to the frame.
        s.frames(2);
        EXPECT_EQ(s.M()->shader()->name(), "Undara2/water_basic");
        EXPECT_EQ(pf::log::count(said), 2u);
    }
}

TEST_F(WaterSurface, ReflectionsNeedBothSwitches) {
    WaterScene s(1);
    // The test needs a tier that reflects, since on the others the plane would stay off whatever
    // the switches say. Then each switch is turned off alone, first the surface's and then the
    // module's.
    s.module->kilnVersionIndex = 2;
    s.surface->enableDynamicReflections = false;
    s.frames(3);
    EXPECT_FALSE(s.reflectionChild->activeSelf());
    EXPECT_FLOAT_EQ(s.M()->getFloat("_useDynamicReflections"), 0.f);
    s.surface->enableDynamicReflections = true;
    s.module->enableDynamicReflections = false;
    s.frames(1);
    EXPECT_FALSE(s.reflectionChild->activeSelf());
    s.module->enableDynamicReflections = true;
    s.frames(1);
    EXPECT_TRUE(s.reflectionChild->activeSelf());
    s.w->quit();
    // Both switches are on and the plane is already showing, so quitting must leave it active.
    EXPECT_TRUE(s.reflectionChild->activeSelf());
}

TEST_F(WaterSurface, RefractionFlagZeroesRefractionValues) {
    WaterScene s(1);
    s.frames(3);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_BlurSpread"), 0.1f);
    s.module->enableRefraction = false;
    // One frame must carry the change through. With default fields the strength is 5 and the shift
    // 0.2, so the zeros below come from the flag and not from the sources.
    s.frames(1);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_BlurSpread"), 0.f);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_RefrStrength"), 0.f);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_RefrShift"), 0.f);
}

TEST_F(WaterSurface, FlowDirectionComesFromTheAngleConverter) {
    WaterScene s(1);
    s.surface->flow_dir_degrees = 90;
    s.frames(3);
    EXPECT_NEAR(s.surface->flow_dir.x, 1.f, 1e-5f);
    EXPECT_NEAR(s.surface->flow_dir.y, 0.f, 1e-5f);
    EXPECT_NEAR(s.surface->shore_dir.x, 1.f, 1e-5f) << "the shore always flows at 270 degrees";
    // Scrolling: "_WaveTex" offset is -speed x direction x time.
    const float t = float(s.w->time.time);
    // This works out to 0.03, so after one second the texture has moved by 0.03 against the flow
    // direction.
    const float speed = pf::lerp(0.f, 0.3f, 0.1f);
    EXPECT_NEAR(s.M()->getTextureOffset("_WaveTex").x, -speed * t, 1e-6f);
    // The offset has three parts: the scroll along the flow, the stored shift savePos2, which is
    // subtracted, and a slow foam drift of a hundredth of the foam speed along the wave direction.
    // The scroll has the opposite sign to the texture offset above.
    EXPECT_NEAR(s.surface->_undara_uv3x, speed * t * s.surface->flow_dir.x - s.surface->savePos2.x +
                                             0.01f * s.surface->wave_dir.x * t * s.surface->foamSpeed,
                1e-6f);
    // The field, the surface's material and the far plane's material must agree, or the waves
    // would slide apart where the two meshes meet.
    EXPECT_FLOAT_EQ(s.M()->getFloat("_undara_uv3x"), s.surface->_undara_uv3x);
    EXPECT_FLOAT_EQ(s.F()->getFloat("_undara_uv3x"), s.surface->_undara_uv3x);
    EXPECT_FALSE(s.F()->hasFloat("_undara_uv7x")) << "uv7 goes to the main surface only";
}

TEST_F(WaterSurface, HiddenSurfaceSkipsItsUpdate) {
    WaterScene s(1);
    s.cameraObject->transform().setEulerAngles({0, 180, 0});  // looking away
    s.frames(5);
    EXPECT_FALSE(s.M()) << "no material made while not visible";
    // Tilted down by 20 degrees, the camera sees the water again and the skipped work is caught up
    // within three frames.
    s.cameraObject->transform().setEulerAngles({20, 0, 0});
    s.frames(3);
    EXPECT_TRUE(s.M());
}

TEST_F(WaterSurface, MissingModuleIsReportedAndTheSurfaceStillRuns) {
    // The second argument leaves the module out of the scene. The depth value checked below is the
    // same one the default fields give with a module present.
    WaterScene s(1, false);
    s.frames(5);
    EXPECT_TRUE(pf::log::contains("UNDARA: Warning... UNDARA_Module game object cannot be found!"));
    ASSERT_TRUE(s.M());
    EXPECT_FLOAT_EQ(s.M()->getFloat("_DepthAmt"), 6.25f);
}

// ---- the infinite ocean ------------------------------------------------------------------------

class WaterOcean : public ::testing::Test {
protected:
    wtest::DataFolder data{"ocean"};
};

TEST_F(WaterOcean, OceanTakesItsPoseAndScaleFromTheCamera) {
    WaterScene s(0);
    // No frame has run yet, so this rotation is there before the first update.
    EXPECT_NEAR(s.water->transform().eulerAngles().y, 183.2475f, 1e-3f) << "set on creation";
    s.camera->farClipPlane = 400;
    s.cameraObject->transform().setPosition({7, 5, -3});
    s.frames(1);
    // The ocean follows the camera sideways along x and z; its height is not part of the check.
    EXPECT_FLOAT_EQ(s.water->transform().position().x, 7);
    EXPECT_FLOAT_EQ(s.water->transform().position().z, -3);
    EXPECT_EQ(s.water->transform().localScale(), pf::Vec3(5, 1, 5));
    EXPECT_EQ(s.farChild->transform().localScale(), pf::Vec3(20, 1, 20));
    EXPECT_EQ(s.reflectionChild->transform().localScale(), pf::Vec3(20, 1, 20));
    EXPECT_TRUE(s.farChild->getComponent<pf::MeshRenderer>()->enabled()) << "camera above the water";
    s.surface->overallScale = 2;
    s.frames(1);
    // Doubling overallScale doubles the ocean's own scale from 5 to 10.
    EXPECT_EQ(s.water->transform().localScale(), pf::Vec3(10, 1, 10));
    // The far plane copies the surface and stretches its wave textures.
    s.frames(10);
    auto M = s.M(), F = s.F();
    // The factor 20 is the same number as the far plane's local scale above: a larger mesh needs
    // its textures repeated that much more often for the waves to keep their size.
    EXPECT_FLOAT_EQ(F->getFloat("_DepthAmt"), M->getFloat("_DepthAmt") * 20.f);
    EXPECT_EQ(F->getTextureScale("_Surface1"), M->getTextureScale("_Surface1") * 20.f);
    // Under water the far plane is not drawn.
    s.module->currentObjectDepth = 1;
    s.surface->StoreSurfaceHeight();
    s.frames(1);
    EXPECT_FALSE(s.farChild->getComponent<pf::MeshRenderer>()->enabled());
}

TEST_F(WaterOcean, MobileTiersDrawOnlyTheFarPlane) {
    WaterScene s(0);
    s.module->kilnVersionIndex = 5;
    s.frames(1);
    // Tier 5 stands for the mobile tiers here. Its surface and far plane use the same shader, so
    // the far plane can stand in for the main mesh.
    EXPECT_FALSE(s.mainChild->getComponent<pf::MeshRenderer>()->enabled());
}

TEST_F(WaterOcean, SnapsToTheCameraBeyondTheSpacingWithContinuousOffsets) {
    WaterScene s(0);
    s.surface->presetIndex = -1;
    s.surface->flowSpeed = 0;  // no scrolling: offsets change by snaps only
    s.surface->foamSpeed = 0;
    s.surface->shoreSpeed = 0;
    s.surface->detailScale = 0.5f;
    s.surface->waveScale = 2;
    s.cameraObject->transform().setPosition({0, 5, 0});
    s.frames(10);
    ASSERT_TRUE(s.surface->hasStarted);
    // The snapshot has to wait for hasStarted, because the scales that turn distance into texture
    // offset are not applied before that; an earlier one would mix the start-up change into the
    // differences below.
    UndaraObjectState before(*s.surface);
    const float sx = s.water->transform().localScale().x;
    ASSERT_FLOAT_EQ(sx, 5);
    // With a scale of 5 the spacing is 20, so the two trials lie at 19.5, just inside it, and at
    // 20.5, just beyond.
    const float spacer = 4 * sx;

    // 3.9 x scale away: nothing moves.
    s.cameraObject->transform().setPosition({3.9f * sx, 5, 0});
    s.frames(1);
    EXPECT_FLOAT_EQ(s.water->transform().position().x, 0);
    // The scroll speeds are all 0, so even an exact comparison must hold while the ocean stays
    // put.
    EXPECT_TRUE(before.same(*s.surface));

    // Beyond 4 x scale: the ocean jumps to the camera and the offsets shift by the same
    // stretch of texture.
    const float camX = 4.1f * sx;
    s.cameraObject->transform().setPosition({camX, 5, 0});
    s.frames(1);
    EXPECT_FLOAT_EQ(s.water->transform().position().x, camX);
    // This is -20.5 / 20 = -1.025, the jump measured in spacings. The x offsets must shift by that
    // number times their own multiplier, some with the opposite sign, so that the pattern stays in
    // place while the mesh moves.
    const float f = (0 - camX) / spacer;
    const float a = 0.5f * 0.28f;  // detailScale x 0.28 x overallScale
    EXPECT_NEAR(s.surface->_undara_uvx - before.uvx, -f * s.surface->uvMult, 1e-5f);
    EXPECT_NEAR(s.surface->_undara_uv2x - before.uv2x, f * s.surface->uvMult, 1e-5f);
    EXPECT_NEAR(s.surface->_undara_uv3x - before.uv3x, -f * s.surface->uvMult2, 1e-5f);
    EXPECT_NEAR(s.surface->_undara_uv5x - before.uv5x, -f * s.surface->uvMult5, 1e-5f);
    // The -a of the message is the stored shift, which shows in the offset with its sign turned,
    // so uvy rises by 0.14.
    EXPECT_NEAR(s.surface->_undara_uvy - before.uvy, a, 1e-5f) << "camera beyond +x: the y parts get -a";
    EXPECT_NEAR(s.M()->getTextureOffset("_Surface2").x, f * s.surface->uvMult, 1e-5f);
    EXPECT_FLOAT_EQ(s.M()->getFloat("_undara_uvx"), s.surface->_undara_uvx);

    // Moving back undoes it exactly: the offsets are a function of where the ocean is.
    s.cameraObject->transform().setPosition({0, 5, 0});
    s.frames(1);
    EXPECT_FLOAT_EQ(s.water->transform().position().x, 0);
    // The way out and back goes through float sums, so a small tolerance replaces the exact match
    // used before.
    EXPECT_TRUE(before.same(*s.surface, 1e-5f));

    // The same along z, filling the y parts.
    s.cameraObject->transform().setPosition({0, 5, -4.5f * sx});
    s.frames(1);
    EXPECT_FLOAT_EQ(s.water->transform().position().z, -4.5f * sx);
    // The camera is 22.5 away along z, which is 1.125 spacings, and uvy falls by that times
    // uvMult.
    EXPECT_NEAR(s.surface->_undara_uvy - before.uvy, -(4.5f * sx / spacer) * s.surface->uvMult, 1e-5f);
    EXPECT_NEAR(s.surface->_undara_uvx - before.uvx, a, 1e-5f) << "camera below in z: the x parts get -a";
}

TEST_F(WaterOcean, OtherTypesDoNotFollowTheCamera) {
    WaterScene s(2);
    s.frames(5);
    // 500 is far beyond the spacing of 20 at which an ocean in the test above would jump, so
    // staying at 0 shows that this type does not follow at all.
    s.cameraObject->transform().setPosition({500, 5, 0});
    s.frames(3);
    EXPECT_FLOAT_EQ(s.water->transform().position().x, 0);
    EXPECT_FALSE(s.surface->oceanHasStarted);
    EXPECT_FALSE(s.farChild->getComponent<pf::MeshRenderer>()->enabled());
}

}  // namespace
