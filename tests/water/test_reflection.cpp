// The water's mirror camera: the mirrored pose, the clip at the water plane, and the component
// that keeps the camera and its texture for the surface.
#include <gtest/gtest.h>

#include "WaterScene.h"
#include "water/WaterReflection.h"

namespace {

using pf::Vec3;
using pf::Vec4;
using water::WaterReflection;

TEST(WaterMirror, PoseIsTheViewerReflectedInThePlane) {
    wpt::TestWorld w;
    auto* v = w.object("Viewer");
    v->transform().setPosition({2, 5, -3});
    v->transform().setEulerAngles({30, 40, 0});
    Vec3 p;
    pf::Quat q;
    // The plane lies at height 1 and the viewer at 5, so the mirrored height is 2 x 1 - 5 = -3,
    // while x and z stay as they are.
    WaterReflection::mirrorPose(v->transform(), 1, p, q);
    EXPECT_TRUE(pf::approx(p, {2, -3, -3}));
    // Forward alone would leave the roll open, so up is checked too. A rotation cannot hold a
    // reflection: with forward and up both mirrored, its right axis comes out opposite to the
    // mirrored right, which is why the projection has to swap left and right.
    const Vec3 f = pf::rotate(q, pf::vec::forward), u = pf::rotate(q, pf::vec::up);
    const Vec3 vf = v->transform().forward(), vu = v->transform().up();
    EXPECT_TRUE(pf::approx(f, {vf.x, -vf.y, vf.z}));
    EXPECT_TRUE(pf::approx(u, {vu.x, -vu.y, vu.z}));
}

TEST(WaterMirror, ProjectionClipsAtThePlaneAndSwapsLeftAndRight) {
    const pf::Mat4 P = glm::perspectiveLH_NO(glm::radians(60.f), 1.5f, 0.3f, 100.f);
    // Camera space: a plane 2 in front of the camera facing away from it (points past z = 2 kept).
    const Vec4 plane(0, 0, 1, -2);
    const pf::Mat4 M = WaterReflection::clippedMirrorProjection(P, plane);
    auto clip = [&](Vec3 c) { return M * Vec4(c, 1); };
    auto inside = [](Vec4 c) { return c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && std::abs(c.z) <= c.w; };
    // The plane gives z - 2 for a point on the axis: -1 here, then -0.05 and 0.05 on its two
    // sides, and 48 deep inside.
    EXPECT_FALSE(inside(clip({0, 0, 1}))) << "between the camera and the plane: clipped";
    EXPECT_FALSE(inside(clip({0, 0, 1.95f})));
    EXPECT_TRUE(inside(clip({0, 0, 2.05f}))) << "just past the plane";
    EXPECT_TRUE(inside(clip({0, 0, 50}))) << "deep inside the view";
    // Depth is left out of the comparison, because moving the near plane onto the water changes z;
    // x and y after the division by w must stay the same apart from the sign of x.
    const Vec4 a = clip({1, 0.5f, 10}), b = P * Vec4(1, 0.5f, 10, 1);
    EXPECT_NEAR(a.x / a.w, -b.x / b.w, 1e-5f) << "mirrored left to right";
    EXPECT_NEAR(a.y / a.w, b.y / b.w, 1e-5f);
}

struct MirrorScene : wtest::WaterScene {
    WaterReflection* mirror = nullptr;
    MirrorScene() : WaterScene(1) {
        module->kilnVersionIndex = 2;  // a tier that reflects
        w->beginLoading();
        mirror = reflectionChild->addComponent<WaterReflection>();
        w->endLoading();
        w->awakeLoaded({reflectionChild});
        w->rendering().setScreenSize(200, 100);
        water->transform().setPosition({0, 1, 0});
        cameraObject->transform().setPosition({1, 4, -6});
        cameraObject->transform().setEulerAngles({25, 10, 0});
    }
};

class WaterMirrorCamera : public ::testing::Test {
protected:
    wtest::DataFolder data{"mirror"};
};

TEST_F(WaterMirrorCamera, KeepsAMirroredCameraDrawingIntoThePlanesTexture) {
    MirrorScene s;
    s.frames(5);
    pf::Camera* cam = s.mirror->reflectionCamera();
    ASSERT_TRUE(cam);
    ASSERT_TRUE(s.mirror->texture());
    EXPECT_EQ(cam->targetTexture, s.mirror->texture());
    EXPECT_EQ(s.mirror->texture()->width(), 100) << "half the screen";
    EXPECT_EQ(s.mirror->texture()->height(), 50);
    auto* planeRenderer = s.reflectionChild->getComponent<pf::MeshRenderer>();
    EXPECT_FALSE(planeRenderer->enabled()) << "the plane itself is not drawn";
    EXPECT_EQ(planeRenderer->sharedMaterial()->getTexture("_ReflectionTex"), s.mirror->texture());
    EXPECT_EQ(s.M()->getTexture("_ReflectionTex"), s.mirror->texture()) << "the surface took it";
    EXPECT_FLOAT_EQ(s.M()->getFloat("useReflection"), 1);

    EXPECT_TRUE(cam->isActiveAndEnabled());
    // The water is at height 1 and the camera at 4, so the mirror camera sits at 2 x 1 - 4 = -2.
    EXPECT_TRUE(pf::approx(cam->transform().position(), {1, -2, -6}));
    EXPECT_FALSE(cam->cullingMask & (1u << water::kWaterLayer)) << "the water does not mirror itself";
    EXPECT_TRUE(cam->hasProjectionOverride());
    EXPECT_FLOAT_EQ(cam->aspect(), s.camera->aspect());
    EXPECT_NE(pf::Camera::main(s.w.world()), cam);

    // Under the water there is nothing to mirror; a tier without reflections puts it to sleep.
    s.cameraObject->transform().setPosition({1, 0.5f, -6});
    // Height 0.5 is below the water at 1, and a single frame must be enough to switch the mirror
    // camera off.
    s.frames(1);
    EXPECT_FALSE(cam->isActiveAndEnabled());
    s.cameraObject->transform().setPosition({1, 4, -6});
    s.frames(1);
    EXPECT_TRUE(cam->isActiveAndEnabled());
    s.module->kilnVersionIndex = 0;
    s.frames(1);
    EXPECT_FALSE(cam->isActiveAndEnabled());
    s.module->kilnVersionIndex = 3;
    // Tier 3 reflects like tier 2, so the same camera must wake up again. Two frames are allowed
    // for this, against one for going to sleep.
    s.frames(2);
    EXPECT_TRUE(cam->isActiveAndEnabled());

    // The texture follows the screen's size.
    s.w->rendering().setScreenSize(640, 360);
    s.frames(1);
    EXPECT_EQ(s.mirror->texture()->width(), 320);
    // If a resize made a new texture without handing it to the camera, the camera would go on
    // drawing into the old one.
    EXPECT_EQ(cam->targetTexture, s.mirror->texture());
}

}  // namespace
