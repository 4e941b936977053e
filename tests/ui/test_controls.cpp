// Controls answering the pointer messages: button colour feedback, the generic message and
// state buttons with the components that follow a state, the click sound and the drag line.
#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "ui/SGButtonHighlight.h"
#include "ui/SGClickSound.h"
#include "ui/SGMouseDragIndicator.h"
#include "ui/SGSendMessage.h"
#include "ui/SGSendMessageInt.h"
#include "ui/SGSetState.h"
#include "ui/SGStateColor.h"
#include "ui/SGStatePosition.h"
#include "ui/SGStateRotation.h"
#include "ui/UiFixture.h"

namespace {

using pf::Color;
using pf::Vec3;
using Log = std::vector<std::string>;

// Exercises interface components through the messages and pointer input they react to, in a small
// world stepped by hand. A test puts a component on a widget or object, sends it OnHover, OnPress,
// OnClick or OnState by name, runs frames and reads back a colour, a transform, a message log or a
// sound history. Messages change state at once, while colours and transforms cover only a fraction
// of the remaining distance per frame. Some tests therefore compare one frame with an exact blend,
// then run hundreds of frames before comparing with the end value.
class ControlsTest : public ::testing::Test, public uit::UiWorld {
protected:
    pf::MaterialPtr mat = material("Buttons");
    // Compares with a tolerance per channel, because a colour blended over many frames gathers
    // rounding and only comes close to its goal.
    static void expectColor(const Color& got, const Color& want, const std::string& what) {
        EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
        EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
        EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
        EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
    }
};

TEST_F(ControlsTest, AHighlightFadesTheWidgetByPressThenHoverThenItsOwnColour) {
    auto* s = widget("Button", mat);
    s->color = {0.2f, 0.2f, 0.2f, 1};
    auto* h = s->gameObject().addComponent<ui::SGButtonHighlight>();
    // The widget's colour has to be set before this frame, since the highlight takes its normal
    // colour from the widget when it starts.
    w.frame();
    EXPECT_EQ(h->mNormal, Color(0.2f, 0.2f, 0.2f, 1)) << "the widget's colour at start";

    // Each frame of 0.02 s moves a tenth of the way (factor 0.02 x 5).
    s->gameObject().sendMessage("OnHover", true);
    w.frame();
    expectColor(s->color, pf::lerp(Color(0.2f, 0.2f, 0.2f, 1), h->highlighted, 0.1f), "hovered");
    s->gameObject().sendMessage("OnPress", true);
    // At a tenth per frame, 200 frames leave 0.9^200 of the distance, under one part in a billion
    // and far below the tolerance.
    w.frames(200);
    expectColor(s->color, h->pressed, "pressed wins over hovered");
    // OnHover(true) was not withdrawn, so releasing must fall back to the highlighted colour and
    // not straight to normal.
    s->gameObject().sendMessage("OnPress", false);
    w.frames(200);
    expectColor(s->color, h->highlighted, "still hovered");
    s->gameObject().sendMessage("OnHover", false);
    w.frames(200);
    expectColor(s->color, h->mNormal, "back to normal");

    w->frame(1.0, 0);  // a long frame does not overshoot
    expectColor(s->color, h->mNormal, "clamped factor");
}

TEST_F(ControlsTest, ButtonsSendToTheirTargetOrThemselvesAndToActiveChildrenWhenAsked) {
    pf::GameObject* target = w.object("Target");
    auto* tLog = target->addComponent<uit::MessageLog>();
    pf::GameObject* child = w.object("Child", target);
    auto* cLog = child->addComponent<uit::MessageLog>();
    pf::GameObject* hidden = w.object("Hidden", target);
    auto* hLog = hidden->addComponent<uit::MessageLog>();
    // The log stays on the inactive object, so an empty log at the end proves that the message
    // passed it by.
    hidden->setActive(false);

    pf::GameObject* b = w.object("Button");
    auto* own = b->addComponent<uit::MessageLog>();
    // Neither a target nor a function name is set here, so the test also fixes the defaults:
    // OnSendMessage, sent to the button itself.
    auto* plain = b->addComponent<ui::SGSendMessage>();
    auto* withInt = b->addComponent<ui::SGSendMessageInt>();
    withInt->target = target;
    withInt->functionName = "Pick";
    withInt->valueToSend = 7;
    withInt->includeChildren = true;
    auto* state = b->addComponent<ui::SGSetState>();
    state->target = target;
    state->state = 2;

    // One click reaches the three sending components as well as the button's own log, which is why
    // that log holds OnClick first and then the message sent back.
    b->sendMessage("OnClick");
    EXPECT_EQ(own->got, (Log{"OnClick", "OnSendMessage"})) << "no target: the button's own object";
    EXPECT_EQ(tLog->got, (Log{"Pick(7)", "OnState(2)"}));
    // The child got Pick(7) because of includeChildren, but not OnState(2), which went to the
    // target alone.
    EXPECT_EQ(cLog->got, (Log{"Pick(7)"})) << "children only when asked";
    EXPECT_TRUE(hLog->got.empty()) << "inactive children are left out";

    plain->functionName = "NoSuchHandler";
    EXPECT_NO_THROW(b->sendMessage("OnClick")) << "a missing receiver is not an error";
}

TEST_F(ControlsTest, StateComponentsApproachTheActiveOrInactiveValue) {
    auto* s = widget("Tab", mat);
    pf::GameObject* o = &s->gameObject();
    auto* col = o->addComponent<ui::SGStateColor>();
    col->activeState = 1;
    col->activeColor = {1, 0, 0, 1};
    col->inactiveColor = {0, 0, 1, 1};
    auto* pos = o->addComponent<ui::SGStatePosition>();
    pos->activeState = 1;
    pos->activePos = {0, 100, 0};
    pos->inactivePos = {0, -100, 0};
    auto* rot = o->addComponent<ui::SGStateRotation>();
    rot->activeState = 1;
    rot->activeRot = {0, 0, 90};
    // Half the speed of the other two: 0.02 x 5 is a tenth per frame, which 300 frames still bring
    // to the end.
    rot->animationSpeed = 5;

    w.frame();  // state 0: inactive values, a fifth of the way (0.02 x 10)
    expectColor(s->color, pf::lerp(Color(1, 1, 1, 1), Color(0, 0, 1, 1), 0.2f), "inactive colour");
    // The widget starts at y 0, and a fifth of the way to -100 is -20.
    EXPECT_NEAR(o->transform().localPosition().y, -20, 1e-4f);

    // The one message is handled by all three state components, each with its own copy of the
    // state.
    o->sendMessage("OnState", 1);
    EXPECT_EQ(col->currentState, 1);
    EXPECT_EQ(rot->currentState, 1);
    w.frames(300);
    expectColor(s->color, col->activeColor, "active colour");
    EXPECT_NEAR(o->transform().localPosition().y, 100, 1e-3f);
    // Measured as the angle between two rotations, because different Euler angles can describe the
    // same rotation.
    EXPECT_LT(pf::angle(o->transform().localRotation(), pf::euler(0, 0, 90)), 0.01f);

    // The active state is matched by equality: 3 is as inactive as 0, although it lies above 1.
    o->sendMessage("OnState", 3);
    w.frames(300);
    EXPECT_LT(pf::angle(o->transform().localRotation(), pf::identity()), 0.01f) << "the inactive rotation";
}

TEST_F(ControlsTest, AClickSoundPlaysOnceOnTheMainCameraAndNeedsAClipAndACamera) {
    pf::GameObject* b = w.object("Button");
    auto* snd = b->addComponent<ui::SGClickSound>();
    snd->volume = 0.5f;
    b->sendMessage("OnClick");  // no clip, no camera: nothing

    auto clip = std::make_shared<pf::AudioClip>();
    clip->name = "click";
    clip->length = 0.1f;
    snd->clip = clip;
    b->sendMessage("OnClick");  // still no main camera

    pf::GameObject* camObject = w.object("Main");
    // The main camera is known by this tag together with the Camera component added next.
    camObject->tag = "MainCamera";
    camObject->addComponent<pf::Camera>();
    b->sendMessage("OnClick");
    b->sendMessage("OnClick");
    auto* source = camObject->getComponent<pf::AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_TRUE(camObject->getComponent<pf::AudioListener>());
    // The test adds no AudioSource itself, so the first click that found a camera made one and the
    // second click used it again.
    EXPECT_EQ(camObject->getComponents<pf::AudioSource>().size(), 1u) << "one source, reused";
    // Two entries for four clicks: the two that came too early were dropped, not kept for later.
    ASSERT_EQ(source->oneShotHistory().size(), 2u);
    EXPECT_EQ(source->oneShotHistory()[0].clip, clip);
    EXPECT_FLOAT_EQ(source->oneShotHistory()[0].volumeScale, 0.5f);
}

TEST_F(ControlsTest, TheDragLineStretchesFromThePressPointAndFadesAfterTheRelease) {
    auto* line = widget("DragLine", mat, {0, 0, 7}, {4, 1, 1});
    line->color = {1, 1, 1, 0};
    auto* d = line->gameObject().addComponent<ui::SGMouseDragIndicator>();
    // With this scale the pixel offsets moved below can be read directly as interface lengths.
    d->orthoSize = kHeight / 2.f;  // one interface unit per pixel
    pf::Input& in = w->input();
    in.setPointer(400, 240);
    in.pressMouse(0);
    w.frame();
    EXPECT_EQ(d->mStart, Vec3(0, 0, 7)) << "the screen centre, at the indicator's depth";

    in.moveMouse(40, 0);  // 40 units: not yet shown
    w.frame();
    EXPECT_FLOAT_EQ(line->color.a, 0);
    EXPECT_FALSE(line->enabled());

    in.moveMouse(0, 80);  // (40, 80): about 89 units, alpha on its way to 0.15 x 0.79
    for (int i = 0; i < 100; ++i) w.frame();
    // The length is sqrt(1600 + 6400) = 89.44, so the expected alpha is 0.15 x 39.44 / 50, about
    // 0.118.
    const float m = std::sqrt(40.f * 40 + 80 * 80);
    EXPECT_NEAR(line->color.a, 0.15f * (m - 50) / 50, 1e-3f);
    EXPECT_TRUE(line->enabled());
    const pf::Transform& t = line->transform();
    EXPECT_NEAR(t.localPosition().x, 20, 1e-3f) << "half-way between press and pointer";
    EXPECT_NEAR(t.localPosition().y, 40, 1e-3f);
    EXPECT_NEAR(t.localScale().y, m, 1e-3f) << "stretched to the drag's length";
    EXPECT_EQ(t.localScale().x, 4) << "width kept";
    // The sprite's long side, its local y, lies along the drag.
    const Vec3 along = pf::rotate(t.localRotation(), Vec3(0, 1, 0));
    // Dividing by m gives the drag's unit direction, about (0.447, 0.894), which avoids any angle
    // convention.
    EXPECT_NEAR(along.x, 40 / m, 1e-3f);
    EXPECT_NEAR(along.y, 80 / m, 1e-3f);

    in.releaseMouse(0);
    w.frames(100);
    EXPECT_FALSE(line->enabled()) << "faded out after the release";
}

}  // namespace
