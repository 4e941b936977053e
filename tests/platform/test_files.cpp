// Data folder, listing, reading, atomic writing, safe names and built-in text assets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Files.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for the lifetime of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copies the old value at once, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value unsets the variable, while "" sets it to empty; the data folder test needs
        // both.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept for the destructor, so the name must outlive this object, as string
    // literals do.
    const char* name_;
    // Empty when the variable was unset before, so the destructor can tell that from one set to
    // "".
    std::optional<std::string> old_;
};

// Gives each test its own temporary folder, removed afterwards, and an empty log, so messages
// found there come from that test.
class FilesTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
        // mkdtemp writes the unique name over the six X characters, so it needs a writable string.
        std::string tmpl = (fs::temp_directory_path() / "wp-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights back so that the folder can be emptied. The error code keeps
        // a failed cleanup from throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    void put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
        // statement, so the file is complete for the next read.
        std::ofstream(p, std::ios::binary) << text;
    }
    std::vector<std::string> names(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (auto& p : paths) out.push_back(fs::path(p).filename().string());
        return out;
    }
};

TEST_F(FilesTest, DataFolderPrefersOverrideThenXdgThenHome) {
    {
        // The override is used as it stands, while the other two bases get their own subfolders
        // appended.
        EnvVar a("WP_DATA_DIR", "/tmp/wp-override");
        EnvVar b("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(pf::dataFolder(), "/tmp/wp-override");
    }
    {
        // An empty override counts as not set, so the XDG folder is used.
        EnvVar a("WP_DATA_DIR", "");
        EnvVar b("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(pf::dataFolder(), "/xdg/waterpark");
    }
    {
        // With both variables unset the path is built from HOME. Each block's end restores the
        // environment before the next case.
        EnvVar a("WP_DATA_DIR", nullptr);
        EnvVar b("XDG_DATA_HOME", nullptr);
        EnvVar c("HOME", "/home/player");
        EXPECT_EQ(pf::dataFolder(), "/home/player/.local/share/waterpark");
    }
}

TEST_F(FilesTest, ListFilesMatchesPatternAndSortsByName) {
    for (const char* n : {"b.txt", "a.txt", "c.json", "a.txt.bak", "level1", "level10", ".txt"})
        put(dir / n, "x");
    fs::create_directories(dir / "sub.txt");  // folders are not files
    put(dir / "sub.txt" / "inner.txt", "x");

    // A star also matches nothing, so "*.txt" finds ".txt". A question mark takes exactly one
    // character, so "level?" leaves out "level10". An empty pattern matches no file.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"*.txt", {".txt", "a.txt", "b.txt"}},
        {"level?", {"level1"}},
        {"level*", {"level1", "level10"}},
        {"*.*.*", {"a.txt.bak"}},
        {"*.t?t*", {".txt", "a.txt", "a.txt.bak", "b.txt"}},
        {"", {}},
        {"*", {".txt", "a.txt", "a.txt.bak", "b.txt", "c.json", "level1", "level10"}},
    };
    for (auto& [pattern, want] : cases)
        EXPECT_EQ(names(pf::listFiles(dir.string(), pattern)), want) << pattern;

    auto full = pf::listFiles(dir.string(), "c.json");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0], (dir / "c.json").string()) << "full paths";
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(pf::listFiles((dir / "missing").string(), "*").empty());
}

TEST_F(FilesTest, ReadTextGivesWholeFileOrNamesTheFailure) {
    // The explicit length of 16 keeps the NUL and the text after it; without it the string would
    // end at "line2".
    std::string bytes("line1\nline2\0tail", 16);
    put(dir / "a.bin", bytes);
    auto got = pf::readText((dir / "a.bin").string());
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, bytes);

    std::string missing = (dir / "nope.txt").string();
    EXPECT_FALSE(pf::readText(missing));
    EXPECT_TRUE(pf::log::contains(missing));
    EXPECT_FALSE(pf::readText(dir.string())) << "a folder is not a text";
    EXPECT_FALSE(pf::fileExists(dir.string()));
    EXPECT_TRUE(pf::fileExists((dir / "a.bin").string()));
}

TEST_F(FilesTest, WriteTextAtomicReplacesAndCreatesFolders) {
    std::string path = (dir / "deep" / "er" / "preset.json").string();
    ASSERT_TRUE(pf::writeTextAtomic(path, "first"));
    // The second write goes over an existing file, which must be replaced whole and not appended
    // to.
    ASSERT_TRUE(pf::writeTextAtomic(path, "second"));
    EXPECT_EQ(pf::readText(path), std::optional<std::string>("second"));
    EXPECT_EQ(names(pf::listFiles((dir / "deep" / "er").string())),
              std::vector<std::string>{"preset.json"})
        << "no temporary file left behind";
    // Empty text is valid content: it reads back as an empty string, distinct from the nullopt of
    // a failed read.
    ASSERT_TRUE(pf::writeTextAtomic(path, ""));
    EXPECT_EQ(pf::readText(path), std::optional<std::string>(""));
}

TEST_F(FilesTest, WriteTextAtomicFailuresAreReportedAndKeepTheOldData) {
    // The parent "folder" is a file: the folder cannot be made.
    put(dir / "plain", "keep");
    std::string under = (dir / "plain" / "x.txt").string();
    EXPECT_FALSE(pf::writeTextAtomic(under, "data"));
    EXPECT_TRUE(pf::log::contains(under));
    EXPECT_EQ(pf::readText((dir / "plain").string()), std::optional<std::string>("keep"));

    // The target is a non-empty folder: the rename fails, the folder and its file survive.
    put(dir / "target" / "inside.txt", "old");
    // Cleared so that the "rename" message can only come from the write that follows.
    pf::log::clear();
    EXPECT_FALSE(pf::writeTextAtomic((dir / "target").string(), "new"));
    EXPECT_TRUE(pf::log::contains("rename"));
    EXPECT_EQ(pf::readText((dir / "target" / "inside.txt").string()),
              std::optional<std::string>("old"));
    // The listing leaves out folders, so "target" is absent and a leftover temporary file would
    // show up beside "plain".
    EXPECT_EQ(names(pf::listFiles(dir.string())), std::vector<std::string>{"plain"})
        << "the temporary file is removed";
}

TEST_F(FilesTest, SafeFileNames) {
    // Two dots in a row are refused even inside a name, as in "a..b", while a single leading dot
    // is allowed. The string with a NUL is built with its length, or it would shrink to "a".
    const std::pair<std::string, bool> cases[] = {
        {"level1.json", true},
        {"FX_Dust", true},
        {"my preset (2).txt", true},
        {".hidden", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../etc", false},
        {"a..b", false},
        {"a/b", false},
        {"/abs", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"new\nline", false},
        {"del\x7f", false},
    };
    for (auto& [name, safe] : cases)
        EXPECT_EQ(pf::isSafeFileName(name), safe) << '"' << name << '"';

    EXPECT_EQ(pf::safeJoin("/data", "a.json"), std::optional<std::string>("/data/a.json"));
    // The third argument says what the name was for, and the log message carries it along with the
    // refused name.
    EXPECT_FALSE(pf::safeJoin("/data", "../a.json", "level name"));
    EXPECT_TRUE(pf::log::contains("level name"));
    EXPECT_TRUE(pf::log::contains("../a.json"));
    pf::log::clear();
    EXPECT_FALSE(pf::safeJoin("/data", "a\nb"));
    EXPECT_TRUE(pf::log::contains("a?b")) << "control characters are not echoed into the log";
}

TEST_F(FilesTest, FileStem) {
    EXPECT_EQ(pf::fileStem("a.txt"), "a");
    // Only the last extension is removed.
    EXPECT_EQ(pf::fileStem("a.b.txt"), "a.b");
    EXPECT_EQ(pf::fileStem("noext"), "noext");
    // A leading dot does not start an extension, so the name stays whole.
    EXPECT_EQ(pf::fileStem(".hidden"), ".hidden");
}

// Text assets are registered process-wide, so they are cleared before and after each test to keep
// tests independent.
class FilesTextAssetTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        pf::clearTextAssets();
    }
    void TearDown() override {
        // Clears the assets before the base class removes the folder and its files.
        pf::clearTextAssets();
        FilesTest::TearDown();
    }
};

TEST_F(FilesTextAssetTest, RegisteredByNameAndMissingOnesWarn) {
    pf::registerTextAsset("greeting", "hello");
    EXPECT_TRUE(pf::hasTextAsset("greeting"));
    EXPECT_EQ(pf::textAsset("greeting"), std::optional<std::string>("hello"));
    // Registering a name again replaces its text.
    pf::registerTextAsset("greeting", "hi");
    EXPECT_EQ(pf::textAsset("greeting"), std::optional<std::string>("hi"));
    EXPECT_FALSE(pf::hasTextAsset("farewell"));
    EXPECT_TRUE(pf::log::entries().empty()) << "has() does not warn";
    EXPECT_FALSE(pf::textAsset("farewell"));
    EXPECT_TRUE(pf::log::contains("farewell"));
    pf::removeTextAsset("greeting");
    EXPECT_FALSE(pf::hasTextAsset("greeting"));
}

TEST_F(FilesTextAssetTest, LoadedFromAFolderUnderTheirStems) {
    put(dir / "presets.txt", "p");
    put(dir / "names.txt", "n");
    put(dir / "names.json", "other");  // same stem: the first by name wins
    put(dir / "readme.md", "r");
    pf::registerTextAsset("presets", "old");
    // Four files but three stems: "names.json" sorts before "names.txt", so the latter is skipped
    // and logged.
    EXPECT_EQ(pf::loadTextAssets(dir.string(), "*"), 3);
    EXPECT_EQ(pf::textAssetNames(), (std::vector<std::string>{"names", "presets", "readme"}));
    EXPECT_EQ(pf::textAsset("names"), std::optional<std::string>("other"));
    // An asset registered before the load is replaced, unlike a second file with the same stem
    // within one load.
    EXPECT_EQ(pf::textAsset("presets"), std::optional<std::string>("p"));
    EXPECT_TRUE(pf::log::contains("names.txt"));

    pf::clearTextAssets();
    // Without the JSON file in the pattern, "names.txt" has no rival and supplies the text.
    EXPECT_EQ(pf::loadTextAssets(dir.string(), "*.txt"), 2);
    EXPECT_EQ(pf::textAsset("names"), std::optional<std::string>("n"));

    EXPECT_EQ(pf::loadTextAssets((dir / "missing").string()), 0);
    EXPECT_TRUE(pf::log::contains("missing"));
}

}  // namespace
