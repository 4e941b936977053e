/*
 * Runs whole game sessions from options to summary: one checks the demo world's physics and
 * printed report, the other that a headless run leaves an image file on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "game/src/Session.h"
#include "platform/Log.h"

namespace {

TEST(GameSession, DemoWorldSettlesAndCountsGateCrossings) {
    pf::log::setEcho(false);
    game::Options o;
    o.seconds = 8;
    game::Session session(o);
    ASSERT_TRUE(session.start());
    game::Summary s = session.run();
    EXPECT_EQ(s.level, "demo");
    // Eight seconds give 480 frames at 60 a second but 400 physics steps at 50 a second, so
    // drawing and physics keep separate clocks.
    EXPECT_EQ(s.frames, 480);
    EXPECT_EQ(s.physicsSteps, 400);
    EXPECT_EQ(s.bodies, 11);
    EXPECT_EQ(s.bodiesAtRest, s.bodies) << "everything comes to rest on the ground within 8 s";
    EXPECT_GE(s.triggerEnters, 3) << "the three balls drop through the gate";

    std::ostringstream out;
    game::printSummary(out, s);
    EXPECT_EQ(out.str(),
              "Demo: 8.0 s played, 480 frames\n"
              "Settled:      11 of 11 bodies at rest\n"
              "Triggers:     3 entered, 0 left\n");
}


}  // namespace

namespace {

TEST(GameSession, HeadlessRunWritesTheRequestedScreenshot) {
    pf::log::setEcho(false);
    auto path = std::filesystem::temp_directory_path() / "wp-game-shot.png";
    // A file left by an earlier run would otherwise satisfy the size check below.
    std::filesystem::remove(path);
    game::Options o;
    o.headless = true;
    o.frames = 30;
    o.size = "160x120";
    o.screenshot = path.string();
    game::Session session(o);
    // Skips just when the start fails with an error that mentions OpenGL ES.
    if (!session.start() && session.error().find("OpenGL ES") != std::string::npos) GTEST_SKIP() << session.error();
    game::Summary s = session.run();
    ASSERT_EQ(s.screenshots.size(), 1u) << session.error();
    EXPECT_EQ(s.screenshots[0], path.string());
    EXPECT_GT(std::filesystem::file_size(path), 100u);
}

}  // namespace
