// The pointer dispatcher: picking through the topmost camera, the message sequences of hover,
// press, drag, click and selection for the mouse and for the first touch, the click tolerance,
// typed text and deselection.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "ui/SGMouse.h"
#include "ui/UiFixture.h"

namespace {

using pf::Vec2;
using pf::Vec3;
using Log = std::vector<std::string>;
using ui::SGMouse;

// Serves as a layer number for objects and, shifted to 1u << 5 = 32, as the one mask bit that the
// two cameras split between them.
constexpr int kUiLayer = 5;
// Screen centre of the interface camera; one world unit is one pixel there.
constexpr float kCx = 400, kCy = 240;

// Kept apart from the gtest fixture so that a test can also build a scene as a plain local, as the
// click test does once per case.
class MouseScene : public uit::UiWorld {
public:
    // An interface camera (depth 1, orthographic, the UI layer) over a game camera (depth 0).
    void cameras(bool touch = false) {
        if (touch) touchScreen();
        pf::GameObject* hud = w.object("HudCamera");
        hudCam = hud->addComponent<pf::Camera>();
        hudCam->orthographic = true;
        // The orthographic size is half the visible height in world units, so half the screen
        // height in pixels gives the one-unit-per-pixel scale that button() counts on.
        hudCam->orthographicSize = kHeight / 2.f;
        hudCam->depth = 1;
        hudCam->cullingMask = 1u << kUiLayer;
        hudMouse = hud->addComponent<SGMouse>();

        pf::GameObject* game = w.object("GameCamera");
        // Far to the side of the interface camera, so the two scenes do not overlap; gameBox()
        // uses the same x to put its crate straight ahead of this camera.
        game->transform().setPosition({1000, 0, 0});
        gameCam = game->addComponent<pf::Camera>();
        gameCam->cullingMask = ~(1u << kUiLayer);
        gameMouse = game->addComponent<SGMouse>();
    }
    // A button of w x h pixels centred on screen point (x, y), on the interface layer.
    uit::MessageLog* button(const std::string& name, float x, float y, float width = 100, float height = 40) {
        pf::GameObject* o = w.object(name);
        o->setLayer(kUiLayer);
        // Taking off the screen centre turns pixels into world units: a button at (200, 240) lands
        // at (-200, 0), and z = 10 puts it in front of the camera.
        o->transform().setPosition({x - kCx, y - kCy, 10});
        o->addComponent<pf::BoxCollider>()->size = {width, height, 1};
        return o->addComponent<uit::MessageLog>();
    }
    uit::MessageLog* gameBox() {
        pf::GameObject* o = w.object("Crate");
        o->transform().setPosition({1000, 0, 20});
        o->addComponent<pf::BoxCollider>()->size = {30, 30, 1};
        return o->addComponent<uit::MessageLog>();
    }
    // The pointer moves and a frame runs at once. press() and release() work the same way, so each
    // step is dispatched in its own frame and the order of the logged messages is fixed.
    void pointer(float x, float y) {
        w->input().setPointer(x, y);
        w.frame();
    }
    void press() {
        w->input().pressMouse(0);
        w.frame();
    }
    void release() {
        w->input().releaseMouse(0);
        w.frame();
    }

    pf::Camera *hudCam = nullptr, *gameCam = nullptr;
    SGMouse *hudMouse = nullptr, *gameMouse = nullptr;
};

class MouseTest : public ::testing::Test, public MouseScene {};

TEST_F(MouseTest, TheTopmostCameraThatHitsSomethingPicksAndHandlesEvents) {
    // Asked before cameras() runs, while the world holds no SGMouse, so the static lookups have to
    // answer from an empty list.
    EXPECT_EQ(SGMouse::eventHandler(w.world()), nullptr);
    EXPECT_EQ(SGMouse::position(w.world()), Vec3(0, 0, 0)) << "no dispatcher: no position";
    EXPECT_EQ(SGMouse::mainCamera(w.world()), nullptr);

    cameras();
    uit::MessageLog* ok = button("Ok", kCx, kCy);
    uit::MessageLog* crate = gameBox();
    w.frame();
    ASSERT_EQ(SGMouse::mList(w.world()), (std::vector<SGMouse*>{hudMouse, gameMouse})) << "deepest camera first";
    EXPECT_TRUE(hudMouse->handlesEvents());
    EXPECT_FALSE(gameMouse->handlesEvents());
    EXPECT_EQ(SGMouse::mainCamera(w.world()), hudCam);
    EXPECT_EQ(hudMouse->layerMask, 1u << kUiLayer) << "an empty mask takes the camera's";

    struct Case {
        Vec3 at;
        pf::GameObject* want;
        const char* what;
    };
    // The button is 40 high around y = 240 and so ends at 260. The point at y = 270 misses it, and
    // the pick falls through to the crate behind.
    const Case cases[] = {
        {{kCx, kCy, 0}, &ok->gameObject(), "over the button and the crate: the interface wins"},
        {{kCx, kCy + 30, 0}, &crate->gameObject(), "past the button: the game camera's ray"},
        {{20, 20, 0}, nullptr, "nothing under the pointer"},
        {{-5, kCy, 0}, nullptr, "off the screen: no viewport holds it"},
    };
    for (const Case& c : cases) EXPECT_EQ(SGMouse::GetObject(w.world(), c.at), c.want) << c.what;

    // kCx is the middle of the screen, 0.5 of its width, which lies left of the viewport's new
    // start at 0.75.
    hudCam->rect = {0.75f, 0, 0.25f, 1};  // the interface camera now covers the right quarter only
    EXPECT_EQ(SGMouse::GetObject(w.world(), {kCx, kCy, 0}), &crate->gameObject())
        << "outside a camera's viewport that camera is skipped";
    // The full viewport comes back first, so that in the next check only the disabled dispatcher
    // can explain why the button is no longer picked.
    hudCam->rect = {0, 0, 1, 1};

    hudMouse->setEnabled(false);
    EXPECT_EQ(SGMouse::eventHandler(w.world()), gameMouse);
    EXPECT_EQ(SGMouse::GetObject(w.world(), {kCx, kCy, 0}), &crate->gameObject()) << "a disabled dispatcher does not pick";
}

TEST_F(MouseTest, AClickIsAPressAndReleaseThatMovedNoFurtherThanTheTolerance) {
    struct Case {
        bool touch;
        float move;
        bool clicks;
        const char* what;
    };
    // The limits are 5 pixels for the mouse and 30 for touch, both inclusive. The rows sit just
    // below, on and just above each one.
    const Case cases[] = {
        {false, 3, true, "mouse, 3 pixels"},
        {false, 5, true, "mouse, exactly the tolerance"},
        {false, 6, false, "mouse, 6 pixels"},
        {true, 29, true, "touch, 29 pixels"},
        {true, 30, true, "touch, exactly the tolerance"},
        {true, 31, false, "touch, 31 pixels"},
    };
    for (const Case& c : cases) {
        MouseScene s;  // each case in a world of its own: no selection or hover carries over
        s.cameras(c.touch);
        // At 200 pixels wide the button reaches 100 to either side of its centre, so even the
        // 31-pixel move ends over it and only the distance decides about the click.
        uit::MessageLog* ok = s.button("Ok", kCx, kCy, 200, 100);
        Log want;
        if (!c.touch) {
            s.pointer(kCx, kCy);
            s.press();
            s.pointer(kCx + c.move, kCy);
            s.release();
            // The cast to int matters for the text: std::to_string on the float 3 would give
            // "3.000000", while the log is compared with "OnDrag(3,0)".
            want = {"OnHover(true)", "OnPress(true)", "OnDrag(" + std::to_string(int(c.move)) + ",0)", "OnPress(false)",
                    "OnSelect(true)"};
        } else {
            pf::Input& in = s.w->input();
            s.w.frame();
            // Begin, move and end get a frame each. A finger needs no pointing step before it
            // presses, so this list has no OnHover entry.
            in.addTouch(0, {kCx, kCy});
            s.w.frame();
            in.moveTouch(0, {kCx + c.move, kCy});
            s.w.frame();
            in.endTouch(0);
            s.w.frame();
            want = {"OnPress(true)", "OnDrag(" + std::to_string(int(c.move)) + ",0)", "OnPress(false)", "OnSelect(true)"};
        }
        // OnClick comes after OnSelect(true), so it can simply be appended. A move beyond the
        // tolerance loses this last message and nothing else.
        if (c.clicks) want.push_back("OnClick");
        EXPECT_EQ(ok->got, want) << c.what;
        EXPECT_EQ(s.hudMouse->mSel.get(), &ok->gameObject()) << c.what << ": selected either way";
    }
}

TEST_F(MouseTest, ReleasingOverAnotherObjectNeitherClicksNorSelects) {
    cameras();
    uit::MessageLog* a = button("A", 200, kCy);
    uit::MessageLog* b = button("B", 600, kCy);
    pointer(200, kCy);
    press();
    pointer(600, kCy);
    release();
    // The drag is 600 - 200 = 400 in one frame. A stays the pressed object while the pointer is
    // over B, so it gets its OnPress(false) first and loses the hover only after that.
    EXPECT_EQ(a->got, (Log{"OnHover(true)", "OnPress(true)", "OnDrag(400,0)", "OnPress(false)", "OnHover(false)"}));
    EXPECT_EQ(b->got, (Log{"OnHover(true)"})) << "no hover for B while A was held; at the release it gets it";
    EXPECT_FALSE(hudMouse->mSel);
}

TEST_F(MouseTest, OnTouchTheFirstFingerPointsAndNothingHovers) {
    cameras(true);
    uit::MessageLog* a = button("A", 200, kCy);
    uit::MessageLog* b = button("B", 600, kCy);
    pf::Input& in = w->input();
    in.addTouch(0, {200, kCy});
    in.addTouch(1, {600, kCy});  // a second finger is ignored
    w.frame();
    // The ignored finger lifts first, while the other still holds A. This must neither release A
    // nor send anything to B.
    in.endTouch(1);
    w.frame();
    in.endTouch(0);
    w.frame();
    EXPECT_EQ(a->got, (Log{"OnPress(true)", "OnPress(false)", "OnSelect(true)", "OnClick"}));
    EXPECT_TRUE(b->got.empty());
    w.frame();
    EXPECT_FALSE(hudMouse->mMouse) << "no finger: nothing under the pointer";
}

TEST_F(MouseTest, APressElsewhereOrEscapeEndsTheSelectionAndTypedTextGoesToTheSelected) {
    cameras();
    uit::MessageLog* a = button("A", 200, kCy);
    pointer(200, kCy);
    press();
    release();
    // Both characters are queued before the frame runs and reach the selected object as a single
    // OnInput(ab).
    w->input().typeText("ab");
    w.frame();
    w.frame();  // nothing typed: no message
    pointer(20, 20);
    press();
    release();
    w->input().typeText("c");
    w.frame();
    EXPECT_EQ(a->got, (Log{"OnHover(true)", "OnPress(true)", "OnPress(false)", "OnSelect(true)", "OnClick",
                           "OnInput(ab)", "OnHover(false)", "OnSelect(false)"}))
        << "a press on empty space only deselects; text after that goes nowhere";

    // The press on empty space dropped the selection, so clicking A again sends a fresh
    // OnSelect(true) rather than passing over an object already selected.
    a->got.clear();
    pointer(200, kCy);
    press();
    release();
    // The pointer still rests on A, so Escape ends the selection alone and no OnHover(false)
    // follows.
    w->input().tap(pf::Key::Escape);
    w.frame();
    EXPECT_EQ(a->got, (Log{"OnHover(true)", "OnPress(true)", "OnPress(false)", "OnSelect(true)", "OnClick", "OnSelect(false)"}));
    EXPECT_FALSE(hudMouse->mSel);
}

TEST_F(MouseTest, PickingFollowsThePhysicsStepsAndObjectsGoneReadAsNone) {
    cameras();
    uit::MessageLog* a = button("A", 200, kCy);
    pointer(200, kCy);
    EXPECT_EQ(hudMouse->mMouse.get(), &a->gameObject());
    w->input().setPointer(20, 20);
    // Calls the world's own frame instead of the fixture's w.frame(), which would pick again and
    // find nothing at (20, 20).
    w->frame(0.02, 0);  // a frame without a physics step keeps the last pick
    EXPECT_EQ(hudMouse->mMouse.get(), &a->gameObject());
    pointer(200, kCy);
    press();
    // A goes while the mouse button is still held on it. From here on the pointer a must not be
    // read, so the checks look at the dispatcher only.
    w->destroy(&a->gameObject());
    w.frame();
    release();  // the pressed object is gone: nothing to tell, nothing breaks
    EXPECT_FALSE(hudMouse->mDown);
    EXPECT_FALSE(hudMouse->mSel);
}

}  // namespace
