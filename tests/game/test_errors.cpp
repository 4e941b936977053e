// Every way the game's main job can fail gets a sentence naming what failed (autopilot, level,
// screenshot, recording, option), its file and line, in plain words, and an exit status that is
// not 0. The sessions run in the test process; a few runs of the executable check what main
// prints and returns.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/src/Options.h"
#include "game/src/Session.h"
#include "platform/Log.h"

namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes that run side by side out of each other's
// files. Creating the folder again is harmless, so callers need no setup step.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("wp-game-errors-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Binary mode keeps the newlines exactly as given, which the line and column numbers expected
// below depend on. The temporary stream closes at the end of its statement, so the file is
// complete before its path is handed out, and a file left by an earlier call is replaced.
std::string write(const std::string& name, const std::string& text) {
    const fs::path p = scratch(name);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    return p.string();
}

// Words of the JSON reader itself, which a player should never have to read.
constexpr std::array kParserJargon = {"syntax error", "parse_error", "json.exception", "last read", "literal"};

// One row of the table: how to provoke a failure and what the session must then report.
struct Failure {
    const char* name;
    // Called inside the test body, so the files a case needs are written only when that case runs.
    std::function<game::Options()> options;
    int exitCode;
    // Fragments rather than the whole message, because the full paths contain the scratch folder,
    // which differs from process to process.
    std::vector<std::string> says;  // every one is in the error
    // True means start() itself must return false. False is for output files: the session starts
    // and plays, and the failure shows only once run() has tried to write them.
    bool startFails = true;         // refused before the first frame, or only at the end
};

class GameFailures : public ::testing::TestWithParam<Failure> {
protected:
    void SetUp() override {
        // The log is shared by the whole process, so messages of an earlier test are dropped
        // first.
        pf::log::clear();
        pf::log::setEcho(false);
    }
};

// The smallest run that still plays: a valid level, no window and three frames. Each case changes
// only the option it wants to see fail.
game::Options headless(const std::string& level = "demo") {
    game::Options o;
    o.level = level;
    o.headless = true;
    o.frames = 3;
    return o;
}

// Puts the text in a scratch file and points otherwise good options at it, so the autopilot is the
// only possible cause of the failure.
game::Options withAutopilot(const std::string& file, const std::string& text) {
    game::Options o = headless();
    o.autopilot = write(file, text);
    return o;
}

TEST_P(GameFailures, NamesWhatFailedAndExitsNonZero) {
    const Failure& f = GetParam();
    game::Session session(f.options());
    const bool started = session.start();
    // A wrong answer from start() is recorded without ending the test, so the error text and exit
    // status are still checked.
    EXPECT_EQ(started, !f.startFails) << session.error();
    // A session that was refused must not be run; one that did start has to run to its end before
    // the late failures appear.
    if (started) session.run();
    // Stops here when nothing failed, as the checks below would then search an error that was
    // never set.
    ASSERT_TRUE(session.failed());
    EXPECT_EQ(session.exitCode(), f.exitCode);
    for (const std::string& s : f.says) EXPECT_NE(session.error().find(s), std::string::npos) << s << "\nin: " << session.error();
    for (const char* j : kParserJargon) EXPECT_EQ(session.error().find(j), std::string::npos) << j << " in " << session.error();
}

INSTANTIATE_TEST_SUITE_P(
    Game, GameFailures,
    ::testing::Values(
        Failure{"AutopilotThatIsNotJson",
                [] { return withAutopilot("broken.json", "[\n  {\"t\": 1, \"down\": \"w\"}\n  {\"t\": 2, \"up\": \"w\"}\n]\n"); },
                game::kExitFailed,
                {"autopilot ", "broken.json: line 3, column 3: expected ',' or ']' (is a comma missing?)"}},
        Failure{"AutopilotCutShort", [] { return withAutopilot("short.json", "[{\"t\": 1, \"down\": "); },
                game::kExitFailed, {"short.json: line 1", "the text ends too early"}},
        Failure{"AutopilotThatIsMissing",
                [] {
                    // The path is only composed here, never written, so the file does not exist.
                    game::Options o = headless();
                    o.autopilot = scratch("no-such-autopilot.json").string();
                    return o;
                },
                game::kExitFailed, {"autopilot ", "no-such-autopilot.json: no such file"}},
        Failure{"AutopilotThatIsNotAList", [] { return withAutopilot("object.json", "{\"t\": 1, \"down\": \"w\"}"); },
                game::kExitFailed, {"object.json: expected a list of timed input entries such as [{\"t\": 1.0, \"down\": \"w\"}"}},
        Failure{"AutopilotWithOnlyUnusableEntries",
                [] {
                    return withAutopilot("unusable.json",
                                         "[\n  {\"t\": 1, \"down\": \"ww\"},\n\n  {\"t\": -2, \"up\": \"w\"}\n]\n");
                },
                game::kExitFailed,
                {"unusable.json: line 2: entry 1: unknown key \"ww\"", "unusable.json: line 4: entry 2: \"t\" is negative",
                 "2 of 2 entries cannot be played; nothing was run"}},
        Failure{"AutopilotWithOneUnusableEntry",
                [] { return withAutopilot("one.json", "[{\"t\": 1, \"tap\": \"w\"},\n {\"t\": 2, \"hold\": \"w\"}]"); },
                game::kExitFailed, {"one.json: line 2: entry 2: missing \"for\"", "1 of 2 entries"}},
        Failure{"RecordingWithABadHeader",
                [] { return withAutopilot("header.json", "{\"level\": 3, \"events\": []}"); }, game::kExitFailed,
                {"header.json: \"level\" must be a level name"}},
        Failure{"UnknownLevel", [] { return headless("nope"); }, game::kExitUsage,
                {"there is no level named \"nope\"; the levels are: MainMenu, LevelSelect, Loading, demo, waterpark"}},
        Failure{"ScreenshotInAFolderThatCannotBeMade",
                [] {
                    game::Options o = headless();
                    o.size = "64x64";
                    // A plain file stands where the screenshot's folder would have to be, so
                    // making that folder fails whatever rights the test runs with.
                    o.screenshot = write("a-file", "not a folder") + "/shot.png";
                    return o;
                },
                game::kExitFailed, {"screenshot ", "a-file/shot.png could not be written: the folder ", "cannot be made"},
                false},
        Failure{"ScreenshotOntoAFolder",
                [] {
                    game::Options o = headless();
                    o.size = "64x64";
                    o.screenshot = scratch("").string();
                    return o;
                },
                game::kExitFailed, {"could not be written: that is a folder"}, false},
        Failure{"RecordingThatCannotBeWritten",
                [] {
                    game::Options o = headless();
                    // The same trick as for the screenshot: the parent of input.json is a file, so
                    // the recording cannot be opened at the end of the run.
                    o.record = write("also-a-file", "x") + "/input.json";
                    return o;
                },
                game::kExitFailed, {"recording ", "also-a-file/input.json could not be written"}, false}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// A broken level reached from the menus ends the run with the level named, instead of leaving
// the player on a loading screen for good.
TEST(GameLevelFailures, ABrokenLevelReachedThroughTheLoadingScreenEndsTheRun) {
    pf::log::clear();
    pf::log::setEcho(false);
    const fs::path content = scratch("content");
    // Leftovers go first, because a recursive copy without an overwrite option fails on files that
    // already exist.
    fs::remove_all(content);
    // All the content is copied so that just one level is broken; the Loading level and everything
    // it needs stay intact, and start() can succeed.
    fs::copy(fs::path(WP_SOURCE_DIR) / "game", content, fs::copy_options::recursive);
    // The second comma is the fault. Counting from 1, "Pool" with its quotes fills columns 24 to
    // 29, the first comma is column 30 and the second is column 31, the position expected in the
    // log below.
    std::ofstream(content / "levels" / "waterpark.json", std::ios::trunc) << "{\"objects\": [ {\"name\": \"Pool\",,} ]}";
    ASSERT_EQ(setenv("WP_CONTENT_DIR", content.c_str(), 1), 0);
    game::Options o = headless("Loading");
    // The frame limit from headless() would end the run after three frames, before the loading
    // screen moves on, so a time limit replaces it.
    o.frames.reset();
    o.seconds = 5;
    game::Session session(o);
    const bool started = session.start();
    // Removed before the assertion, which may leave the test early; otherwise later tests and the
    // executables they launch would inherit the broken content folder.
    unsetenv("WP_CONTENT_DIR");
    ASSERT_TRUE(started) << session.error();
    const game::Summary s = session.run();
    EXPECT_TRUE(session.failed());
    EXPECT_EQ(session.exitCode(), game::kExitFailed);
    EXPECT_EQ(session.error(), "level \"waterpark\" (levels/waterpark.json) could not be built; see the errors above");
    // At the pace of the MainMenu run below, 10 frames for 0.2 s, the full five seconds would take
    // about 250 frames, so staying under 120 shows that the failure ended the run and not the time
    // limit.
    EXPECT_LT(s.frames, 120) << "the run ends when the load fails, a second in";
    EXPECT_TRUE(pf::log::contains("levels/waterpark.json: line 1, column 31: expected a name in double quotes"))
        << (pf::log::entries().empty() ? "" : pf::log::entries().front().text);
}

// ---- the executable ---------------------------------------------------------------------------

struct GameRun {
    // Outside the range 0 to 255 of real exit statuses, so it cannot match an expected one.
    int status = -1;
    std::string out, err;
};

// Runs the executable through the shell and waits for it, so both output files are complete when
// they are read. The arguments are pasted in unquoted: the shell splits them at spaces and would
// act on special characters.
GameRun runGame(const std::string& args) {
    // ctest runs tests side by side: each process its own files.
    const std::string tag = std::to_string(getpid());
    // Every run in this process reuses these two files. That works because each run truncates them
    // and its text is copied into the result before the next one starts.
    const fs::path out = scratch("stdout-" + tag + ".txt"), err = scratch("stderr-" + tag + ".txt");
    const std::string cmd = std::string(WP_GAME_EXE) + " " + args + " >" + out.string() + " 2>" + err.string();
    GameRun r;
    const int raw = std::system(cmd.c_str());
    // std::system gives a wait status, not the exit code: on Linux an exit code of 1 arrives as
    // 256, so it has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

struct ExeCase {
    const char* name;
    std::string args;
    int status;
    const char* says;  // on stderr
};

class GameExecutable : public ::testing::TestWithParam<ExeCase> {};

// From outside, only the exit status and stderr can be seen, so this checks that main passes on
// what the session reports.
TEST_P(GameExecutable, SaysWhatWentWrongAndReturnsItsStatus) {
    const ExeCase& c = GetParam();
    const GameRun r = runGame(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    for (const char* j : kParserJargon) EXPECT_EQ(r.err.find(j), std::string::npos) << j << " in " << r.err;
}

// The write() calls run while the list of cases is built, not inside a test, so these files exist
// before any case starts. In exe-broken.json the comma is missing after the 1; the unexpected
// token "down" opens at column 10 and closes at column 15, and the message gives the column where
// it ends.
INSTANTIATE_TEST_SUITE_P(
    Game, GameExecutable,
    ::testing::Values(
        ExeCase{"SecondsBeyondADay", "--headless --seconds 1e18", game::kExitUsage,
                "game: --seconds wants 0 to 86400 seconds, not \"1e18\"\ngame: run game --help"},
        ExeCase{"LevelWithoutAName", "--level --headless", game::kExitUsage,
                "game: --level needs a level name (\"--headless\" is another option)"},
        ExeCase{"UnknownLevel", "--headless --level nope", game::kExitUsage, "game: there is no level named \"nope\""},
        ExeCase{"BrokenAutopilot", "--headless --autopilot " + write("exe-broken.json", "[{\"t\": 1 \"down\": \"w\"}]"),
                game::kExitFailed, "exe-broken.json: line 1, column 15: expected ',' or '}' (is a comma missing?)"},
        ExeCase{"AutopilotOfUnusableEntries",
                "--headless --autopilot " + write("exe-unusable.json", "[{\"t\": 1, \"down\": \"nokey\"}]"),
                game::kExitFailed, "game: autopilot "},
        ExeCase{"AGoodRun", "--headless --frames 5", game::kExitOk, ""}),
    [](const ::testing::TestParamInfo<ExeCase>& i) { return std::string(i.param.name); });

TEST(GameExecutableOutput, ARunPrintsItsSummaryAndNoEngineNotes) {
    const GameRun r = runGame("--headless --level MainMenu --frames 10");
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 looks at the very start only, so the summary has to be the first thing
    // printed.
    EXPECT_EQ(r.out.rfind("MainMenu: 0.2 s played, 10 frames\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err.find("ads:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ad-unit"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no carriage returns into a file";
    // The same run with --verbose shows that the notes do exist, so their absence above means they
    // were held back. The first result keeps its own copy of the text and is not affected by this
    // run.
    const GameRun loud = runGame("--headless --level MainMenu --frames 10 --verbose");
    EXPECT_NE(loud.err.find("ads: initialise"), std::string::npos) << loud.err;
}

TEST(GameExecutableOutput, HelpPrintsTheControls) {
    // Help was asked for, so it counts as success and goes to stdout, whereas the failures above
    // are looked for on stderr.
    const GameRun r = runGame("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Controls:"), std::string::npos);
    EXPECT_NE(r.out.find("Pause menu"), std::string::npos);
}

}  // namespace
