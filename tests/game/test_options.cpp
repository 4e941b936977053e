#include <gtest/gtest.h>

#include "game/src/Options.h"

namespace {

TEST(GameOptions, ParsesFlagsAndRejectsBadValues) {
    std::string err;
    auto o = game::parseOptions({"--level", "waterpark", "--seconds", "2.5", "--frames", "30"}, err);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->level, "waterpark");
    EXPECT_DOUBLE_EQ(*o->seconds, 2.5);
    EXPECT_EQ(*o->frames, 30);
    EXPECT_FALSE(o->headless);

    o = game::parseOptions({"--headless", "--autopilot", "a.json", "--screenshot", "x.png", "--screenshot-every", "5",
                            "--size", "640x360"},
                           err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->autopilot, "a.json");
    EXPECT_EQ(o->screenshot, "x.png");
    EXPECT_DOUBLE_EQ(*o->screenshotEvery, 5);
    EXPECT_EQ(o->size, "640x360");

    struct Bad {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--seconds"}, "--seconds needs a value"},
        {{"--seconds", "abc"}, "--seconds wants a number"},
        {{"--seconds", "-1"}, "--seconds wants a number"},
        {{"--frames", "1.5"}, "--frames wants a whole number"},
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--size", "800"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "8x8"}, "--size wants WIDTHxHEIGHT"},
        {{"--screenshot-every", "0"}, "--screenshot-every wants a positive number"},
        {{"--autopilot"}, "--autopilot needs a value"},
    };
    for (auto& c : cases) {
        err.clear();
        EXPECT_FALSE(game::parseOptions(c.args, err)) << c.args[0];
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

}  // namespace
