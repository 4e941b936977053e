// Camera projection, conversions, viewports, depth order; the rendering service's scene state.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "support/TestWorld.h"

namespace {

using pf::Vec2;
using pf::Vec3;

// Checks the camera's conversions between world, viewport, screen and rays, then the state kept by
// the rendering service. Both fixtures set an 800 x 600 screen, and the expected pixel values rest
// on that size and its 4:3 aspect. Visibility is settled when a frame is drawn, so those tests
// call w.frame() between changing the scene and reading the result. Vectors are compared component
// by component within a tolerance, as projection rounds.
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class RenderCamera : public ::testing::Test {
protected:
    void SetUp() override { w->rendering().setScreenSize(800, 600); }
    pf::Camera* camera(const char* name = "Cam", float depth = 0) {
        auto* c = w.object(name)->addComponent<pf::Camera>();
        c->depth = depth;
        return c;
    }
    wpt::TestWorld w;
};

TEST_F(RenderCamera, WorldToScreenFollowsLeftHandedAxesAndBottomLeftPixels) {
    auto* c = camera();
    c->fieldOfView = 90;
    Vec3 ahead = c->worldToScreenPoint({0, 0, 10});
    // The middle of the screen; z is the distance along the view direction in world units, not a
    // 0..1 depth value.
    expectVec(ahead, {400, 300, 10});
    EXPECT_GT(c->worldToScreenPoint({1, 0, 10}).x, 400) << "+X is to the right";
    EXPECT_GT(c->worldToScreenPoint({0, 1, 10}).y, 300) << "+Y is up, pixels grow upwards";
    // With a 90 degree vertical view, a point 45 degrees up is on the top edge.
    expectVec(c->worldToViewportPoint({0, 10, 10}), {0.5f, 1, 10});
    EXPECT_LT(c->worldToViewportPoint({0, 0, -5}).z, 0) << "behind the camera has negative depth";

    // Turned right by 90 degrees, the camera looks down +X.
    c->transform().setEulerAngles({0, 90, 0});
    expectVec(c->worldToScreenPoint({7, 0, 0}), {400, 300, 7});
    EXPECT_GT(c->worldToScreenPoint({7, 0, -1}).x, 400) << "-Z is now to the right";
}

TEST_F(RenderCamera, ScreenWorldRoundTripPerspectiveAndOrthographic) {
    auto* c = camera();
    c->transform().setPosition({3, -2, 5});
    c->transform().setEulerAngles({20, 135, 10});
    c->fieldOfView = 50;
    c->nearClipPlane = 0.1f;
    for (bool ortho : {false, true}) {
        c->orthographic = ortho;
        c->orthographicSize = 7;
        // Depths run from near the 0.1 near plane to 250, and (0, 0) is the very corner of the
        // screen.
        for (Vec3 s : {Vec3(400, 300, 1), Vec3(0, 0, 0.5f), Vec3(799, 10, 40), Vec3(123.5f, 577, 250)}) {
            Vec3 world = c->screenToWorldPoint(s);
            expectVec(c->worldToScreenPoint(world), s, 2e-2f);
        }
        for (Vec3 p : {Vec3(3, -2, 9), Vec3(-4, 1, 2), Vec3(10, 10, -10)}) {
            Vec3 v = c->worldToViewportPoint(p);
            // A point behind the camera has no true place in the view, so only points ahead make
            // the round trip.
            if (v.z <= 0) continue;
            expectVec(c->viewportToWorldPoint(v), p, 2e-3f);
        }
    }
}

TEST_F(RenderCamera, ScreenPointToRayForAKnownFieldOfView) {
    auto* c = camera();
    c->fieldOfView = 90;
    c->nearClipPlane = 0.5f;
    pf::Ray centre = c->screenPointToRay({400, 300});
    // Rays start on the near plane, not at the camera's position.
    expectVec(centre.origin, {0, 0, 0.5f});
    expectVec(centre.direction, {0, 0, 1}, 1e-5f);

    float s = std::sqrt(0.5f);
    // The top edge lies half of 90 degrees above the axis, so y and z are equal.
    expectVec(c->screenPointToRay({400, 600}).direction, {0, s, s}, 1e-5f);
    // Horizontal half extent at distance 1 is tan(45) * aspect = 4/3.
    Vec3 right = c->screenPointToRay({800, 300}).direction;
    expectVec(right, pf::normalize(Vec3(4.f / 3.f, 0, 1)), 1e-5f);
    // The half width of 4/3 at distance 1 shrinks to 2/3 on the near plane at 0.5.
    expectVec(c->screenPointToRay({800, 300}).origin, {0.5f * 4.f / 3.f, 0, 0.5f});

    c->orthographic = true;
    c->orthographicSize = 5;
    pf::Ray o = c->screenPointToRay({800, 0});
    // Pixel (800, 0) is the bottom right corner. The size is half the view's height, so the half
    // width is 5 * 4/3; all rays run parallel to the axis.
    expectVec(o.origin, {5 * 4.f / 3.f, -5, 0.5f});
    expectVec(o.direction, {0, 0, 1});
}

TEST_F(RenderCamera, ViewportRectsShapePixelRectAspectAndScreenPoints) {
    auto* c = camera();
    c->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(c->pixelRect(), pf::Rect(400, 0, 400, 600));
    // The aspect comes from the camera's own rectangle, not from the whole screen.
    EXPECT_FLOAT_EQ(c->aspect(), 400.f / 600.f);
    // The view's centre is 400 + 400 / 2 = 600 across; screen points count from the screen's
    // corner, not the rectangle's.
    expectVec(c->worldToScreenPoint({0, 0, 3}), {600, 300, 3});
    // Taken back into the rectangle: (600 - 400) / 400 = 0.5 and 150 / 600 = 0.25.
    Vec3 vp = c->screenToViewportPoint({600, 150, 0});
    expectVec(vp, {0.5f, 0.25f, 0});

    c->rect = {-0.5f, 0.5f, 1, 1};  // clamped to the screen
    // Across, -0.5..0.5 is cut to 0..0.5, or 400 pixels; upwards, 0.5..1.5 is cut to 0.5..1, or
    // 300 pixels starting at 300.
    EXPECT_EQ(c->pixelRect(), pf::Rect(0, 300, 400, 300));
    c->setPixelRect({200, 150, 400, 300});
    EXPECT_EQ(c->rect, pf::Rect(0.25f, 0.25f, 0.5f, 0.5f));

    auto rt = std::make_shared<pf::RenderTexture>(256, 128);
    c->targetTexture = rt;
    c->rect = {0, 0, 1, 1};
    EXPECT_EQ(c->pixelRect(), pf::Rect(0, 0, 256, 128)) << "a target texture replaces the screen";
}

TEST_F(RenderCamera, OrthographicSizeOfHalfTheHeightMakesUnitsPixels) {
    w->rendering().setScreenSize(1920, 1080);
    auto* c = camera();
    c->orthographic = true;
    c->orthographicSize = 540;
    // The view is 2 * 540 = 1080 units high on 1080 pixels, so a unit is a pixel, counted from the
    // centre (960, 540).
    expectVec(c->worldToScreenPoint({100, -40, 10}), {960 + 100, 540 - 40, 10});
}

TEST_F(RenderCamera, CamerasInDepthOrderAndMainByTag) {
    auto* a = camera("A", 2);
    auto* b = camera("B", -1);
    auto* c = camera("C", 0);
    // Sorted by depth -1, 0, 2, whatever the order of creation.
    EXPECT_EQ(pf::Camera::allCameras(w.world()), (std::vector<pf::Camera*>{b, c, a}));
    EXPECT_EQ(pf::Camera::main(w.world()), nullptr) << "no camera is tagged";

    a->gameObject().tag = "MainCamera";
    c->gameObject().tag = "MainCamera";
    EXPECT_EQ(pf::Camera::main(w.world()), c) << "first tagged in depth order";
    // Disabling the component takes the camera out of both the list and the search for the main
    // one; deactivating its object, below, does the same.
    c->setEnabled(false);
    EXPECT_EQ(pf::Camera::main(w.world()), a);
    EXPECT_EQ(pf::Camera::allCameras(w.world()), (std::vector<pf::Camera*>{b, a}));
    a->gameObject().setActive(false);
    EXPECT_EQ(pf::Camera::main(w.world()), nullptr);
    w->destroy(&b->gameObject());
    w.frame();
    // B is destroyed, A's object is inactive and C is disabled, so none is left.
    EXPECT_TRUE(pf::Camera::allCameras(w.world()).empty());
}

// ---- the service ----

class RenderService : public ::testing::Test {
protected:
    void SetUp() override { w->rendering().setScreenSize(800, 600); }
    pf::MeshRenderer* cube(const char* name, Vec3 at) {
        auto* o = w.object(name);
        o->transform().setPosition(at);
        auto mesh = std::make_shared<pf::Mesh>();
        // Two opposite corners are enough to give the bounds of a unit cube; there are no
        // triangles.
        mesh->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
        mesh->recalculateBounds();
        o->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
        return o->addComponent<pf::MeshRenderer>();
    }
    wpt::TestWorld w;
};

class VisibilityProbe : public pf::Component {
public:
    int shown = 0, hidden = 0;
    void OnBecameVisible() { ++shown; }
    void OnBecameInvisible() { ++hidden; }
    static void describe(pf::ClassBuilder<VisibilityProbe>& c) {
        // Messages are bound by name here, which is why the class is registered before the
        // component is added.
        c.message("OnBecameVisible", &VisibilityProbe::OnBecameVisible);
        c.message("OnBecameInvisible", &VisibilityProbe::OnBecameInvisible);
    }
};
TEST_F(RenderService, VisibleLastFrameFollowsCamerasAndCullingMasks) {
    auto* cam = w.object("Cam")->addComponent<pf::Camera>();
    auto* front = cube("Front", {0, 0, 10});
    auto* behind = cube("Behind", {0, 0, -10});
    auto* edge = cube("Edge", {0, 0, 0.1f});  // straddles the near plane
    pf::registerClass<VisibilityProbe>("VisibilityProbe");
    auto* probe = front->gameObject().addComponent<VisibilityProbe>();
    EXPECT_FALSE(front->isVisible()) << "nothing is visible before a frame was drawn";
    w.frame();
    EXPECT_TRUE(front->isVisible());
    EXPECT_FALSE(behind->isVisible());
    EXPECT_TRUE(edge->isVisible());
    // Exactly one message for the change from hidden to visible.
    EXPECT_EQ(probe->shown, 1);

    front->gameObject().setLayer(5);
    // Each bit of the mask stands for a layer; clearing bit 5 hides Front, which was just moved to
    // layer 5.
    cam->cullingMask = ~(1u << 5);
    w.frame();
    EXPECT_FALSE(front->isVisible());
    EXPECT_EQ(probe->hidden, 1);

    cam->cullingMask = ~0u;
    // The mask is full again, so the camera alone would show Front and not Behind; the hook
    // reverses both answers.
    w->rendering().visibilityHook = [&](pf::Renderer& r) { return &r == behind; };
    w.frame();
    EXPECT_TRUE(behind->isVisible()) << "the hook decides when installed";
    EXPECT_FALSE(front->isVisible());
    behind->setEnabled(false);
    // Disabling takes effect at once, with no frame in between.
    EXPECT_FALSE(behind->isVisible());
}

TEST_F(RenderService, WorldBoundsFollowTheTransform) {
    auto* r = cube("Box", {1, 2, 3});
    r->transform().setLocalScale({2, 1, 1});
    r->transform().setEulerAngles({0, 90, 0});
    pf::Bounds b = r->bounds();
    expectVec(b.center, {1, 2, 3});
    // Scaling makes the half extents (1, 0.5, 0.5), and the quarter turn about Y swings the long X
    // side onto world Z.
    expectVec(b.extents, {0.5f, 0.5f, 1.f});
}

TEST_F(RenderService, GlobalsFogQualityAndScreenSettingsAreKept) {
    auto& rd = w->rendering();
    rd.setGlobalFloat("_isMac", 0);
    rd.setGlobalFloat("_UndaraIsLinear", 1);
    rd.setGlobalColor("_Tint", {1, 0.5f, 0, 1});
    EXPECT_TRUE(rd.hasGlobal("_isMac"));
    EXPECT_FLOAT_EQ(rd.globalFloat("_UndaraIsLinear"), 1.f);
    EXPECT_EQ(rd.globalVector("_Tint"), pf::Vec4(1, 0.5f, 0, 1));
    EXPECT_FALSE(rd.hasGlobal("_isHDR"));
    // An unset global reads as 0, just like one set to 0, so only hasGlobal tells them apart.
    EXPECT_FLOAT_EQ(rd.globalFloat("_isHDR"), 0.f);

    rd.fog.enabled = true;
    rd.fog.color = {0.2f, 0.4f, 0.8f, 0.5f};
    rd.fog.density = 0.1f;
    EXPECT_EQ(w->rendering().fog.color, pf::Color(0.2f, 0.4f, 0.8f, 0.5f));

    rd.setQualityLevel(9);
    // Levels are clamped to 0..5: 9 becomes 5 and -2 becomes 0.
    EXPECT_EQ(rd.qualityLevel(), 5);
    rd.setQualityLevel(-2);
    EXPECT_EQ(rd.qualityLevel(), 0);
    rd.increaseQualityLevel();
    // One step up from 0 is level 1, which also indexes the list of names.
    EXPECT_EQ(pf::Rendering::qualityNames()[size_t(rd.qualityLevel())], "Fast");

    pf::log::clear();
    rd.setScreenSize(0, 100);
    // One bad dimension refuses the whole call, so the valid height of 100 is not taken either.
    EXPECT_EQ(rd.screenWidth(), 800);
    EXPECT_EQ(rd.screenHeight(), 600);
    EXPECT_EQ(pf::log::count("not positive"), 1u);
}

TEST_F(RenderService, LightsAndProjectorsKeepTheirSettings) {
    auto* l = w.object("Sun")->addComponent<pf::Light>();
    l->type = pf::LightType::Spot;
    l->spotAngle = 155;
    l->cullingMask = 1u << 4;
    auto cookie = std::make_shared<pf::Texture2D>(4, 4);
    l->cookie = cookie;
    EXPECT_EQ(pf::Light::allLights(w.world()), std::vector<pf::Light*>{l});
    l->setEnabled(false);
    // The list holds enabled lights only, as with cameras.
    EXPECT_TRUE(pf::Light::allLights(w.world()).empty());

    auto* p = w.object("Caustics")->addComponent<pf::Projector>();
    EXPECT_EQ(p->material, nullptr);
    p->material = w->rendering().createMaterial("Caustics Material", "Lumo/Water Shader/Caustics");
    // The first argument names the material; the second is the shader's name and does not show up
    // here.
    EXPECT_EQ(p->material->name, "Caustics Material");
}

}  // namespace
