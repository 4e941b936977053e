// The sample levels as the game runs them: each builds without errors, the menus reach them, and
// their autopilots drive laps round the car track and the kart road and cycle the showcase.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "flow/ButtonInterface.h"
#include "flow/MenuButton.h"
#include "game/src/Session.h"
#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "vehicles/RoadDriver.h"

namespace {

// Builds the options for a headless run of one level. The autopilot argument is a bare file name,
// resolved under game/autopilot in the source tree, so the tests do not depend on the working
// directory. An empty name leaves o.autopilot at its default.
game::Options sampleOptions(const std::string& level, double seconds, const std::string& autopilot = {}) {
    game::Options o;
    o.level = level;
    o.headless = true;
    o.seconds = seconds;
    if (!autopilot.empty()) o.autopilot = std::string(WP_SOURCE_DIR) + "/game/autopilot/" + autopilot;
    return o;
}

// Collects the text of error entries and drops the other levels, so a warning does not fail the
// tests that use it. It reads the whole log since the last clear().
std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& e : pf::log::entries())
        if (e.level == pf::LogLevel::Error) out.push_back(e.text);
    return out;
}

// The result points into s.races, so it must not outlive the summary. A name that is not there
// gives nullptr.
const game::VehicleRace* race(const game::Summary& s, const std::string& name) {
    for (const auto& r : s.races)
        if (r.name == name) return &r;
    return nullptr;
}

// The log is shared by the whole process, so it is emptied before each test; otherwise errors()
// would report what an earlier test had logged.
class GameSamples : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
    }
};

TEST_F(GameSamples, EachLevelBuildsAndRunsWithoutErrors) {
    for (const char* level : {"CarTrack", "KartRoad", "Showcase"}) {
        SCOPED_TRACE(level);
        // SetUp runs once per test, not once per level, so the log is cleared here to keep one
        // level's errors from being blamed on the next.
        pf::log::clear();
        game::Session session(sampleOptions(level, 1));
        ASSERT_TRUE(session.start());
        session.run();
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the messages themselves.
        EXPECT_EQ(errors(), std::vector<std::string>{});
    }
}

TEST_F(GameSamples, TheLevelSelectionLeadsToEachSampleLevel) {
    for (const auto& [label, level] : {std::pair{"Car track", "CarTrack"}, std::pair{"Kart road", "KartRoad"},
                                       std::pair{"Showcase", "Showcase"}}) {
        SCOPED_TRACE(label);
        // No call to run() follows: the test steps the world by hand so that it can click between
        // frames.
        game::Session session(sampleOptions("LevelSelect", 0));
        ASSERT_TRUE(session.start());
        pf::World& w = session.world();
        w.frame(0.02);
        bool found = false;
        for (auto* b : w.findComponents<flow::MenuButton>())
            if (b->label == label) {
                // GUI rectangles are top-left; clicks are pointer pixels from the bottom.
                const pf::Rect r = b->rect();
                // On a screen 600 high, a button with y 100 and height 40 has its centre 120 from
                // the top, so the click lands at 480.
                pf::gui::click(w, {r.x + r.width / 2, float(w.rendering().screenHeight()) - (r.y + r.height / 2)});
                found = true;
            }
        ASSERT_TRUE(found);
        // The click may only ask for the level, so two frames pass before the loaded name is read.
        w.frame(0.02);
        w.frame(0.02);
        EXPECT_EQ(w.scenes().loadedLevelName(), level);
    }
}

TEST_F(GameSamples, TheCarLapsTheTrackUnderItsAutopilot) {
    game::Session session(sampleOptions("CarTrack", 45, "cartrack.json"));
    ASSERT_TRUE(session.start());
    const game::Summary s = session.run();
    ASSERT_EQ(s.races.size(), 1u);
    const game::VehicleRace& car = s.races[0];
    EXPECT_EQ(car.name, "Car");
    EXPECT_GE(car.laps, 1);
    // The lower bound rejects a best lap left at zero or a lap counted too soon after the start.
    // The upper bound is the length of the run, which no finished lap can exceed.
    EXPECT_GT(car.bestLapTime, 20);
    EXPECT_LT(car.bestLapTime, 45);
    EXPECT_GT(car.topSpeed, 60) << "km/h";
    EXPECT_EQ(errors(), std::vector<std::string>{});
    // The times differ with the drive, so just the fixed parts of the printed text are looked for.
    std::ostringstream out;
    game::printSummary(out, s);
    EXPECT_NE(out.str().find("Race:         Car: "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("best lap "), std::string::npos);
}

TEST_F(GameSamples, KartsLapTheRoadUnderTheAutopilotAndTheBots) {
    game::Session session(sampleOptions("KartRoad", 65, "kartroad.json"));
    ASSERT_TRUE(session.start());
    const game::Summary s = session.run();
    ASSERT_EQ(s.races.size(), 4u);
    for (const char* name : {"PlayerKart", "Bot1", "Bot2", "Bot3"}) {
        SCOPED_TRACE(name);
        const game::VehicleRace* r = race(s, name);
        ASSERT_NE(r, nullptr);
        EXPECT_GE(r->laps, 1);
        EXPECT_GT(r->topSpeed, 25);
        EXPECT_LT(r->topSpeed, 40) << "karts keep to their top speeds";
    }
    // The session still holds its world after run() returns, so the driver's final state can be
    // read from it.
    EXPECT_TRUE(session.world().findComponent<vehicles::RoadDriver>()->driving) << "the autopilot's key handed it over";
}

TEST_F(GameSamples, TheShowcaseAutopilotCyclesCreaturesClipsSkinsAndWeapons) {
    game::Options o = sampleOptions("Showcase", 22, "showcase.json");
    o.size = "640x360";  // the script's pointer positions are for this screen
    game::Session session(o);
    ASSERT_TRUE(session.start());
    const game::Summary s = session.run();
    const auto& states = s.showcaseStates;
    // Matches a whole entry, prefix included: "clip:run" is not satisfied by "run" or by a longer
    // name. Spellings must therefore equal the recorded ones letter for letter.
    auto has = [&](const std::string& state) { return std::find(states.begin(), states.end(), state) != states.end(); };
    for (const char* creature : {"OrcWrrior", "GoblinWizard", "OrgeHitter", "TrolCurer"})
        EXPECT_TRUE(has(std::string("creature:") + creature)) << creature;
    for (const char* clip : {"idle", "walk", "run", "attack", "hit", "die", "victory"}) EXPECT_TRUE(has(std::string("clip:") + clip)) << clip;
    for (const char* skin : {"Color02", "Color03", "Color04"}) EXPECT_TRUE(has(std::string("skin:") + skin)) << skin;
    for (const char* weapon : {"Staff02", "Blunt02", "Dagger03"}) EXPECT_TRUE(has(std::string("weapon:") + weapon)) << weapon;
    auto* ui = session.world().findComponent<flow::ButtonInterface>();
    ASSERT_NE(ui, nullptr);
    // Counting from zero, 3 is the fourth place, where TrolCurer stands in the creature list
    // above.
    EXPECT_EQ(ui->monIndex, 3);
    EXPECT_EQ(errors(), std::vector<std::string>{});
    std::ostringstream out;
    game::printSummary(out, s);
    EXPECT_NE(out.str().find("TrolCurer; clips idle,"), std::string::npos) << "kinds are parted by one semicolon\n" << out.str();
    EXPECT_EQ(out.str().find(";,"), std::string::npos) << out.str();
}

}  // namespace
