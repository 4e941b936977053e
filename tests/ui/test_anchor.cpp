// Anchoring objects to a camera's viewport corners and edges, and stretching over it.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "ui/SGAnchor.h"
#include "ui/UiFixture.h"

namespace {

using pf::Vec3;
using Side = ui::SGAnchor::Side;

class AnchorTest : public ::testing::Test, public uit::UiWorld {
protected:
    pf::Camera* camera(bool orthographic = false) {
        auto* c = w.object("HudCamera")->addComponent<pf::Camera>();
        c->orthographic = orthographic;
        // Half the screen height, 240, so an orthographic camera shows one world unit per pixel.
        c->orthographicSize = kHeight / 2.f;
        return c;
    }
    // Projects the world point back through the camera, so the checks are in pixels with z as the
    // distance from the camera, whatever the projection.
    static void expectScreen(const pf::Camera& cam, const Vec3& world, const Vec3& screen, const std::string& what) {
        const Vec3 s = cam.worldToScreenPoint(world);
        EXPECT_NEAR(s.x, screen.x, 1e-2f) << what;
        EXPECT_NEAR(s.y, screen.y, 1e-2f) << what;
        EXPECT_NEAR(s.z, screen.z, 1e-3f) << what;
    }
};

TEST_F(AnchorTest, EachSideHoldsItsObjectAtItsCornerOfTheViewport) {
    struct Case {
        Side side;
        pf::Rect viewport;
        Vec3 screen;
        const char* what;
    };
    // The x offset is added whole, but the y offset is scaled by the same factor as the height. In
    // the quarter viewport the bottom left gives x = 400 + 30 = 430 and y = 0.5 * (480 - 10) =
    // 235; at a bottom edge of 0 the y offset vanishes.
    const Vec3 offset{30, 10, 5};
    const Case cases[] = {
        {Side::TopRight, {0, 0, 1, 1}, {830, 470, 5}, "top right"},
        {Side::Top, {0, 0, 1, 1}, {30, 470, 5}, "top: the left factor, no centring"},
        {Side::TopLeft, {0, 0, 1, 1}, {30, 470, 5}, "top left"},
        {Side::Left, {0, 0, 1, 1}, {30, 0, 5}, "left: the bottom edge"},
        {Side::BottomLeft, {0, 0, 1, 1}, {30, 0, 5}, "bottom left: y offset has no effect"},
        {Side::Bottom, {0, 0, 1, 1}, {30, 0, 5}, "bottom"},
        {Side::BottomRight, {0, 0, 1, 1}, {830, 0, 5}, "bottom right"},
        {Side::Right, {0, 0, 1, 1}, {830, 0, 5}, "right"},
        {Side::TopRight, {0.5f, 0.5f, 0.5f, 0.5f}, {830, 470, 5}, "a quarter viewport's top right"},
        {Side::BottomLeft, {0.5f, 0.5f, 0.5f, 0.5f}, {430, 235, 5}, "a quarter viewport's bottom left"},
    };
    for (const Case& c : cases) {
        const Vec3 p = ui::SGAnchor::ScreenPoint(c.side, offset, c.viewport, kWidth, kHeight);
        EXPECT_EQ(p, c.screen) << c.what;
    }
}

TEST_F(AnchorTest, AnAnchorUnderTheCameraFindsItAndFollowsTheScreen) {
    pf::Camera* cam = camera();
    auto* a = w.object("Corner", &cam->gameObject())->addComponent<ui::SGAnchor>();
    a->side = Side::TopRight;
    // From the top right corner this gives 800 - 20 = 780 and 480 - 10 = 470, five units in front
    // of the camera.
    a->offset = {-20, 10, 5};
    w.frame();
    ASSERT_EQ(a->hudCamera.get(), cam) << "taken from the ancestors";
    expectScreen(*cam, a->transform().position(), {780, 470, 5}, "800 x 480");

    // Only the screen changes here, so the anchor has to place itself again on a later frame: 1024
    // - 20 = 1004 and 768 - 10 = 758.
    w->rendering().setScreenSize(1024, 768);
    w.frame();
    expectScreen(*cam, a->transform().position(), {1004, 758, 5}, "the screen grew");

    // The world does hold a camera, but not among this object's ancestors, so the anchor must not
    // pick it up from elsewhere.
    pf::GameObject* loose = w.object("Loose");
    loose->transform().setPosition({1, 2, 3});
    loose->addComponent<ui::SGAnchor>()->side = Side::TopRight;
    w.frames(2);
    EXPECT_EQ(loose->transform().position(), Vec3(1, 2, 3)) << "no camera: nothing happens";
}

TEST_F(AnchorTest, StretchingFromTheTopLeftCoversTheViewport) {
    pf::Camera* cam = camera(true);
    pf::GameObject* centre = w.object("Centre", &cam->gameObject());
    centre->transform().setLocalPosition({0, 0, 5});
    pf::GameObject* back = w.object("Backdrop", centre);
    auto* a = back->addComponent<ui::SGAnchor>();
    a->side = Side::TopLeft;
    a->offset = {0, 0, 5};
    a->stretchToFill = true;
    w.frame();
    // The camera's view is 480 units high and 480 * 800 / 480 = 800 wide, and the parents are
    // unscaled, so the local scale equals the screen size in pixels.
    const Vec3 s = back->transform().localScale();
    EXPECT_NEAR(s.x, 800, 1e-2f);
    EXPECT_NEAR(s.y, 480, 1e-2f);
    EXPECT_EQ(s.z, 1);

    a->side = Side::BottomLeft;  // stretching only applies from the top-left corner
    // Clears the 800 x 480 left by the first frame; otherwise an old stretch could not be told
    // from a new one.
    back->transform().setLocalScale({1, 1, 1});
    w.frame();
    EXPECT_EQ(back->transform().localScale(), Vec3(1, 1, 1));
}

}  // namespace
