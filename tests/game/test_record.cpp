// Recording and replay: every kind of input a session sees comes back frame for frame from its
// recording, and a recorded run replayed headless ends with the same summary and the same poses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "game/src/Autopilot.h"
#include "game/src/Recorder.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// What the game can read from the input in one frame.
std::string snapshot(const pf::Input& in) {
    std::ostringstream s;
    // Nine significant digits are enough to tell any two floats apart, so a value that comes back
    // slightly changed shows up in the text.
    s.precision(9);
    // A key is listed if it is held, went down or came up in this frame, with "+" for down and "-"
    // for up. A key just pressed reads "w+", then "w" while it is held, and one let go carries
    // "-".
    for (int k = 1; k < pf::kKeyCount; ++k)
        if (in.getKey(pf::Key(k)) || in.getKeyDown(pf::Key(k)) || in.getKeyUp(pf::Key(k)))
            s << pf::keyName(pf::Key(k)) << (in.getKeyDown(pf::Key(k)) ? "+" : "") << (in.getKeyUp(pf::Key(k)) ? "-" : "")
              << " ";
    s << "| mouse " << in.mouseDelta().x << "," << in.mouseDelta().y << " at " << in.mousePosition().x << ","
      << in.mousePosition().y << " wheel " << in.mouseScrollDelta().y << " text [" << in.inputString() << "]";
    // The phase is written as its number, which is why the test further down looks for "touch 2:0"
    // and the like.
    for (const pf::Touch& t : in.touches()) s << " touch " << t.fingerId << ":" << int(t.phase) << "@" << t.position.x << "," << t.position.y;
    for (const auto& [name, v] : in.controllerAxes()) s << " " << name << "=" << v;
    // Read through the axes as well, so a replay must match in what the game asks for and not just
    // in the raw events.
    s << " | H " << in.getAxis("Horizontal") << " V " << in.getAxis("Vertical");
    return s.str();
}

// Times are in seconds. "w" stays down across nearly all the other events, so overlapping input is
// covered. In this raw string the "\b" reaches the JSON parser as written and becomes a backspace
// there. The last event, at 0.7 s, falls near frame 42 of the 60 played, which leaves some quiet
// frames at the end.
constexpr const char* kEveryKind = R"([
  {"t": 0.05, "down": "w"},
  {"t": 0.1, "tap": "space"},
  {"t": 0.1, "mouse": [12, -3]},
  {"t": 0.15, "pointer": [400, 300]},
  {"t": 0.2, "down": "mouse 0"},
  {"t": 0.2, "mouse": [1.5, 0.25]},
  {"t": 0.25, "up": "mouse 0"},
  {"t": 0.3, "scroll": -2},
  {"t": 0.3, "type": "hi\b"},
  {"t": 0.35, "touch": "began", "id": 2, "pos": [100, 50]},
  {"t": 0.4, "touch": "moved", "id": 2, "pos": [120, 60]},
  {"t": 0.45, "touch": "ended", "id": 2},
  {"t": 0.5, "axis": "Horizontal", "value": 0.75},
  {"t": 0.6, "axis": "Horizontal", "value": 0},
  {"t": 0.6, "hold": "left shift", "for": 0.1},
  {"t": 0.7, "up": "w"}
])";

TEST(GameRecorder, EveryKindOfInputComesBackFrameForFrame) {
    constexpr int kFrames = 60;
    std::vector<std::string> seen, replayed;
    std::string recording;
    {
        // This world lives in a block of its own and is gone before the replay starts, so only the
        // recording text carries over.
        wpt::TestWorld w;
        w->input().addDevice(pf::InputScript::parse(kEveryKind, "every kind"));
        game::Recorder rec(w->input());
        for (int i = 1; i <= kFrames; ++i) {
            w.frame(1.0 / 60, 0);
            // Captured after the frame has run, when the input holds that frame's state. Frames
            // are numbered from 1, and the snapshot is taken at the same moment.
            rec.capture(w->input(), i);
            seen.push_back(snapshot(w->input()));
        }
        recording = rec.text("demo", "1280x720", kFrames, 1.0 / 60, "");
    }
    std::string error;
    // The recording goes back in through the same parser as autopilot files, with the session's
    // level and length beside the script.
    auto replay = game::parseAutopilot(recording, "recording", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->recorded.level, "demo");
    EXPECT_EQ(replay->recorded.frames, kFrames);
    {
        wpt::TestWorld w;
        // The script is moved into the world's input, so the replay object no longer holds it
        // after this.
        w->input().addDevice(std::move(replay->script));
        for (int i = 1; i <= kFrames; ++i) {
            w.frame(1.0 / 60, 0);
            replayed.push_back(snapshot(w->input()));
        }
    }
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(seen.size(), replayed.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], replayed[i]) << "frame " << i + 1;
    // The script really exercised every kind.
    const std::string all = [&] {
        std::string s;
        for (auto& x : seen) s += x + "\n";
        return s;
    }();
    // Two runs that both saw no input would also be equal, so these pieces prove that the events
    // arrived.
    for (const char* part : {"space+", "mouse 0-", "mouse 12,-3", "wheel -2", "text [hi\b]", "touch 2:0", "touch 2:1",
                             "touch 2:3", "Horizontal=0.75", "left shift+"})
        EXPECT_NE(all.find(part), std::string::npos) << part;
}

TEST(GameRecorder, RecordingsListTheirItemsByLineForErrors) {
    const std::string text = "{\n  \"level\": \"demo\",\n  \"events\": [\n    {\"t\": 1, \"down\": \"w\"},\n"
                             "    // a comment with [brackets] and \"quotes\"\n    {\"t\": 2, \"up\": \"w\"}\n  ]\n}\n";
    EXPECT_EQ(game::listItemLines(text), (std::vector<size_t>{4, 6}));
    // A nested list belongs to the item around it, so three lines come back although there are
    // more brackets.
    EXPECT_EQ(game::listItemLines("[1,\n [2, 3],\n {\"a\": [4]}]"), (std::vector<size_t>{1, 2, 3}));
    EXPECT_TRUE(game::listItemLines("{\"a\": [1, 2]}").empty());
}

// ---- through the executable: separate processes, so nothing of one run carries into the next --

std::string slurp(const fs::path& p) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Played {
    int status;
    std::string out, err;
};

// Runs the game through the shell and waits for it, with both output streams sent to files. The
// next call writes over the same files, so their text is copied into the result before returning.
Played play(const std::string& args) {
    // ctest runs tests side by side: each process its own folder.
    const fs::path dir = fs::temp_directory_path() / ("wp-game-record-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string cmd = std::string(WP_GAME_EXE) + " " + args + " >" + (dir / "out").string() + " 2>" +
                            (dir / "err").string();
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code. A run that did not exit normally gets -1,
    // which matches no expected status.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out"), slurp(dir / "err")};
}

TEST(GameReplay, ARecordedRunReplayedHeadlessEndsWithTheSameSummaryAndPoses) {
    // The same folder that play() uses, since the process id is the same; it is created here
    // because the recording is prepared before the first run.
    const fs::path rec = fs::temp_directory_path() / ("wp-game-record-" + std::to_string(getpid())) / "park.json";
    fs::create_directories(rec.parent_path());
    // A recording left by an earlier run would otherwise satisfy the exists check below.
    fs::remove(rec);
    const std::string autopilot = std::string(WP_SOURCE_DIR) + "/game/autopilot/waterpark.json";
    const Played recorded =
        play("--headless --level waterpark --seconds 8 --autopilot " + autopilot + " --record " + rec.string() + " --verbose");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(fs::exists(rec));
    const std::string text = slurp(rec);
    EXPECT_NE(text.find("\"level\": \"waterpark\""), std::string::npos) << text;
    // 8 seconds at 60 frames a second make 480 frames.
    EXPECT_NE(text.find("\"frames\": 480"), std::string::npos) << text;
    EXPECT_NE(text.find("\"down\": \"w\""), std::string::npos) << text;

    // No level, size or length given: the recording brings them.
    const Played replayed = play("--headless --verbose --autopilot " + rec.string());
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    // Compared as whole text, so any line that differs fails. The replay's own verdict goes to
    // standard error and does not disturb this.
    EXPECT_EQ(replayed.out, recorded.out) << "the same summary, state fingerprint included";
    EXPECT_NE(recorded.out.find("State:        "), std::string::npos) << recorded.out;
    EXPECT_NE(replayed.err.find("the replay ended in the same state as the recorded session"), std::string::npos)
        << replayed.err;

    // A recording whose ending was tampered with is caught.
    std::string changed = text;
    // 10 is the length of the searched text, from the quote before "state" to the quote that opens
    // its value, so the index lands on the value's first character.
    const size_t at = changed.find("\"state\": \"") + 10;
    // Always a different character: "0" becomes "1" and anything else becomes "0". The input
    // events stay as they were, so the mismatch can come from the stored state alone.
    changed[at] = changed[at] == '0' ? '1' : '0';
    // The unnamed stream is closed at the end of this statement, so the changed file is complete
    // before the next process reads it.
    std::ofstream(rec, std::ios::trunc) << changed;
    const Played wrong = play("--headless --autopilot " + rec.string());
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("something in the game did not repeat"), std::string::npos) << wrong.err;
}

// Repeats a run without a recording between the two, so a difference here points at the game
// itself and not at the recorder.
TEST(GameReplay, TwoRunsOfOneScriptGiveTheSameSummaryAndPoses) {
    const std::string args = "--headless --verbose --level waterpark --seconds 12 --autopilot " + std::string(WP_SOURCE_DIR) +
                             "/game/autopilot/waterpark.json";
    // The two runs follow one another from left to right, which they must, as both write to the
    // same output files.
    const Played a = play(args), b = play(args);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    // Makes sure the state line was printed at all; without it, equal summaries would say nothing
    // about the poses.
    EXPECT_NE(a.out.find("State:        "), std::string::npos);
}

}  // namespace
