// Stored settings: typed values, persistence, atomic writes, corrupt and unwritable files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

// Every test works in a fresh temporary folder that WP_DATA_DIR points to. The store behind
// pf::settings() outlives each test, so both SetUp and TearDown change the environment first and
// reload afterwards; otherwise values or a path from one test would show up in the next.
class SettingsTest : public ::testing::Test {
protected:
    fs::path dir;
    // Empty when the variable was not set at all, which lets TearDown unset it again rather than
    // leave it as empty text.
    std::optional<std::string> oldEnv;

    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, and tmpl
        // holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "wp-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // Copied into a string because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (const char* e = std::getenv("WP_DATA_DIR")) oldEnv = e;
        ::setenv("WP_DATA_DIR", dir.c_str(), 1);
        // Auto save is a switch on the shared store, and one of the tests turns it off.
        pf::settings().setAutoSave(true);
        pf::settings().reload();
    }
    void TearDown() override {
        if (oldEnv)
            ::setenv("WP_DATA_DIR", oldEnv->c_str(), 1);
        else
            ::unsetenv("WP_DATA_DIR");
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
        pf::settings().setAutoSave(true);
        pf::settings().reload();
    }
    fs::path file() const { return dir / "settings.json"; }
    // The stream is a temporary, so it is flushed and closed by the end of the statement and a
    // reload right after sees the whole text.
    void put(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
    // Reads the file without going through the store, so it shows what was really written. A
    // missing or malformed file makes parse throw, which fails the test.
    nlohmann::json onDisk() const {
        std::ifstream in(file());
        return nlohmann::json::parse(in);
    }
    // Sorted because directory iteration has no defined order.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SettingsTest, TypedValuesWithDefaults) {
    pf::Settings& s = pf::settings();
    EXPECT_EQ(s.path(), file().string());
    EXPECT_FALSE(s.has("name"));
    EXPECT_EQ(s.getString("name", "nobody"), "nobody");
    EXPECT_EQ(s.getInt("count", 7), 7);
    EXPECT_EQ(s.getFloat("volume", 0.5f), 0.5f);

    // The quotes need escaping in JSON and the last two bytes are one UTF-8 character, so both
    // must survive the round trip.
    EXPECT_TRUE(s.setString("name", "Ada \"quoted\" \xc3\xa9"));
    EXPECT_TRUE(s.setInt("count", -42));
    EXPECT_TRUE(s.setFloat("volume", 0.1f));
    EXPECT_TRUE(s.has("name"));
    EXPECT_EQ(s.getString("name"), "Ada \"quoted\" \xc3\xa9");
    EXPECT_EQ(s.getInt("count"), -42);
    // Widening 0.1f to double is exact, so narrowing it back gives the same float and plain
    // equality is right here.
    EXPECT_EQ(s.getFloat("volume"), 0.1f) << "a float survives the double in the file exactly";

    // Another type reads as the default; an integer reads as a float.
    EXPECT_EQ(s.getInt("name", 3), 3);
    EXPECT_EQ(s.getString("count", "none"), "none");
    EXPECT_EQ(s.getInt("volume", 9), 9);
    EXPECT_EQ(s.getFloat("count"), -42.f);
    // Setting a key replaces its type too: count was an integer until now.
    EXPECT_TRUE(s.setString("count", "now a string"));
    EXPECT_EQ(s.getString("count"), "now a string");
}

TEST_F(SettingsTest, ValuesPersistOnDiskAndAcrossWorlds) {
    {
        wpt::TestWorld w;
        pf::settings().setString("level", "Park2");
        pf::settings().setInt("best", 12);
    }
    wpt::TestWorld other;
    EXPECT_EQ(pf::settings().getString("level"), "Park2") << "one store for the process";

    // Reloading drops what is in memory, so from here the values can only come from the file.
    pf::settings().reload();
    EXPECT_EQ(pf::settings().getString("level"), "Park2");
    EXPECT_EQ(pf::settings().getInt("best"), 12);

    pf::Settings fresh;  // reads the file itself
    EXPECT_EQ(fresh.getInt("best"), 12);
    auto j = onDisk();
    EXPECT_EQ(j["level"], "Park2");
    EXPECT_EQ(j["best"], 12);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"settings.json"}) << "no temporary left";
}

TEST_F(SettingsTest, DeleteKeyAndDeleteAllReachTheFile) {
    pf::Settings& s = pf::settings();
    s.setInt("a", 1);
    s.setInt("b", 2);
    EXPECT_TRUE(s.deleteKey("a"));
    // Deleting a key that does not exist counts as success, since the key is absent either way.
    EXPECT_TRUE(s.deleteKey("never there"));
    EXPECT_FALSE(s.has("a"));
    s.reload();
    EXPECT_FALSE(s.has("a"));
    EXPECT_EQ(s.keys(), std::vector<std::string>{"b"});
    EXPECT_TRUE(s.deleteAll());
    s.reload();
    EXPECT_TRUE(s.keys().empty());
    // onDisk has to parse something, so deleteAll leaves a valid file without entries rather than
    // no file.
    EXPECT_TRUE(onDisk().empty());
}

TEST_F(SettingsTest, WithoutAutoSaveNothingIsWrittenUntilSave) {
    pf::Settings& s = pf::settings();
    s.setAutoSave(false);
    s.setInt("x", 5);
    EXPECT_TRUE(s.dirty());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(onDisk()["x"], 5);
    s.setInt("x", 6);
    // The file still holds 5 from the save above, while 6 exists only in memory.
    s.reload();  // drops the unsaved change
    EXPECT_EQ(s.getInt("x"), 5);
}

TEST_F(SettingsTest, CorruptFileIsReportedAndMovedAside) {
    // The name entry is well formed and comes before the error, yet nothing of a broken file may
    // be taken over.
    put("{\"name\": \"Ada\", oops");
    pf::settings().reload();
    EXPECT_TRUE(pf::log::contains(file().string()));
    EXPECT_TRUE(pf::log::contains("parse error"));
    EXPECT_FALSE(pf::settings().has("name"));
    std::ifstream aside(dir / "settings.json.corrupt-1");
    std::string kept((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(kept, "{\"name\": \"Ada\", oops") << "the bad file is kept as it was";

    EXPECT_TRUE(pf::settings().setString("name", "Bea"));
    EXPECT_EQ(onDisk()["name"], "Bea");

    put("[1, 2, 3]");  // valid JSON, wrong shape
    // Cleared so that the next match cannot come from the first corrupt file's messages.
    pf::log::clear();
    pf::settings().reload();
    EXPECT_TRUE(pf::log::contains("not an object"));
    EXPECT_TRUE(fs::exists(dir / "settings.json.corrupt-2"));
    // The first copy keeps its number and the second gets the next. There is no settings.json,
    // because a reload alone does not write one.
    EXPECT_EQ(folderNames(),
              (std::vector<std::string>{"settings.json.corrupt-1", "settings.json.corrupt-2"}));
}

// Files no write could ever produce: nested too deep, numbers beyond double range. Each is
// moved aside like any corrupt file, and the store keeps working.
TEST_F(SettingsTest, HostileFilesAreMovedAsideAndWritesGoOn) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // The largest double is about 1.8e308, so 1e309 does not fit. The first case is also an array,
    // but the nesting is what must be reported.
    for (const Case& c : {Case{"nested 100000 deep", std::string(100000, '[') + std::string(100000, ']'),
                               "nested deeper than 128 levels"},
                          Case{"nested 100000 deep in a value",
                               "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
                               "nested deeper than 128 levels"},
                          Case{"a number beyond double range", "{\"volume\": 1e309}", "number 1e309 is out of range"}}) {
        put(c.text);
        pf::log::clear();
        pf::settings().reload();
        EXPECT_TRUE(pf::log::contains(c.reason)) << c.what;
        EXPECT_TRUE(pf::settings().setInt("after", 1)) << c.what;
        EXPECT_EQ(onDisk()["after"], 1) << c.what;
        std::error_code ec;
        // Clears the files moved aside so that each case starts alike; settings.json may stay
        // because the next put overwrites it.
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "settings.json") fs::remove(e.path(), ec);
    }
}

// Text that is not UTF-8 cannot go into the JSON file: it is refused, and every later write
// still works.
TEST_F(SettingsTest, TextThatIsNotUtf8IsRefusedAndLaterWritesWork) {
    pf::Settings& s = pf::settings();
    // In turn: bytes that never occur in UTF-8, a lead byte with nothing after it, an encoded
    // surrogate (U+D800), and an overlong form of the slash.
    for (std::string_view bad : {std::string_view("\xff\xfe"), std::string_view("caf\xc3"),
                                 std::string_view("\xed\xa0\x80"), std::string_view("\xc0\xaf")}) {
        EXPECT_FALSE(s.setString("name", bad));
        // Keys end up in the file as well, so they are held to the same rule as values.
        EXPECT_FALSE(s.setString(bad, "value"));
        EXPECT_FALSE(s.setInt(bad, 3));
    }
    EXPECT_TRUE(pf::log::contains("not valid UTF-8"));
    EXPECT_FALSE(s.has("name"));
    EXPECT_TRUE(s.setString("name", "Zo\xc3\xab \xe2\x9c\x93"));
    EXPECT_TRUE(s.setInt("level", 2));
    EXPECT_EQ(onDisk()["name"], "Zo\xc3\xab \xe2\x9c\x93");
    EXPECT_EQ(onDisk()["level"], 2);
}

TEST_F(SettingsTest, EntriesOfOtherTypesAreKeptThroughWrites) {
    put(R"({"list": [1, 2], "flag": true, "name": "x"})");
    pf::settings().reload();
    EXPECT_TRUE(pf::settings().has("list"));
    EXPECT_EQ(pf::settings().getString("list", "d"), "d");
    EXPECT_EQ(pf::settings().getInt("flag", 4), 4);
    // Writing an unrelated key must carry over the entries that the typed getters cannot read.
    pf::settings().setInt("n", 1);
    auto j = onDisk();
    EXPECT_EQ(j["list"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(j["flag"], true);
}

TEST_F(SettingsTest, FailedWritesAreNeverReportedAsSuccess) {
    // The data folder cannot be created (its parent is a file), even for a privileged user.
    std::ofstream(dir / "blocker") << "x";
    ::setenv("WP_DATA_DIR", (dir / "blocker" / "data").c_str(), 1);
    // The store takes up the changed WP_DATA_DIR only on reload.
    pf::settings().reload();
    EXPECT_FALSE(pf::settings().setString("k", "v"));
    EXPECT_TRUE(pf::log::contains("settings"));
    EXPECT_EQ(pf::settings().getString("k"), "v") << "kept in memory";
    // Still dirty, so the value is known to be unsaved and a later save can try again.
    EXPECT_TRUE(pf::settings().dirty());
    EXPECT_FALSE(pf::settings().save());

    pf::log::clear();
    // JSON has no way to write NaN, so the value is refused outright; unlike k above, it is not
    // even kept in memory.
    EXPECT_FALSE(pf::settings().setFloat("bad", NAN));
    EXPECT_FALSE(pf::settings().has("bad"));
    EXPECT_TRUE(pf::log::contains("bad"));
}

TEST_F(SettingsTest, AnUnreadableFileIsNeverOverwritten) {
    fs::create_directories(file());  // exists, cannot be read as a file
    // Gives the folder some content, so the last check notices if a write replaces or clears it.
    fs::create_directories(file() / "keep");
    pf::settings().reload();
    EXPECT_TRUE(pf::log::contains("cannot be read"));
    EXPECT_FALSE(pf::settings().setInt("x", 1));
    EXPECT_TRUE(fs::is_directory(file() / "keep"));
}

TEST_F(SettingsTest, UseFolderSwitchesTheStore) {
    pf::settings().setInt("here", 1);
    // The test never creates this folder, so the store has to have made it by the first write.
    fs::path other = dir / "other";
    pf::settings().useFolder(other.string());
    EXPECT_FALSE(pf::settings().has("here"));
    pf::settings().setInt("there", 2);
    EXPECT_TRUE(fs::exists(other / "settings.json"));
    pf::settings().reload();  // back to WP_DATA_DIR
    EXPECT_TRUE(pf::settings().has("here"));
    EXPECT_FALSE(pf::settings().has("there"));
}

}  // namespace
