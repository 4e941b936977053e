// Immediate-mode GUI recording and clicks; screen-space image and text elements.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ClassInfo.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/Rendering.h"
#include "support/TestWorld.h"

namespace {

using pf::Rect;
using pf::Vec2;

// Runs GUI calls from a component's onGUI and checks which control a click reaches and what is
// recorded per call, then checks the rectangles and hit tests of screen-space images and text.
// Each immediate-mode test puts a lambda in script->draw, queues a click or feeds mouse input, and
// calls w.frame(), which runs the lambda; results return through captured locals or the command
// list. Immediate-mode rects measure y from the top of the 800 x 600 screen while pointers measure
// it from the bottom. GuiTexture and GuiText use bottom-up y for both.
void expectRect(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.width, b.width, 1e-3f);
    EXPECT_NEAR(a.height, b.height, 1e-3f);
}

// Runs whatever the test puts in `draw` during the GUI phase.
class GuiScript : public pf::Component {
public:
    // Tests store lambdas here that capture their locals by reference, so no frame may run once
    // those locals are gone unless draw has been replaced first.
    std::function<void()> draw;
    void onGUI() override {
        // Calling an empty std::function throws, so a frame run before a test assigns draw has to
        // be skipped here.
        if (draw) draw();
    }
};
class RenderGui : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected coordinates are worked out for this size: a pointer y of 565 is 600 - 565 =
        // 35 from the top.
        w->rendering().setScreenSize(800, 600);
        pf::registerClass<GuiScript>("GuiScript");
        script = w.object("Overlay")->addComponent<GuiScript>();
    }
    wpt::TestWorld w;
    GuiScript* script = nullptr;
};

TEST_F(RenderGui, ButtonTakesClicksByTopLeftRectAgainstBottomLeftPointer) {
    const Rect r{10, 20, 100, 30};  // rows 20..49 from the top = pointer y 551..580
    struct Case {
        Vec2 pointer;
        bool hit;
        const char* why;
    };
    // The near edges belong to the rect and the far ones do not: pointer y 580 is 20 from the top
    // and hits, while y 550 gives 20 + 30 = 50 and x 110 is 10 + 100, so both miss.
    const Case cases[] = {
        {{50, 565}, true, "inside once y is flipped"},
        {{50, 35}, false, "inside only if y were not flipped"},
        {{10, 580}, true, "top-left corner (y = 20 from the top)"},
        {{50, 550}, false, "one past the bottom edge (y = 50 from the top)"},
        {{110, 565}, false, "one past the right edge"},
        {{9.5f, 565}, false, "left of the rect"},
    };
    for (const Case& c : cases) {
        bool pressed = false;
        // Replaced on every pass because the previous lambda refers to a variable of an iteration
        // that has ended.
        script->draw = [&] { pressed = pf::gui::button(r, "Go"); };
        pf::gui::click(w.world(), c.pointer);
        w.frame();
        EXPECT_EQ(pressed, c.hit) << c.why;
    }
    // Starts true so the check below passes only if the button really ran and returned false.
    bool pressed = true;
    script->draw = [&] { pressed = pf::gui::button(r, "Go"); };
    w.frame();
    EXPECT_FALSE(pressed) << "a click lasts one GUI pass";
}

TEST_F(RenderGui, FirstControlTakesTheClickAndDisabledOnesIgnoreIt) {
    bool a = false, b = false, c = false;
    script->draw = [&] {
        // The disabled button covers the whole screen and is drawn first, so it would swallow the
        // click if disabled controls consumed clicks.
        pf::gui::setEnabled(false);
        c = pf::gui::button({0, 0, 800, 600}, "Disabled");
        pf::gui::setEnabled(true);
        a = pf::gui::button({0, 0, 100, 100}, "A");
        b = pf::gui::button({0, 0, 100, 100}, "B");
    };
    // 600 - 550 = 50 from the top, inside both A and B, so only call order decides between them.
    pf::gui::click(w.world(), {50, 550});
    w.frame();
    EXPECT_FALSE(c);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b) << "the click went to the first button";
}

TEST_F(RenderGui, MouseReleaseFromInputCountsAsAClick) {
    bool pressed = false;
    script->draw = [&] { pressed = pf::gui::button({10, 20, 100, 30}, "Go"); };
    auto& in = w->input();
    in.setPointer(50, 565);
    in.pressMouse(0);
    w.frame();
    EXPECT_FALSE(pressed) << "pressing alone does not click";
    // The click is reported in the frame that sees the release, and the frame after that reads
    // false again.
    in.releaseMouse(0);
    w.frame();
    EXPECT_TRUE(pressed);
    w.frame();
    EXPECT_FALSE(pressed);
}

TEST_F(RenderGui, CommandsOfAFrameAreKeptUntilTheNextWithStateAtEachCall) {
    auto tex = std::make_shared<pf::Texture2D>(2, 2);
    bool toggled = false;
    script->draw = [&] {
        pf::gui::setColor({0, 0, 0, 1});
        pf::gui::label({15, 10, 600, 20}, "UNDARA");
        pf::gui::setColor({1, 0.45f, 0, 1});
        pf::gui::setDepth(-3);
        pf::gui::label({15, 26, 100, 20}, "FPS: 60");
        // The toggle returns its new value, which is fed back through the captured variable as the
        // next call's input.
        toggled = pf::gui::toggle({0, 100, 50, 20}, toggled, "Fog");
        pf::gui::box({1, 2, 3, 4});
        pf::gui::drawTexture({5, 5, 64, 64}, tex, pf::ScaleMode::ScaleToFit);
    };
    // 110 from the top falls in the toggle's rows 100 to 120, and x 25 in its columns 0 to 50, so
    // this click flips it from false to true.
    pf::gui::click(w.world(), {25, 600 - 110});
    w.frame();
    const auto& cmds = w->rendering().gui().commands();
    // Two labels, the toggle, the box and the texture make five; setColor and setDepth add no
    // command and only affect the calls after them.
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(cmds[0].kind, pf::GuiCommandKind::Label);
    EXPECT_EQ(cmds[0].text, "UNDARA");
    EXPECT_EQ(cmds[0].color, pf::Color(0, 0, 0, 1));
    EXPECT_EQ(cmds[0].depth, 0);
    EXPECT_EQ(cmds[1].color, pf::Color(1, 0.45f, 0, 1));
    EXPECT_EQ(cmds[1].depth, -3);
    EXPECT_EQ(cmds[2].kind, pf::GuiCommandKind::Toggle);
    EXPECT_TRUE(cmds[2].clicked);
    EXPECT_TRUE(cmds[2].value);
    EXPECT_TRUE(toggled);
    EXPECT_EQ(cmds[4].texture, tex);
    EXPECT_EQ(cmds[4].scaleMode, pf::ScaleMode::ScaleToFit);
    EXPECT_EQ(pf::gui::state(w.world()).color, pf::Color(1, 1, 1, 1)) << "colour resets for the next frame";

    // A single label in the second frame shows that the list is replaced and not appended to.
    script->draw = [&] { pf::gui::label({0, 0, 1, 1}, "only"); };
    w.frame();
    ASSERT_EQ(w->rendering().gui().commands().size(), 1u);
    EXPECT_EQ(w->rendering().gui().commands()[0].text, "only");
    EXPECT_EQ(w->rendering().gui().commands()[0].color, pf::Color(1, 1, 1, 1));
    // A disabled component gets no onGUI call, yet the previous frame's commands must still be
    // dropped.
    script->setEnabled(false);
    w.frame();
    EXPECT_TRUE(w->rendering().gui().commands().empty());
}

// ---- screen-space elements ----

TEST_F(RenderGui, GuiTextureRectFromPositionScaleAndInsetHitTests) {
    auto* o = w.object("Button");
    o->transform().setPosition({0.5f, 0.25f, 0});
    // With zero x and y scale the size comes from pixelInset alone, placed around (0.5 * 800, 0.25
    // * 600) = (400, 150).
    o->transform().setLocalScale({0, 0, 1});
    auto* t = o->addComponent<pf::GuiTexture>();
    t->pixelInset = {-32, -16, 64, 32};
    expectRect(t->screenRect(), Rect(400 - 32, 150 - 16, 64, 32));
    EXPECT_TRUE(t->hitTest({400, 150}));
    // (368, 134) is the minimum corner and counts as inside; x 432 = 368 + 64 is the far edge and
    // does not.
    EXPECT_TRUE(t->hitTest({368, 134}));
    EXPECT_FALSE(t->hitTest({432, 150}));
    EXPECT_FALSE(t->hitTest({400, 600 - 150})) << "pointer y is bottom-left, not flipped";

    // Scale grows the element by fractions of the screen.
    o->transform().setLocalScale({0.01f, 0.01f, 0});
    // 0.01 of the screen adds 8 px of width and 6 px of height, half on each side, hence the
    // shifts of 4 and 3.
    expectRect(t->screenRect(), Rect(400 - 4 - 32, 150 - 3 - 16, 64 + 8, 32 + 6));

    auto* front = w.object("Front");
    front->transform().setPosition({0.5f, 0.25f, 5});
    front->transform().setLocalScale({0, 0, 1});
    auto* ft = front->addComponent<pf::GuiTexture>();
    ft->pixelInset = {-8, -8, 16, 16};
    EXPECT_EQ(w->rendering().guiElementAt({400, 150}), ft) << "higher z is in front";
    // x 370 lies left of the front element, which spans 392 to 408, but inside the larger one,
    // which now starts at 364.
    EXPECT_EQ(w->rendering().guiElementAt({370, 150}), t);
    EXPECT_EQ(w->rendering().guiElementAt({10, 10}), nullptr);
    front->setActive(false);
    EXPECT_EQ(w->rendering().guiElementAt({400, 150}), t);
}

TEST_F(RenderGui, GuiTextRectPlacedByAnchorAndOffset) {
    auto* o = w.object("Label");
    o->transform().setPosition({0.5f, 0.5f, 0});
    auto* t = o->addComponent<pf::GuiText>();
    t->text = "abcd\nef";
    t->fontSize = 20;
    t->pixelOffset = {10, 0};
    t->anchor = pf::TextAnchor::MiddleCenter;
    // 4 characters at 10 px, two lines of 20 px, centred on (410, 300).
    expectRect(t->screenRect(), Rect(390, 280, 40, 40));
    t->anchor = pf::TextAnchor::UpperLeft;
    // The anchor names the corner of the text that sits on (410, 300). With y upwards the block
    // hangs below that point, from 300 - 40 = 260 up to 300.
    expectRect(t->screenRect(), Rect(410, 260, 40, 40));
    EXPECT_TRUE(t->hitTest({420, 299}));
}

}  // namespace
