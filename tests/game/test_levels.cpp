// Every level file the game ships is in the level list and builds without a complaint; every
// level a player plays has the pause menu on Escape and the controls on F1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "flow/ControlsHelp.h"
#include "flow/FlowTypes.h"
#include "flow/MenuButton.h"
#include "flow/pause.h"
#include "game/src/Session.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own world, with the content loaded and the level registry read before its
// body runs. Tests go through load(), so the log they look at belongs to the level they just asked
// for.
class GameLevels : public ::testing::Test {
protected:
    void SetUp() override {
        w->scenes().setContentRoot(fs::path(WP_SOURCE_DIR) / "game");
        game::loadContent(w.world());
        // A fatal failure here makes gtest skip the test body, so no test runs with an empty level
        // list.
        ASSERT_TRUE(w->scenes().loadRegistry());
    }
    // Clears the log first, so the entries left afterwards come from this level alone. One frame
    // runs before the name is compared, and a level that did not become the loaded one gives
    // false.
    bool load(const std::string& name) {
        pf::log::clear();
        w->scenes().loadLevel(name);
        w.frame(1.0 / 60, 0);
        return w->scenes().loadedLevelName() == name;
    }
    wpt::TestWorld w;
};

TEST_F(GameLevels, EveryLevelFileIsListedAndBuildsCleanly) {
    std::set<std::string> listed;
    for (const pf::LevelEntry& e : w->scenes().levels()) listed.insert(e.file);
    for (const auto& f : fs::directory_iterator(fs::path(WP_SOURCE_DIR) / "game" / "levels")) {
        // Built with the "levels/" prefix and a forward slash because the registry entries hold
        // their files in that form.
        const std::string file = "levels/" + f.path().filename().string();
        // The list lies in the same folder as the levels but is not one itself.
        if (file == "levels/levels.json") continue;
        EXPECT_TRUE(listed.count(file)) << file << " is in game/levels but not in levels.json";
    }
    // The second pass goes the other way, from list to file, so an entry that cannot be loaded
    // fails too. EXPECT lets the remaining levels run after a bad one.
    for (const pf::LevelEntry& e : w->scenes().levels()) {
        EXPECT_TRUE(load(e.name)) << e.name;
        for (const pf::LogEntry& l : pf::log::entries())
            EXPECT_NE(l.level, pf::LogLevel::Error) << e.name << ": " << l.text;
    }
}

TEST_F(GameLevels, EscapePausesEveryPlayableLevelAndF1ShowsTheControls) {
    for (const char* name : {"waterpark", "demo", "hero_yard", "climb_yard", "CarTrack", "KartRoad", "Showcase"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(load(name));
        w.frames(3, 1.0 / 60, 1);
        // The canvas must be found while it is still hidden; the same pointer is then used for the
        // shown and hidden states.
        pf::GameObject* canvas = w->findByPath("PauseMenu/Canvas");
        ASSERT_NE(canvas, nullptr);
        EXPECT_FALSE(canvas->activeInHierarchy());
        w->input().tap(pf::Key::Escape);
        w.frames(3, 1.0 / 60, 1);
        EXPECT_TRUE(canvas->activeInHierarchy()) << "the pause menu shows";
        EXPECT_FLOAT_EQ(w->time.timeScale, flow::kPausedTimeScale);
        std::set<std::string> labels;
        // Hidden buttons are filtered out, so only what the player sees counts. Comparing whole
        // sets fails on an extra button as well as on a missing one.
        for (auto* b : w->findComponents<flow::MenuButton>())
            if (b->gameObject().activeInHierarchy()) labels.insert(b->label);
        EXPECT_EQ(labels, (std::set<std::string>{"Resume", "Controls", "Levels", "Quit to menu"}));
        w->input().tap(pf::Key::Escape);
        w.frames(3, 1.0 / 60, 1);
        EXPECT_FALSE(canvas->activeInHierarchy());
        EXPECT_FLOAT_EQ(w->time.timeScale, flow::kNormalTimeScale) << "Escape again resumes";

        auto* help = w->findComponents<flow::ControlsHelp>().at(0);
        EXPECT_FALSE(help->shown);
        w->input().tap(pf::Key::F1);
        w.frames(2, 1.0 / 60, 1);
        EXPECT_TRUE(help->shown);
        bool listed = false;
        // Only the first control's action is looked for, and a drawn text must equal it exactly.
        for (const pf::GuiCommand& c : pf::gui::state(w.world()).commands())
            listed = listed || c.text == flow::controls().front().action;
        EXPECT_TRUE(listed) << "the overlay lists the controls";
    }
}

TEST_F(GameLevels, TheReadmeListsEveryControl) {
    std::ifstream in(fs::path(WP_SOURCE_DIR) / "README.md");
    // A README that cannot be opened reads as an empty string, so every lookup below fails.
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const flow::ControlLine& c : flow::controls()) {
        EXPECT_NE(readme.find(c.action), std::string::npos) << c.action;
        EXPECT_NE(readme.find(c.keys), std::string::npos) << c.keys;
    }
}

}  // namespace
