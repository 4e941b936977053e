// Timed scene changes, the main menu, quitting, the debug keys, the loading screen, the
// time reset and the self-destruct timer.
#include "flow/ExitGame.h"
#include "flow/MainMenu.h"
#include "flow/ReloadLvl.h"
#include "flow/TimeKiller.h"
#include "flow/autolevel.h"
#include "flow/level.h"
#include "flow/loading.h"
#include "flow/time.h"
#include "flow_support.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"

namespace {

using flowtest::FlowTest;
using pf::Key;

// Gives each test the levels "Start" and "Next", registered before any component asks for one. The
// debug key test also relies on there being two of them, since it loads by the indices 0 and 1.
class FlowSceneChange : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        plainLevel("Start");
        plainLevel("Next");
    }
    // Frames of dt until the level changes; the frame number it changed in (0: never).
    int framesUntilLoaded(const std::string& name, int limit, double dt) {
        // The name is checked after each frame, so the result is the frame at whose end the load
        // was applied. Frames run before the call are not counted.
        for (int i = 1; i <= limit; ++i) {
            w.frame(dt, 1);
            if (scenes().loadedLevelName() == name) return i;
        }
        return 0;
    }
};

TEST_F(FlowSceneChange, WaitsItsTimeThenLoads) {
    struct Case {
        const char* type;
        float wait;
        double dt;
        int frame;  // frame (counting the start frame as 1) whose end loads the scene
    };
    // The start frame does not count towards the wait: 0.5 s at 0.1 s per frame is five frames
    // after it, so frame 6, and 1 s at 0.25 is frame 5. A wait of 0 still needs the frame after
    // the start, hence 2.
    for (const Case& c : {Case{"autolevel", 0.5f, 0.1, 6}, Case{"level", 0.5f, 0.1, 6}, Case{"autolevel", 0, 0.1, 2},
                          Case{"level", 0, 0.02, 2}, Case{"level", 1, 0.25, 5}}) {
        SCOPED_TRACE(std::string(c.type) + " wait " + std::to_string(c.wait));
        // A world of its own per case, so a "Next" loaded by the case before cannot satisfy this
        // one. The fixture's levels live in the other world, so the scene is registered again
        // here.
        wpt::TestWorld fresh;
        fresh->scenes().addLevelJson("Next", pf::Json(R"({"objects": []})"));
        pf::GameObject* o = fresh.object("Intro");
        pf::Component* comp = o->addComponent(c.type);
        ASSERT_NE(comp, nullptr);
        // The component was made from its type name, so the casts find which class it is before
        // the fields are filled in.
        if (auto* a = dynamic_cast<flow::autolevel*>(comp)) a->levelSelect = "Next", a->startWait = c.wait;
        if (auto* l = dynamic_cast<flow::level*>(comp)) l->levelSelect = "Next", l->startWait = c.wait;
        int loadedAt = 0;
        // If nothing loads within 20 frames, loadedAt stays 0, which matches no case and so fails.
        for (int i = 1; i <= 20 && !loadedAt; ++i) {
            fresh->frame(c.dt, 1);
            if (fresh->scenes().loadedLevelName() == "Next") loadedAt = i;
        }
        EXPECT_EQ(loadedAt, c.frame);
    }
}

TEST_F(FlowSceneChange, WaitIsInGameTimeAfterTheScaleIsReset) {
    // Arriving from a paused scene: the component puts the speed back first, so the wait
    // runs at normal speed.
    w->setTimeScale(0.00001f);
    auto* a = w.object("Intro")->addComponent<flow::level>();
    a->levelSelect = "Next";
    a->startWait = 0.125f;
    w.frame(0.025, 1);
    EXPECT_FLOAT_EQ(w->time.timeScale, 1);
    // Frame 1 ran at the old scale; 0.125 s of normal frames follow.
    EXPECT_EQ(framesUntilLoaded("Next", 20, 0.025), 5);
}

TEST_F(FlowSceneChange, EmptySceneNameIsLoggedAndNothingLoads) {
    auto* a = w.object("Intro")->addComponent<flow::autolevel>();
    // With no wait, three frames are enough for the load to be tried, and the count of 1 below
    // shows that the message is not repeated each frame.
    a->startWait = 0;
    w.frames(3);
    EXPECT_EQ(scenes().loadedLevelName(), "");
    EXPECT_EQ(logged("autolevel on \"/Intro\": levelSelect is not set"), 1u);
    // A load that is refused must not bring up an interstitial ad either.
    EXPECT_EQ(ads().count(pf::AdOp::ShowInterstitial), 0u);
}

TEST_F(FlowSceneChange, MainMenuButtonsLoadTheirScenes) {
    auto* m = w.object("Menu")->addComponent<flow::MainMenu>();
    m->startLevel = "Start";
    m->levelSelect = "Next";
    w.frame();
    // Goes by method name, as a button's message does; the later calls use the methods directly.
    m->gameObject().sendMessage("NewGame");
    EXPECT_EQ(scenes().loadedLevelName(), "") << "applied at the end of the frame";
    w.frame();
    EXPECT_EQ(scenes().loadedLevelName(), "Start");

    // The load replaced the scene that m belonged to, so a new menu is made instead of using m
    // again. LevelSelect is called before this one has run a frame, so it must not depend on its
    // start.
    auto* again = w.object("Menu")->addComponent<flow::MainMenu>();
    again->levelSelect = "Next";
    again->LevelSelect();
    w.frame();
    EXPECT_EQ(scenes().loadedLevelName(), "Next");

    auto* blank = w.object("Menu")->addComponent<flow::MainMenu>();
    // Both fields are empty here. The request is logged and "Next" stays loaded.
    blank->NewGame();
    w.frame();
    EXPECT_EQ(scenes().loadedLevelName(), "Next");
    EXPECT_EQ(logged("startLevel is not set"), 1u);
}

TEST_F(FlowSceneChange, QuitGameQuitsAtOnce) {
    auto* m = w.object("Menu")->addComponent<flow::MainMenu>();
    w.frame();
    // No frame runs between the call and the check, so the request has to be made inside QuitGame
    // itself.
    m->QuitGame();
    EXPECT_TRUE(w->quitRequested());
}

TEST_F(FlowSceneChange, ExitQuitsOneRealSecondLaterEvenWhilePaused) {
    auto* e = w.object("Exit")->addComponent<flow::ExitGame>();
    w.frame(0.25, 0);
    // At this scale a second of frames is 0.00001 s of game time, so the quit below can come only
    // from a wait in real time.
    w->setTimeScale(0.00001f);
    e->gameObject().sendMessage("ExitG");
    // Three frames of 0.25 s make 0.75 s, still short of the second; the fourth completes it.
    for (int i = 1; i <= 3; ++i) {
        w.frame(0.25, 0);
        EXPECT_FALSE(w->quitRequested()) << "frame " << i;
    }
    w.frame(0.25, 0);
    EXPECT_TRUE(w->quitRequested());
}

TEST_F(FlowSceneChange, TimeResetsTheScaleAtStart) {
    w->setTimeScale(0.00001f);
    w.object("Reset")->addComponent<flow::time>();
    EXPECT_FLOAT_EQ(w->time.timeScale, 0.00001f) << "waits for its start";
    w.frame();
    EXPECT_FLOAT_EQ(w->time.timeScale, 1);
}

TEST_F(FlowSceneChange, DebugKeysLoadBuildIndicesZeroAndOne) {
    // Set by hand because the default depends on the build type, and this test must run the same
    // in both.
    flow::ReloadLvl::keysEnabled(w.world()) = true;
    // Each key press loads another level. Without this the component would go with the first scene
    // replaced and the later cases would find nobody listening.
    w.object("Debug")->addComponent<flow::ReloadLvl>()->gameObject().dontDestroyOnLoad();
    w.frame();
    struct Case {
        std::vector<Key> keys;
        int index;
    };
    // The last case holds both keys in the same frame, and index 0 wins.
    for (const Case& c : {Case{{Key::Alpha9}, 1}, Case{{Key::Alpha0}, 0}, Case{{Key::Alpha9, Key::Alpha0}, 0}}) {
        scenes().loadLevel(1 - c.index);  // start from the other level
        w.frame();
        ASSERT_EQ(scenes().loadedLevelIndex(), 1 - c.index);
        for (Key k : c.keys) input().press(k);
        w.frame();
        for (Key k : c.keys) input().release(k);
        EXPECT_EQ(scenes().loadedLevelIndex(), c.index);
    }
    // Off (as in release builds): nothing loads.
    flow::ReloadLvl::keysEnabled(w.world()) = false;
    // The key tapped is the one for the level that is not loaded, so a load would show as a
    // changed index. After the loop index 0 is loaded, so Alpha9 is tapped.
    int before = scenes().loadedLevelIndex();
    input().tap(before == 0 ? Key::Alpha9 : Key::Alpha0);
    w.frame();
    EXPECT_EQ(scenes().loadedLevelIndex(), before);
}

TEST_F(FlowSceneChange, DebugKeysAreOffInReleaseBuilds) {
#ifdef NDEBUG
    EXPECT_FALSE(flow::ReloadLvl::keysEnabled(w.world()));
#else
    EXPECT_TRUE(flow::ReloadLvl::keysEnabled(w.world()));
#endif
}

TEST_F(FlowSceneChange, LoadingScreenIsHiddenUntilAskedWhileLoading) {
    pf::GameObject* host = w.object("Menu");
    pf::GameObject* screen = w.object("Screen", host);
    auto* l = host->addComponent<flow::loading>();
    l->screenload = screen;
    EXPECT_TRUE(screen->activeSelf());
    // The first frame runs the component's start, which hides the screen.
    w.frame();
    EXPECT_FALSE(screen->activeSelf());
    host->sendMessage("load");
    EXPECT_FALSE(screen->activeSelf()) << "isloading is off";
    l->isloading = true;
    l->load();
    EXPECT_TRUE(screen->activeSelf());
}

TEST_F(FlowSceneChange, TimeKillerRemovesItsObjectAfterItsLifetime) {
    EXPECT_EQ(defaultOf("TimeKiller", "lifeTime"), 1.0);
    pf::GameObject* fx = w.object("FX");
    // The reference turns false once the object is destroyed, where the plain pointer would
    // dangle.
    pf::Ref<pf::GameObject> ref = fx;
    fx->setActive(false);  // fields are set before it wakes, as a scene file does
    fx->addComponent<flow::TimeKiller>()->lifeTime = 0.125f;
    fx->setActive(true);
    // Four frames of 0.025 s reach 0.1 s, short of 0.125; the fifth frame reaches it.
    w.frames(4, 0.025);
    EXPECT_TRUE(ref);
    w.frame(0.025);
    EXPECT_FALSE(ref) << "gone at the end of the frame that reaches its lifetime";

    // Counted from when the object becomes enabled, not from when it was made.
    pf::GameObject* later = w.object("Later");
    pf::Ref<pf::GameObject> laterRef = later;
    later->setActive(false);
    later->addComponent<flow::TimeKiller>()->lifeTime = 0.125f;
    // Ten frames are 0.25 s, twice the lifetime, yet the inactive object must survive them. Once
    // enabled it gets the same four frames plus one as the first object.
    w.frames(10, 0.025);
    EXPECT_TRUE(laterRef);
    later->setActive(true);
    w.frames(4, 0.025);
    EXPECT_TRUE(laterRef);
    w.frame(0.025);
    EXPECT_FALSE(laterRef);
}

}  // namespace
