// The command line: every option read, every bad value refused with a line naming the option and
// the value, values out of range refused rather than misread, and the help with the controls.
#include <gtest/gtest.h>

#include "flow/ControlsHelp.h"
#include "game/src/Options.h"

namespace {

// Each call starts again from the defaults: the second one does not name a level and gets "demo",
// although the first had set "waterpark".
TEST(GameOptions, ReadsEveryOption) {
    std::string err;
    auto o = game::parseOptions({"--level", "waterpark", "--seconds", "2.5"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->level, "waterpark");
    EXPECT_TRUE(o->levelGiven);
    EXPECT_DOUBLE_EQ(*o->seconds, 2.5);
    // Seconds and frames are optional values, so a limit that was not given is told apart from a
    // limit of 0.
    EXPECT_FALSE(o->frames);
    EXPECT_FALSE(o->headless);

    o = game::parseOptions({"--headless", "--autopilot", "a.json", "--record", "r.json", "--screenshot", "x.png",
                            "--screenshot-every", "5", "--screenshot-at", "10,1.5", "--size", "640x360", "--verbose",
                            "--frames", "30"},
                           err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(o->autopilot, "a.json");
    EXPECT_EQ(o->record, "r.json");
    EXPECT_EQ(o->screenshot, "x.png");
    EXPECT_DOUBLE_EQ(*o->screenshotEvery, 5);
    // The list is split at the commas and keeps its order; fractions are allowed.
    EXPECT_EQ(o->screenshotAt, (std::vector<double>{10, 1.5}));
    EXPECT_EQ(o->width(), 640);
    EXPECT_EQ(o->height(), 360);
    EXPECT_TRUE(o->sizeGiven);
    EXPECT_EQ(*o->frames, 30);
    // The default level is filled in, but the flag stays false, so code can tell a chosen "demo"
    // from an assumed one.
    EXPECT_FALSE(o->levelGiven);
    EXPECT_EQ(o->level, "demo");

    // The edges of every range are accepted.
    o = game::parseOptions({"--seconds", "86400", "--size", "16x8192"}, err);
    ASSERT_TRUE(o) << err;
    // 5184000 frames are 86400 seconds at 60 frames a second, so both limits allow the same length
    // of run.
    o = game::parseOptions({"--frames", "5184000", "--screenshot-every", "0.1"}, err);
    ASSERT_TRUE(o) << err;
    o = game::parseOptions({"--seconds", "0"}, err);
    ASSERT_TRUE(o) << err;
    // Zero is a real value here and must not read as "not given".
    EXPECT_EQ(*o->seconds, 0);
}

// The message may be just the start of the full error text; some rows leave out the part that
// quotes the value.
struct Bad {
    std::vector<std::string> args;
    const char* message;
};

TEST(GameOptions, RefusesBadValuesNamingTheOptionAndTheValue) {
    // "nan" and "inf" are in the table because common number parsers accept them, and a NaN passes
    // a careless range test, as every comparison with it is false. "9999999999999" does not fit 32
    // bits and must be refused, not wrapped round. "-1" is read as a value and fails on its range,
    // while "--headless" after --level is seen as the next option. Two valid limits, seconds and
    // frames, are refused as a pair.
    const Bad cases[] = {
        {{"--seconds"}, "--seconds needs a number of seconds"},
        {{"--seconds", "abc"}, "--seconds wants 0 to 86400 seconds, not \"abc\""},
        {{"--seconds", "-1"}, "--seconds wants 0 to 86400 seconds, not \"-1\""},
        {{"--seconds", "1e18"}, "--seconds wants 0 to 86400 seconds, not \"1e18\""},
        {{"--seconds", "nan"}, "--seconds wants 0 to 86400 seconds, not \"nan\""},
        {{"--seconds", "inf"}, "--seconds wants 0 to 86400 seconds, not \"inf\""},
        {{"--frames", "1.5"}, "--frames wants a whole number from 0 to 5184000, not \"1.5\""},
        {{"--frames", "9999999999999"}, "--frames wants a whole number from 0 to 5184000"},
        {{"--frames", "5184001"}, "--frames wants a whole number from 0 to 5184000"},
        {{"--screenshot-every", "0"}, "--screenshot-every wants 0.1 to 86400 seconds, not \"0\""},
        {{"--screenshot-every", "1e9"}, "--screenshot-every wants 0.1 to 86400 seconds"},
        {{"--screenshot-at", "1,x"}, "--screenshot-at wants game seconds from 0 to 86400, separated by commas"},
        {{"--screenshot-at", "-3"}, "--screenshot-at wants game seconds"},
        {{"--size", "800"}, "--size wants WIDTHxHEIGHT, each 16 to 8192 pixels, not \"800\""},
        {{"--size", "8x8"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "100000x100000"}, "--size wants WIDTHxHEIGHT"},
        {{"--size", "640x360x2"}, "--size wants WIDTHxHEIGHT"},
        {{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
        {{"waterpark"}, "unexpected argument \"waterpark\" (options start with --)"},
        {{"--autopilot"}, "--autopilot needs a file name"},
        {{"--autopilot", ""}, "--autopilot needs a file name, not an empty one"},
        // A value may not be taken from the next option.
        {{"--level", "--headless"}, "--level needs a level name (\"--headless\" is another option)"},
        {{"--record", "--seconds", "3"}, "--record needs a file name (\"--seconds\" is another option)"},
        {{"--level", ""}, "--level needs a level name, not an empty one"},
        {{"--level", "a", "--level", "b"}, "--level is given twice"},
        {{"--seconds", "2", "--frames", "3"}, "give --seconds or --frames, not both"},
    };
    for (const Bad& c : cases) {
        std::string err;
        // Refusal and wording are checked apart, so a case that parses by mistake is reported
        // under its option, followed by whatever message it left.
        EXPECT_FALSE(game::parseOptions(c.args, err)) << c.args[0];
        EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err;
    }
}

TEST(GameOptions, HelpListsTheOptionsExitCodesAndEveryControl) {
    const std::string u = game::usage();
    // Samples from each part of the help: options with their argument names, the exit codes and
    // the controls heading.
    for (const char* s : {"--level NAME", "--record FILE", "--screenshot-at", "--verbose", "Exit status: 0", "Controls:"})
        EXPECT_NE(u.find(s), std::string::npos) << s;
    // Without this, an empty control list would let the loop below pass without checking anything.
    ASSERT_GT(flow::controls().size(), 10u);
    // The help has to carry both halves of each line, what a control does and its keys, so a
    // control added to the list must show up in the help too.
    for (const flow::ControlLine& c : flow::controls()) {
        EXPECT_NE(u.find(c.action), std::string::npos) << c.action;
        EXPECT_NE(u.find(c.keys), std::string::npos) << c.keys;
    }
}

}  // namespace
