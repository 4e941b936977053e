#include <gtest/gtest.h>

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
    EXPECT_EQ(s.frames, 480);
    EXPECT_EQ(s.physicsSteps, 400);
    EXPECT_EQ(s.bodies, 11);
    EXPECT_EQ(s.bodiesAtRest, s.bodies) << "everything comes to rest on the ground within 8 s";
    EXPECT_GE(s.triggerEnters, 3) << "the three balls drop through the gate";

    std::ostringstream out;
    game::printSummary(out, s);
    EXPECT_NE(out.str().find("bodies at rest: 11 of 11"), std::string::npos) << out.str();
}

TEST(GameSession, UnknownLevelIsRefusedWithAMessage) {
    pf::log::clear();
    pf::log::setEcho(false);
    game::Options o;
    o.level = "no-such-level";
    game::Session session(o);
    EXPECT_FALSE(session.start());
    EXPECT_TRUE(pf::log::contains("Level 'no-such-level' is not in the level registry"));
}

}  // namespace
