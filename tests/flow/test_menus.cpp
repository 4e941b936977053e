// The menu levels of the game, end to end and headless: main menu, level selection, loading
// screen and on into the game, driven by clicks on the menu buttons.
#include "flow/LoadingScreen.h"
#include "flow/MenuButton.h"
#include "flow/MenuScreen.h"
#include "flow/admanager.h"
#include "flow/loading.h"
#include "flow_support.h"
#include "platform/Gui.h"
#include "platform/Input.h"

namespace {

using flowtest::FlowTest;

// Notes when its object comes to life.
class Shown : public pf::Component {
public:
    // Shared with the test, which reads it after the object may have gone with its level.
    std::shared_ptr<bool> flag;
    void onEnable() override {
        // The component can be enabled before a test has set the flag, so null has to be allowed.
        if (flag) *flag = true;
    }
};

class FlowMenus : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The menu levels come from the project's own game folder, so these tests fail when a
        // label or object path they use is changed there.
        scenes().setContentRoot(std::string(WP_SOURCE_DIR) + "/game");
        ASSERT_TRUE(scenes().loadRegistry());
        // The game level itself is not what these tests are about.
        level("waterpark", R"({"objects": [{"name": "GameMarker"}]})");
        ads().setConfigFile("no-such-config.json");
    }
    // Clicks the middle of the button with this label (GUI rectangles are top-left pixels).
    void click(const std::string& label) {
        for (auto* b : w->findComponents<flow::MenuButton>())
            if (b->label == label) {
                pf::Rect r = b->rect();
                float h = float(input().screenHeight());
                // The click position counts y from the bottom, so it is flipped: on a screen 720
                // high, a button at y 100 with height 40 has its middle at 720 - 120 = 600.
                pf::gui::click(w.world(), {r.x + r.width / 2, h - (r.y + r.height / 2)});
                return;
            }
        ADD_FAILURE() << "no button " << label;
    }
    // Returns how many frames the load took, counted from 1, or 0 when the limit is reached;
    // callers need a lower bound to notice the 0.
    int untilLoaded(const std::string& name, int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            w.frame(0.02, 1);
            if (scenes().loadedLevelName() == name) return i;
        }
        return 0;
    }
};

TEST_F(FlowMenus, RegisteredFirstInBuildOrder) {
    EXPECT_EQ(scenes().levelName(0), "MainMenu");
    EXPECT_EQ(scenes().levelName(1), "LevelSelect");
    EXPECT_EQ(scenes().levelName(2), "Loading");
    // Only required to come after the three menu levels, so further levels may be registered in
    // between.
    EXPECT_GE(scenes().levelIndex("waterpark"), 3);
}

TEST_F(FlowMenus, EveryMenuLevelBuildsWithoutErrors) {
    for (const char* name : {"MainMenu", "LevelSelect", "Loading"}) {
        SCOPED_TRACE(name);
        // Errors left from the level before would otherwise be blamed on this one.
        pf::log::clear();
        scenes().loadLevel(name);
        w.frame();
        EXPECT_EQ(scenes().loadedLevelName(), name);
        for (auto& e : pf::log::entries()) EXPECT_NE(e.level, pf::LogLevel::Error) << e.text;
    }
}

TEST_F(FlowMenus, StartShowsTheLoadingScreenThenMovesOnToTheGame) {
    scenes().loadLevel("MainMenu");
    w.frames(2);
    ASSERT_NE(flow::admanager::Instance(w.world()), nullptr);
    pf::GameObject* screen = w->findByPath("Menu/LoadingScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->activeSelf());
    auto shown = std::make_shared<bool>(false);
    // The probe sits on an inactive object, so its onEnable waits until the screen is switched on.
    // After the frame below the menu level has been replaced, which leaves the flag as the only
    // trace.
    screen->addComponent<Shown>()->flag = shown;

    click("Start");
    w.frame();
    EXPECT_TRUE(*shown) << "the loading screen shows while the load is under way";
    ASSERT_EQ(scenes().loadedLevelName(), "Loading");
    EXPECT_NE(w->findByPath("AdManager"), nullptr) << "the ad manager stays";

    // Cleared after the main menu has started its manager, so the count of Initialize below covers
    // only the loading level and what follows.
    ads().clearRecords();
    int frames = untilLoaded("waterpark");
    // One second at 0.02 s a frame is 50 frames; the margin leaves room for rounding and for the
    // frame in which the load completes. A timeout gives 0 and fails here.
    EXPECT_GE(frames, 49);
    EXPECT_LE(frames, 52) << "about one second on the loading screen";
    EXPECT_NE(w->findByPath("GameMarker"), nullptr);
    ASSERT_FALSE(ads().records().empty());
    EXPECT_EQ(ads().records().back().op, pf::AdOp::ShowInterstitial);
    EXPECT_EQ(ads().count(pf::AdOp::Initialize), 0u) << "initialised once, in the main menu";
}

TEST_F(FlowMenus, LevelSelectionAndBack) {
    scenes().loadLevel("MainMenu");
    w.frames(2);
    click("Levels");
    w.frames(2);
    ASSERT_EQ(scenes().loadedLevelName(), "LevelSelect");
    click("Back");
    w.frames(2);
    ASSERT_EQ(scenes().loadedLevelName(), "MainMenu");
    // The main menu has been built twice by now, and its manager is still a single one.
    EXPECT_EQ(w->findComponents<flow::admanager>().size(), 1u);
    click("Levels");
    w.frames(2);
    click("Water park");
    w.frames(2);
    // The button leads to the loading screen and not straight into the game level.
    EXPECT_EQ(scenes().loadedLevelName(), "Loading");
}

TEST_F(FlowMenus, QuitShowsAnAdAndQuitsASecondLater) {
    scenes().loadLevel("MainMenu");
    w.frames(2);
    ads().clearRecords();
    click("Quit");
    w.frame();
    EXPECT_EQ(ads().count(pf::AdOp::ShowInterstitial), 1u);
    // The ad is already recorded while the quit still waits; it is expected only after the frames
    // below.
    EXPECT_FALSE(w->quitRequested());
    w.frames(50);
    EXPECT_TRUE(w->quitRequested());
}

// The last frame's GUI commands that carry this text.
std::vector<pf::GuiCommand> drawn(pf::World& w, const std::string& text) {
    std::vector<pf::GuiCommand> out;
    for (const pf::GuiCommand& c : pf::gui::state(w).commands())
        if (c.text == text) out.push_back(c);
    return out;
}

// Null when no button has the label, so callers that use the result at once must pass a label the
// current level contains.
flow::MenuButton* button(pf::World& w, const std::string& label) {
    for (auto* b : w.findComponents<flow::MenuButton>())
        if (b->label == label) return b;
    return nullptr;
}

TEST_F(FlowMenus, MenusShowTheirPictureTitleAndAFocusTheKeysMove) {
    scenes().loadLevel("MainMenu");
    w.frames(2);
    const auto& cmds = pf::gui::state(w.world()).commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_TRUE(std::any_of(cmds.begin(), cmds.end(), [](const pf::GuiCommand& c) {
        return c.kind == pf::GuiCommandKind::Texture && c.rect.width >= 1280 && c.rect.height >= 720;
    })) << "a picture fills the screen behind the menu";
    const auto title = drawn(w.world(), "Water Park");
    ASSERT_FALSE(title.empty());
    EXPECT_GE(title.back().fontSize, 48) << "the title is large";

    // Looks at the latest frame on each call, so the same label can be compared before and after a
    // key press. at() throws when the text was not drawn, which fails the test cleanly.
    auto colourOf = [&](const std::string& label) { return drawn(w.world(), label).at(0).backgroundColor; };
    EXPECT_TRUE(button(w.world(), "Start")->focused());
    EXPECT_NE(colourOf("Start"), colourOf("Levels")) << "the focused button looks different";
    input().tap(pf::Key::DownArrow);
    w.frames(2);
    EXPECT_FALSE(button(w.world(), "Start")->focused());
    EXPECT_TRUE(button(w.world(), "Levels")->focused());
    // Quit has not been focused so far, so an equal colour shows that Start went back to the plain
    // look.
    EXPECT_EQ(colourOf("Start"), colourOf("Quit")) << "both unfocused now";
    // Presses the focused button, Levels, without any pointer.
    input().tap(pf::Key::Return);
    w.frames(2);
    ASSERT_EQ(scenes().loadedLevelName(), "LevelSelect");
    EXPECT_TRUE(button(w.world(), "Water park")->focused()) << "a new menu starts at its first button";
    input().tap(pf::Key::Escape);
    w.frames(2);
    EXPECT_EQ(scenes().loadedLevelName(), "MainMenu") << "Escape presses Back";
    // Start is the first button and has the focus after the load, so one step up has to land on
    // the last.
    input().tap(pf::Key::UpArrow);
    w.frames(2);
    EXPECT_TRUE(button(w.world(), "Quit")->focused()) << "the focus wraps round";
}

TEST_F(FlowMenus, ThePointerTakesTheFocusWhenItMovesOntoAButton) {
    scenes().loadLevel("MainMenu");
    w.frames(2);
    const pf::Rect r = button(w.world(), "Quit")->rect();
    // The pointer is only moved, not clicked, and its y is flipped as in click().
    input().setPointer(r.x + r.width / 2, float(input().screenHeight()) - (r.y + r.height / 2));
    w.frames(2);
    EXPECT_TRUE(button(w.world(), "Quit")->focused());
}

TEST_F(FlowMenus, MenusScaleWithTheScreen) {
    scenes().loadLevel("MainMenu");
    w.frames(2);
    const pf::Rect big = button(w.world(), "Start")->rect();
    input().setScreenSize(640, 360);
    w.frames(1);
    // Read again after a frame at the new size. Half the width and a centre at 640 / 2 = 320 show
    // that size and position both follow the screen.
    const pf::Rect small = button(w.world(), "Start")->rect();
    EXPECT_NEAR(small.width, big.width / 2, 1e-3f);
    EXPECT_NEAR(small.x + small.width / 2, 320, 1e-3f) << "still centred";
}

TEST_F(FlowMenus, TheLoadingScreenNamesTheLevelAndFillsItsBar) {
    scenes().loadLevel("Loading");
    // 26 frames make 0.52 s, within the 0.03 allowed round one half.
    w.frames(26, 0.02, 1);  // 0.5 s of the one-second wait
    auto* screen = w->findComponents<flow::LoadingScreen>().at(0);
    EXPECT_NEAR(screen->progress(), 0.5f, 0.03f);
    EXPECT_FALSE(drawn(w.world(), "Water Park").empty());
    // Fails only when neither text is drawn; the percentage may fall just below one half and read
    // 49.
    EXPECT_FALSE(drawn(w.world(), "50 %").empty() && drawn(w.world(), "49 %").empty());
    EXPECT_FALSE(drawn(w.world(), "Loading").empty());
}

TEST_F(FlowMenus, ButtonWithAMessageNobodyHandlesSaysSo) {
    pf::GameObject* o = w.object("Lonely");
    auto* b = o->addComponent<flow::MenuButton>();
    b->label = "Nothing";
    b->messages = {"NoSuchOperation"};
    w.frame();
    click("Nothing");
    w.frame();
    // The second click sends the same unhandled message again, and the count below stays at 1.
    click("Nothing");
    w.frame();
    EXPECT_EQ(logged("handles \"NoSuchOperation\""), 1u);
}

}  // namespace
