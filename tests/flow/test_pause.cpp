// The pause menu: Escape and the menu buttons, the time scale of every frame, mute and volume,
// and the pause carried into the next scene.
#include "flow/FlowTypes.h"
#include "flow/pause.h"
#include "flow/time.h"
#include "flow_support.h"
#include "platform/Input.h"

namespace {

using flowtest::FlowTest;
using pf::Key;

// Drives the pause menu through scripted frames and checks the flag, the canvas, the time scale
// and the scaled frame time together. In each frame the menu first applies the state held in
// isPaused and only then lets Escape flip it, so a toggle shows one frame later. A time scale set
// during a frame affects the frame time of the next one, which adds a second frame of delay.
// Loading another scene destroys the menu, so menu and canvas must not be used after that.
class FlowPause : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        pf::GameObject* host = w.object("PauseMenu");
        canvas = w.object("Canvas", host);
        menu = host->addComponent<flow::pause>();
        // The canvas has to be assigned before the first frame; without it the menu applies no
        // state and ignores Escape.
        menu->pausecanvas = canvas;
        menu->levelSelect = "Levels";
        menu->mainMenu = "Menu";
    }

    struct Step {
        bool escape;        // Escape goes down in this frame
        double deltaTime;   // scaled frame time the frame runs with
        float scaleAfter;   // time scale the frame leaves for the next one
        bool menuShown;
        bool pausedAfter;
    };
    void run(const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.escape) input().tap(Key::Escape);
            w.frame(0.02, 1);
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            // The tolerance is relative because a paused frame lasts only 0.0000002 s; a fixed
            // tolerance fit for 0.02 s would let a wrong paused value through.
            EXPECT_NEAR(w->time.deltaTime, s.deltaTime, s.deltaTime * 1e-4);
            EXPECT_FLOAT_EQ(w->time.timeScale, s.scaleAfter);
            EXPECT_EQ(canvas->activeSelf(), s.menuShown);
            EXPECT_EQ(menu->isPaused, s.pausedAfter);
        }
    }

    pf::GameObject* canvas = nullptr;
    flow::pause* menu = nullptr;
};

constexpr double kRun = 0.02;
// The factor is written out here while kSlow comes from the header, so a changed paused scale
// needs a change here as well.
constexpr double kCreep = 0.02 * 0.00001;
constexpr float kSlow = flow::kPausedTimeScale;

TEST_F(FlowPause, DefaultsAndPausedScale) {
    EXPECT_EQ(defaultOf("pause", "isPaused"), false);
    EXPECT_EQ(defaultOf("pause", "CanMute"), false);
    EXPECT_EQ(defaultOf("pause", "pausecanvas"), nullptr);
    EXPECT_FLOAT_EQ(flow::kPausedTimeScale, 0.00001f);
}

// The key in step 2 sets only the flag. Step 3 shows the menu and sets the slow scale but still
// runs for 0.02 s, and step 4 is the first to creep. Leaving takes the same path: key in step 5,
// scale 1 in step 6, full frame time in step 7.
TEST_F(FlowPause, EscapeTogglesOnTheFollowingFrameAndTwiceReturnsToNormal) {
    run({
        {false, kRun, 1, false, false},
        // The frame with the key still applies the running state, then flips the flag.
        {true, kRun, 1, false, true},
        {false, kRun, kSlow, true, true},
        {false, kCreep, kSlow, true, true},
        {true, kCreep, kSlow, true, false},
        {false, kCreep, 1, false, false},
        {false, kRun, 1, false, false},
    });
}

TEST_F(FlowPause, HeldEscapeTogglesOnce) {
    input().press(Key::Escape);
    w.frame();
    // The key has now been down for six frames. Flipping in each of them would end on false, so
    // true means that only the press itself counted.
    w.frames(5);
    EXPECT_TRUE(menu->isPaused);
    input().release(Key::Escape);
    w.frames(2);
    EXPECT_TRUE(menu->isPaused);
    EXPECT_FLOAT_EQ(w->time.timeScale, kSlow);
}

TEST_F(FlowPause, PauseButtonAppliesTheCurrentStateThenFlips) {
    w.frame();
    menu->pasue();
    EXPECT_TRUE(menu->isPaused);
    EXPECT_FALSE(canvas->activeSelf()) << "the press applies the running state first";
    EXPECT_FLOAT_EQ(w->time.timeScale, 1);
    w.frame();
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_FLOAT_EQ(w->time.timeScale, kSlow);

    // Pressed again while paused: applies the paused state and flips back.
    menu->pasue();
    EXPECT_FALSE(menu->isPaused);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_FLOAT_EQ(w->time.timeScale, kSlow);
    w.frame();
    // Scale 1 is set during this frame, whose own length was still worked out from the slow scale.
    EXPECT_NEAR(w->time.deltaTime, kCreep, kCreep * 1e-4);
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_FLOAT_EQ(w->time.timeScale, 1);
}

TEST_F(FlowPause, ResumeByMessageClearsThePauseOnTheNextFrame) {
    menu->isPaused = true;
    w.frame();
    EXPECT_FLOAT_EQ(w->time.timeScale, kSlow);
    menu->gameObject().sendMessage("Resume");
    // The message clears the flag at once, but canvas and time scale wait for the next frame to
    // apply it.
    EXPECT_FALSE(menu->isPaused);
    w.frame();
    EXPECT_NEAR(w->time.deltaTime, kCreep, kCreep * 1e-4);
    EXPECT_FLOAT_EQ(w->time.timeScale, 1);
    EXPECT_FALSE(canvas->activeSelf());
    w.frame();
    EXPECT_NEAR(w->time.deltaTime, kRun, 1e-9);
}

// The buttons reach these methods by name, so each string, "pasue" included, has to stay as it is
// spelled for its sender.
TEST_F(FlowPause, EveryButtonIsAMessage) {
    const pf::ClassInfo& c = menu->classInfo();
    for (const char* m : {"Resume", "LevelSelect", "Quit", "pasue", "Mute", "VolumeControl"})
        EXPECT_NE(c.findMessage(m), nullptr) << m;
}

TEST_F(FlowPause, LeavingWhilePausedKeepsTheSlowScaleUnlessTheNextSceneResetsIt) {
    plainLevel("Levels");
    level("Menu", R"({"objects": [{"name": "Reset", "components": [{"type": "time"}]}]})");
    menu->isPaused = true;
    w.frame();
    menu->LevelSelect();
    w.frame();
    ASSERT_EQ(scenes().loadedLevelName(), "Levels");
    EXPECT_EQ(w->find("PauseMenu"), nullptr);
    w.frames(3);
    EXPECT_FLOAT_EQ(w->time.timeScale, kSlow) << "a load does not reset the time scale";
    EXPECT_NEAR(w->time.deltaTime, kCreep, kCreep * 1e-4);

    // Quit goes to the menu scene (the application keeps running); its time component resets.
    auto* again = w.object("Again")->addComponent<flow::pause>();
    again->mainMenu = "Menu";
    again->Quit();
    w.frame();
    ASSERT_EQ(scenes().loadedLevelName(), "Menu");
    EXPECT_FALSE(w->quitRequested());
    w.frame();
    EXPECT_FLOAT_EQ(w->time.timeScale, 1);
    w.frame();
    EXPECT_NEAR(w->time.deltaTime, kRun, 1e-9);
}

TEST_F(FlowPause, MuteTogglesTheListenerPause) {
    // CanMute starts false: the first press resumes audio and arms the next one.
    pf::Audio::setPaused(true);
    menu->Mute();
    EXPECT_FALSE(pf::Audio::paused());
    EXPECT_TRUE(menu->CanMute);
    menu->Mute();
    EXPECT_TRUE(pf::Audio::paused());
    EXPECT_FALSE(menu->CanMute);
    menu->gameObject().sendMessage("Mute");
    EXPECT_FALSE(pf::Audio::paused());
    EXPECT_TRUE(menu->CanMute);
}

TEST_F(FlowPause, VolumeSliderSetsTheListenerVolume) {
    struct Case {
        pf::Value arg;
        float expected;
    };
    // Values outside 0 to 1 are clamped: 1.5 gives 1 and -0.5 gives 0. The plain 0 and 1 are
    // integers, so the conversion of the argument is covered too.
    for (const Case& c : {Case{0.25f, 0.25f}, Case{0, 0.f}, Case{1, 1.f}, Case{1.5f, 1.f}, Case{-0.5f, 0.f}}) {
        menu->gameObject().sendMessage("VolumeControl", c.arg);
        EXPECT_FLOAT_EQ(pf::Audio::volume(), c.expected);
    }
}

TEST_F(FlowPause, WithoutItsMenuItLogsOnceAndLeavesTheTimeScaleAlone) {
    menu->pausecanvas = nullptr;
    // 0.5 is neither the running nor the paused scale, so a write of either one would show.
    w->setTimeScale(0.5f);
    input().tap(Key::Escape);
    w.frames(3);
    menu->pasue();
    EXPECT_FLOAT_EQ(w->time.timeScale, 0.5f);
    EXPECT_FALSE(menu->isPaused);
    EXPECT_EQ(logged("pausecanvas is not set"), 1u);
    // The scene buttons do not need the menu.
    plainLevel("Levels");
    menu->LevelSelect();
    w.frame();
    EXPECT_EQ(scenes().loadedLevelName(), "Levels");
}

}  // namespace
