// The shore map baker: downward rays over the surface's square, texel layout and values, its
// updates, and surfaces that each get their own map.
#include <gtest/gtest.h>

#include "WaterScene.h"
#include "water/Undara_flowGenerator.h"

namespace {

using pf::Vec3;
using water::Undara_flowGenerator;

// Water at y = 0 over ground that changes along x: nothing below for x < -10, ground 2 below for
// -10..0, exactly the shore range (3) below for 0..10, and just under the plane for x >= 10.
struct FlowScene : wtest::WaterScene {
    Undara_flowGenerator* gen = nullptr;

    explicit FlowScene(int typeIndex = 1, Vec3 at = {0, 0, 0}) : WaterScene(typeIndex, true, 40) {
        water->transform().setPosition(at);
        ground("Floor", {-5, -2, 0}, 10, at);
        ground("Deep end", {5, -3, 0}, 10, at);
        ground("Beach", {16, -0.001f, 0}, 12, at);  // past the square's edge at x = 20
        pf::GameObject* shore = &water->transform().find(water::kShorelineChildName)->gameObject();
        w->beginLoading();
        gen = shore->addComponent<Undara_flowGenerator>();
        gen->detectLayers = 1u << 0;
        w->endLoading();
        w->awakeLoaded({shore});
    }
    // A box `width` wide in x, 50 deep in z, its top centre at topCentre (from the water's origin).
    void ground(const char* name, Vec3 topCentre, float width, Vec3 at) {
        auto* o = w.object(name);
        o->transform().setPosition(at + topCentre - Vec3(0, 0.5f, 0));
        o->addComponent<pf::BoxCollider>()->size = {width, 1, 50};
    }
    // The texel holding sample (xi, yi).
    pf::Color sample(int xi, int yi) const {
        const int R = gen->shoreMapTex->width();
        return gen->shoreMapTex->getPixel((R - xi) % R, (R - yi) % R);
    }
};

class WaterFlowMap : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
    }
    wtest::DataFolder data{"flow"};
};

TEST_F(WaterFlowMap, RaysDownGiveWaveAndShoreProximity) {
    FlowScene s;
    s.frames(1);
    ASSERT_TRUE(s.gen->shoreMapTex);
    EXPECT_EQ(s.gen->shoreMapTex->width(), 50);
    EXPECT_EQ(s.gen->shoreMapTex->height(), 50);
    EXPECT_EQ(s.gen->renderObject.get(), s.mainChild);
    EXPECT_EQ(s.gen->parentObject.get(), s.surface);
    EXPECT_FLOAT_EQ(s.gen->scaleAmtX, 0.8f) << "40 units over 50 texels";
    EXPECT_TRUE(pf::approx(Vec3(s.gen->startPos.x, 0, s.gen->startPos.y), {-20, 0, -20}));

    // Samples at x = -20 + 0.8 xi.
    struct Case {
        int xi;
        float wave, shore;
        const char* what;
    };
    const Case cases[] = {
        {5, 0, 1, "no ground within reach"},
        {19, 1 - 2.f / 10, 1 - 2.f / 3, "ground 2 below"},
        {31, 1 - 3.f / 10, 0, "ground exactly the shore range below"},
        {44, 1, 1, "ground at the plane"},
    };
    for (const Case& c : cases) {
        const pf::Color t = s.sample(c.xi, 20);
        EXPECT_NEAR(t.r, c.wave, 0.01f) << c.what;
        EXPECT_NEAR(t.g, c.shore, 0.01f) << c.what;
        EXPECT_FLOAT_EQ(t.b, 0) << c.what;
        EXPECT_FLOAT_EQ(t.a, 1) << c.what;
    }
    // Texel 0 holds the last sample (xi = R), written after the first one wrapped onto it.
    EXPECT_NEAR(s.gen->shoreMapTex->getPixel(0, 5).r, 1, 0.01f) << "x = +20: the beach";
}

TEST_F(WaterFlowMap, TheMapReachesItsOwnSurfacesMaterialClamped) {
    FlowScene s;
    s.frames(12);  // the first update at stagger + 0.1 s
    auto M = s.M();
    ASSERT_TRUE(M);
    EXPECT_EQ(M->getTexture("_FlowMap"), s.gen->shoreMapTex);
    EXPECT_EQ(M->getTextureScale("_FlowMap"), pf::Vec2(1, 1));
    EXPECT_EQ(s.gen->shoreMapTex->wrapMode, pf::TextureWrapMode::Clamp);
    EXPECT_LT(glm::length(M->getVector(Undara_flowGenerator::kAreaProperty) - pf::Vec4(-20, -20, 40, 40)), 1e-4f);

    // A second surface in the same scene, made after the first: each map goes to its own
    // surface, not both to the first "Undara_Object" of the scene.
    FlowScene two;
    two.cameraObject->transform().setPosition({22, 60, -40});
    two.cameraObject->transform().lookAt({22, 0, 0});
    auto* water2 = two.w.object("Water 2");
    water2->transform().setPosition({45, 0, 0});
    auto* main2 = two.w.object(water::kSurfaceChildName, water2);
    main2->setLayer(water::kWaterLayer);
    auto mesh = wtest::planeMesh(40);
    main2->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
    main2->addComponent<pf::MeshRenderer>();
    main2->addComponent<pf::MeshCollider>()->mesh = mesh;
    auto* shore2 = two.w.object(water::kShorelineChildName, water2);
    two.w->beginLoading();
    water2->addComponent<water::UndaraObject>()->typeIndex = 1;
    auto* gen2 = shore2->addComponent<Undara_flowGenerator>();
    two.w->endLoading();
    two.w->awakeLoaded({water2, shore2});
    two.frames(30);
    EXPECT_EQ(gen2->renderObject.get(), main2);
    auto M2 = main2->getComponent<pf::MeshRenderer>()->sharedMaterial();
    ASSERT_TRUE(M2 && two.M());
    EXPECT_EQ(M2->getTexture("_FlowMap"), gen2->shoreMapTex);
    EXPECT_EQ(two.M()->getTexture("_FlowMap"), two.gen->shoreMapTex);
    EXPECT_NE(gen2->shoreMapTex, two.gen->shoreMapTex);
    EXPECT_LT(glm::length(M2->getVector(Undara_flowGenerator::kAreaProperty) - pf::Vec4(25, -20, 40, 40)), 1e-4f);
}

TEST_F(WaterFlowMap, RequestsAndTheAutoTimerBakeAgainWithRangesClamped) {
    FlowScene s;
    s.frames(12);
    const pf::Texture2DPtr first = s.gen->shoreMapTex;
    s.gen->shoreRange = 5000;
    s.gen->waveRange = -4;
    s.gen->ReGenerate();
    s.frames(6);
    EXPECT_NE(s.gen->shoreMapTex, first) << "each bake makes a new map";
    EXPECT_FLOAT_EQ(s.gen->shoreRange, 1000);
    EXPECT_FLOAT_EQ(s.gen->waveRange, 0);
    EXPECT_FALSE(s.gen->generateMap);
    // With no wave range, only ground at the plane counts.
    EXPECT_FLOAT_EQ(s.sample(19, 20).r, 0);
    EXPECT_NEAR(s.sample(19, 20).g, 1 - 2.f / 1000, 0.01f);

    // Every 0.5 s of accumulated frame time (five 0.1 s updates of 0.1 s frames).
    s.gen->autoGenerateFPS = 0.5f;
    pf::Texture2DPtr last = s.gen->shoreMapTex;
    int bakes = 0;
    for (int i = 0; i < 30; ++i) {
        s.w.frame(0.1, 5);
        if (s.gen->shoreMapTex != last) ++bakes, last = s.gen->shoreMapTex;
    }
    EXPECT_GE(bakes, 5);
    EXPECT_LE(bakes, 6);
}

TEST_F(WaterFlowMap, OceanHeadingIsKeptAndBadSizesAreClamped) {
    FlowScene s(0);  // an infinite ocean
    s.frames(2);
    s.water->transform().setEulerAngles({0, 10, 0});
    s.gen->resolutionScale = 0;
    s.gen->ReGenerate();
    s.frames(12);
    EXPECT_NEAR(s.water->transform().eulerAngles().y, water::kOceanYaw, 1e-3f);
    EXPECT_EQ(s.gen->shoreMapTex->width(), 1);
    EXPECT_EQ(pf::log::count("shore map size 0"), 1u);
    s.gen->resolutionScale = 1 << 20;
    s.gen->ReGenerate();
    s.frames(12);
    EXPECT_EQ(s.gen->shoreMapTex->width(), Undara_flowGenerator::kMaxResolution);

    // Without the surface's mesh nothing is baked.
    FlowScene bare;
    bare.frames(1);
    bare.gen->parentMesh = nullptr;
    bare.gen->shoreMapTex = nullptr;
    bare.gen->Generate2();
    EXPECT_FALSE(bare.gen->shoreMapTex);
}

}  // namespace
