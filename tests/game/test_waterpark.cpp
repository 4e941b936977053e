// The water-park level and its autopilot: the level builds cleanly, and the scripted run takes
// the hero over the beam, up the ledge and into the pool while the crates ride the water.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "game/src/Session.h"
#include "hero/HeroClimb.h"
#include "hero/HeroSwim.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "water/fx_buoyancy.h"

namespace {

// Plays the water-park level through headless game sessions and checks what they leave behind: the
// built objects, the visited states, the printed summary and the final poses. Each test makes its
// own session from parkOptions and must start it before running it, then looks things up in the
// session's world while the session is still alive. The log is shared by the whole program, so the
// fixture clears it first and errorsLogged counts from there.
const std::string kAutopilot = std::string(WP_SOURCE_DIR) + "/game/autopilot/waterpark.json";

// The run length is the one setting that differs between tests: half a second to check the build,
// 20 for the whole script, 16 for the repeat comparison.
game::Options parkOptions(double seconds) {
    game::Options o;
    o.level = "waterpark";
    o.headless = true;
    o.seconds = seconds;
    o.autopilot = kAutopilot;
    return o;
}

// Walks the entries kept since the last clear and counts those at Error level, so warnings do not
// fail a test.
size_t errorsLogged() {
    size_t n = 0;
    for (const auto& e : pf::log::entries())
        if (e.level == pf::LogLevel::Error) ++n;
    return n;
}

std::string summaryText(const game::Summary& s) {
    std::ostringstream out;
    game::printSummary(out, s);
    return out.str();
}

class GameWaterpark : public ::testing::Test {
protected:
    void SetUp() override {
        // The log outlives a test, and errors left by an earlier one would break the checks for
        // zero errors.
        pf::log::clear();
        pf::log::setEcho(false);
    }
};

TEST_F(GameWaterpark, LevelBuildsWithEveryPartAndNoErrors) {
    game::Session session(parkOptions(0.5));
    ASSERT_TRUE(session.start());
    session.run();
    // On failure the last log entry is printed, which need not be the error itself. The empty
    // check is needed because back() on an empty list is undefined.
    EXPECT_EQ(errorsLogged(), 0u) << (pf::log::entries().empty() ? "" : pf::log::entries().back().text);
    pf::World& w = session.world();
    EXPECT_EQ(w.scenes().loadedLevelName(), "waterpark");
    for (const char* name : {"Hero", "Camera", "UNDARA_Surface_Ocean", "WaterTrigger", "UnderWaterVolume", "UNDARA_Module",
                             "Beam", "climbObjectTop", "Slide", "SlideEnd", "PoolGuard", "Sun"})
        EXPECT_NE(w.find(name), nullptr) << name;
    EXPECT_EQ(w.find("Beam")->layer(), 9);
    // Every climbable kind the climb detection knows is somewhere in the park, on layer 9.
    for (const char* name : {"climbObject", "climbObjectTop", "climbObjectOh", "climbObjectTopOh", "climbWall",
                             "climbArea", "climbLedge"}) {
        pf::GameObject* o = w.find(name);
        // Has to stop the test, since the next line dereferences the object.
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->layer(), 9) << name;
    }
    EXPECT_GT(w.find("climbObjectTop")->transform().position().y, 2.52f) << "out of a standing hero's sweep start";
    EXPECT_EQ(w.findComponents<water::fx_buoyancy>().size(), 3u);
    EXPECT_EQ(w.findWithTag("MainCamera"), w.find("Camera"));
}

TEST_F(GameWaterpark, AutopilotRunWalksBalancesClimbsSwimsAndTheCratesFloat) {
    game::Session session(parkOptions(20));
    ASSERT_TRUE(session.start());
    const game::Summary s = session.run();
    EXPECT_EQ(errorsLogged(), 0u) << (pf::log::entries().empty() ? "" : pf::log::entries().back().text);
    const game::RunReport& r = session.report();
    // The part before the colon tells which state machine the state belongs to. The list holds
    // what the script must pass through; further states do not fail the test.
    for (const char* state : {"motor:Walking", "motor:Sprinting", "motor:Balancing", "anim:Balance", "anim:Jumping",
                              "attack:DrawSword", "climb:WallJump", "climb:Edge", "climb:Top", "anim:Climbing",
                              "swim:Swimming", "swim:Diving", "anim:Swimming"})
        EXPECT_TRUE(r.visited(state)) << state << " in\n" << summaryText(s);
    EXPECT_EQ(s.statesVisited, r.statesVisited());

    // The climb ended (the hero is in the pool, not hanging) and the hero is still swimming.
    pf::GameObject* heroObj = session.world().find("Hero");
    ASSERT_NE(heroObj, nullptr);
    EXPECT_EQ(heroObj->getComponent<hero::HeroClimb>()->climbState, hero::climb::ClimbState::None);
    EXPECT_FALSE(heroObj->getComponent<hero::HeroClimb>()->isClimbing);
    EXPECT_TRUE(heroObj->getComponent<hero::HeroSwim>()->isSwimming);
    // An exact count, so a hero who leaves the pool and enters again fails too.
    EXPECT_EQ(s.waterEntries, 1);
    EXPECT_GT(s.heroDistance, 35.0) << "start at z -8 to the far half of the pool";
    EXPECT_LT(s.heroDistance, 70.0);

    // Every crate rides within the surface band, waves included.
    EXPECT_EQ(s.buoyantBodies, 3);
    EXPECT_EQ(s.bodiesAfloat, 3);
    for (auto* p : session.world().findComponents<water::fx_buoyancy>()) {
        EXPECT_EQ(p->isOver, 1.f);
        // Uses the run report's own band as the tolerance, so this check and the afloat count
        // agree on what floating means.
        EXPECT_NEAR(p->transform().position().y, p->surfaceLevel, game::RunReport::kAfloatBand);
    }
    EXPECT_EQ(s.slideSplashes, 1) << "the slide crate reached the slide end once";
    EXPECT_EQ(session.world().find("SlideCrate"), nullptr) << "replaced by its splash";

    const std::string text = summaryText(s);
    // Fragments are matched, not whole lines, so the wording around them may change. 20 s in 1200
    // frames means 60 frames a second.
    for (const char* words : {"Water Park: 20.0 s played, 1200 frames", "slashed with the sword",
                              "balanced on the balance beam", "climbed the ledge,", "Climbing:     jumped up to the edge",
                              "pulled up over the top",
                              "swam in the pool", "into the water once", "Crates:       3 of 3 afloat",
                              "Slide:        1 crate came down the slide and splashed"})
        EXPECT_NE(text.find(words), std::string::npos) << words << " in\n" << text;
    // The keys looked up in the report above are internal names and must not leak into the text
    // for the player.
    for (const char* jargon : {"motor:", "anim:", "climb:", "physics steps", "bodies at rest", "Undara", "climbObject"})
        EXPECT_EQ(text.find(jargon), std::string::npos) << jargon << " in\n" << text;

    // A crate lifted well clear of the water no longer counts as afloat.
    auto points = session.world().findComponents<water::fx_buoyancy>();
    // No frame runs between the move and the count, so the crate cannot fall back: 3 afloat
    // becomes 2.
    points.front()->transform().setPosition({-3.5f, 5.f, 26.f});
    EXPECT_EQ(game::RunReport::bodiesAfloat(session.world()).afloat, 2);
}

// Everything that moves, as text: every object's place and turn, every body's velocity.
std::string poses(pf::World& w) {
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart; the stream's default of six
    // would hide a small drift.
    out.precision(9);
    // The order of the objects is part of the text, so two runs that list them differently do not
    // compare equal.
    for (pf::GameObject* o : w.objects()) {
        const pf::Vec3 p = o->transform().position();
        const pf::Quat q = o->transform().rotation();
        out << o->transform().path() << " " << p.x << "," << p.y << "," << p.z << " " << q.w << "," << q.x << "," << q.y
            << "," << q.z << "\n";
    }
    // Velocities are added because two runs can agree on every place and still be about to part.
    for (auto* b : w.findComponents<pf::Rigidbody>()) {
        const pf::Vec3 v = b->velocity();
        out << b->gameObject().transform().path() << " v " << v.x << "," << v.y << "," << v.z << "\n";
    }
    return out.str();
}

TEST_F(GameWaterpark, TheSameScriptGivesTheSameRun) {
    // Nothing a session keeps lives outside its world, so a second session repeats the first.
    auto once = [] {
        game::Session session(parkOptions(16));
        // EXPECT and not ASSERT, because a fatal assertion returns no value and this lambda must
        // return a string.
        EXPECT_TRUE(session.start());
        const game::Summary s = session.run();
        // The text is built before the session is destroyed at the end of the lambda, and the
        // second session starts after that.
        return summaryText(s) + poses(session.world());
    };
    const std::string first = once(), second = once();
    // Guards the comparison below, which two nearly empty texts would also pass.
    EXPECT_GT(first.size(), 2000u);
    EXPECT_EQ(first, second) << "two runs of one script end with the same summary and the same poses";
}

}  // namespace
