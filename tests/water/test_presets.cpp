// Preset operations of a surface: listing, loading, saving, renaming, deleting, the built-in
// store and blending between two presets over time.
#include <gtest/gtest.h>

#include <fstream>

#include "WaterScene.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "water/PresetFile.h"

namespace {

using wtest::DataFolder;
using wtest::readFile;
using wtest::WaterScene;
namespace fs = std::filesystem;

// Drives a surface in a small scene and checks its presets from outside: by its fields after a
// load, by the columns of the file after a save, and by the log, which has to name what was
// refused. A test first fills its data folder or the built-in store, because the surface picks its
// file and preset when the scene starts running frames; direct calls to the preset methods follow.
// The log is cleared before steps whose messages must be told from earlier ones. Blends advance by
// 0.02 s a frame, so their progress can be worked out from the frame count.
std::vector<std::string> lines(const std::string& text) {
    return water::preset::splitText(text, "check").valid;
}

// Walks the text piece by piece between line feeds, and each piece has to be exactly one preset
// line long. Blank lines fail, and so does an empty text, whose single piece has length 0, so pass
// only files that should hold presets.
void expectWellFormed(const std::string& text) {
    EXPECT_FALSE(!text.empty() && text.back() == '\n') << "no line feed after the last line";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        EXPECT_EQ(end - start, water::preset::kLineLength) << "line starting at byte " << start;
        start = end + 1;
        if (end == text.size()) break;
    }
}

class WaterPresets : public ::testing::Test {
protected:
    DataFolder data{"presets"};
};

TEST_F(WaterPresets, StartListsTheFolderAndLoadsTheChosenPreset) {
    data.copy("UNDARA_PRESET_fixture.txt");
    WaterScene s(1);
    s.surface->presetIndex = 1;
    s.frames(2);  // the surface is fed from its second frame, once it has been seen
    ASSERT_EQ(s.surface->presetFiles, (std::vector<std::string>{"fixture"}));
    EXPECT_EQ(s.surface->presetFile, "UNDARA_PRESET_fixture.txt");
    EXPECT_EQ(s.surface->presetOptions, (std::vector<std::string>{"clear blue", "deep dark wave", "flat calm"}));
    // The use index is presetIndex + 1, which leaves 0 for nothing loaded. It follows the index as
    // set, so 7 gives 8 even though the last line is what gets loaded.
    EXPECT_EQ(s.surface->presetUseIndex, 2);
    EXPECT_FLOAT_EQ(s.surface->waveHeight, 4.f);
    EXPECT_FLOAT_EQ(s.surface->detailHeight, 1.5f);
    EXPECT_FLOAT_EQ(s.surface->lightAbsorb, 0.8f);
    EXPECT_FLOAT_EQ(s.surface->waveScale, 0.7f);
    EXPECT_FLOAT_EQ(s.surface->flow_dir_degrees, 180.f);
    EXPECT_FALSE(s.surface->enableUnderDebris);
    EXPECT_EQ(s.surface->foamColor, pf::Color(0.9f, 0.8f, 0.7f, 0.6f));
    EXPECT_EQ(s.surface->castshadowColor, pf::Color(0.9f, 0.8f, 0.7f, 0.6f));
    ASSERT_TRUE(s.M());
    EXPECT_EQ(s.M()->getColor("_FoamColor"), pf::Color(0.9f, 0.8f, 0.7f, 0.6f));
}

TEST_F(WaterPresets, LoadEdgeCases) {
    data.copy("UNDARA_PRESET_fixture.txt");
    WaterScene s(1);
    s.frames(1);
    auto& o = *s.surface;
    // Beyond the last line: the last line.
    o.presetIndex = 7;
    o.PresetLoad();
    EXPECT_FLOAT_EQ(o.overallScale, 1.f) << "the overall scale is not loaded";
    EXPECT_EQ(o.typeIndex, 1) << "nor is the type";
    EXPECT_FALSE(o.enableUnderDebris) << "the switch loads as true only for exactly 1 (this line holds 2)";
    EXPECT_EQ(o.presetUseIndex, 8);
    // -1 loads nothing.
    o.waveHeight = 9;
    o.presetIndex = -1;
    o.PresetLoad();
    EXPECT_FLOAT_EQ(o.waveHeight, 9.f);
    EXPECT_EQ(o.presetUseIndex, 0);
    // Line 0 holds a quarter turn and the switch at 1.
    o.presetIndex = 0;
    o.PresetLoad();
    EXPECT_FLOAT_EQ(o.flow_dir_degrees, 90.f);
    EXPECT_TRUE(o.enableUnderDebris);
}

TEST_F(WaterPresets, QueriesReadOneValueOfALine) {
    data.copy("UNDARA_PRESET_fixture.txt");
    WaterScene s(1);
    s.frames(1);
    auto& o = *s.surface;
    // A query gives the number as stored, so the flow direction comes back as 0.25 where a load
    // gives 90. An unknown colour key or line -1 yields opaque black and an unknown number key 0,
    // which a caller cannot tell from stored values.
    EXPECT_EQ(o.PresetGetColor(0, "_HighColor"), pf::Color(0.25f, 0.5f, 1, 0.75f));
    EXPECT_EQ(o.PresetGetColor(0, "_Nope"), pf::Color(0, 0, 0, 1));
    EXPECT_EQ(o.PresetGetColor(-1, "_HighColor"), pf::Color(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(o.PresetGetFloat(0, "_Flow_dir_degrees"), 0.25f) << "the stored fraction";
    EXPECT_FLOAT_EQ(o.PresetGetFloat(99, "_MasterScale"), 12.5f) << "beyond the end: the last line";
    EXPECT_FLOAT_EQ(o.PresetGetFloat(0, "_Nope"), 0.f);
    EXPECT_FLOAT_EQ(o.PresetGetFloat(0, ""), 0.f) << "a blank slot has no key";
}

TEST_F(WaterPresets, SaveListLoadRenameDeleteRoundTripByColumns) {
    data.copy("UNDARA_PRESET_fixture.txt");
    WaterScene s(1);
    s.frames(10);
    auto& o = *s.surface;
    const fs::path file = data.resources() / "UNDARA_PRESET_fixture.txt";

    // Save the current look under a 25-character name: stored as its first 20.
    o.presetIndex = -1;
    o.waveHeight = 3.25f;
    o.detailHeight = 0.125f;
    o.flow_dir_degrees = 90;
    o.typeIndex = 2;
    o.enableUnderDebris = true;
    o.foamColor = pf::Color(0.5f, 0.25f, 0.125f, 1);
    s.frames(1);  // the first nine colours are read back from the material
    pf::log::clear();
    o.PresetSave("sunset over the lagoon!!");
    EXPECT_TRUE(pf::log::contains("Preset 'my custom preset' has been saved!"));
    std::string text = readFile(file);
    expectWellFormed(text);
    auto ls = lines(text);
    ASSERT_EQ(ls.size(), 4u);
    const std::string& line = ls[3];
    EXPECT_EQ(line.substr(0, 21), "sunset over the lago ");
    EXPECT_EQ(line.substr(316 + 8 * 31, 6), "03.250");
    EXPECT_EQ(line.substr(316 + 8 * 20, 6), "00.125");
    EXPECT_EQ(line.substr(316 + 8 * 46, 6), "00.250");
    EXPECT_EQ(line.substr(316 + 8 * 41, 6), "02.000");
    EXPECT_EQ(line.substr(316 + 8 * 36, 6), "01.000");
    EXPECT_EQ(line.substr(21 + 21 * 9, 21), "(0.50,0.25,0.12,1.00)") << "0.125 ties to even";
    EXPECT_EQ(line.substr(21 + 21 * 1, 21), "(0.25,0.50,1.00,0.75)") << "the material's _HighColor";
    EXPECT_EQ(line.substr(315 + 8 * 54), "(00.000)(00.000)(00.000)(00.000)(00.000)(00.000)(00.000)");
    EXPECT_EQ(o.presetOptions.back(), "sunset over the lago");

    // Saving again under the same (long) name replaces that line.
    o.waveHeight = 1;
    s.frames(1);
    // Both long names share their first 20 characters, "sunset over the lago", and the lookup
    // compares just those, so this overwrites the earlier preset instead of adding a fifth line.
    o.PresetSave("sunset over the lagoon, again");
    text = readFile(file);
    expectWellFormed(text);
    ls = lines(text);
    ASSERT_EQ(ls.size(), 4u);
    EXPECT_EQ(ls[3].substr(316 + 8 * 31, 6), "01.000");

    // Load it back into a fresh surface.
    WaterScene t(1);
    // The second scene reads the file itself, so this shows what was written, not what the first
    // surface still has in memory. The 0.125 saved above comes back as 0.12, the loss of the
    // two-decimal column.
    t.surface->presetIndex = 3;
    t.frames(1);
    EXPECT_FLOAT_EQ(t.surface->waveHeight, 1.f);
    EXPECT_FLOAT_EQ(t.surface->flow_dir_degrees, 90.f);
    EXPECT_TRUE(t.surface->enableUnderDebris);
    EXPECT_EQ(t.surface->foamColor, pf::Color(0.5f, 0.25f, 0.12f, 1));

    // An empty name counts the lines: 4 lines + 2.
    o.PresetSave("");
    ls = lines(readFile(file));
    ASSERT_EQ(ls.size(), 5u);
    EXPECT_EQ(water::preset::displayName(ls[4]), "my custom preset6");

    // Rename.
    pf::log::clear();
    // A rename has to pad the new name to 20 columns again; otherwise a shorter one such as
    // "evening" would pull all later columns forward and the line would no longer parse.
    o.PresetRename("my custom preset6", "evening");
    EXPECT_TRUE(pf::log::contains("Preset 'my custom preset6' has been renamed to evening!"));
    text = readFile(file);
    expectWellFormed(text);
    ls = lines(text);
    EXPECT_EQ(water::preset::displayName(ls[4]), "evening");

    // Delete the last line: no line feed left at the end.
    pf::log::clear();
    // Taking out the last line also has to take the line feed before it, or the file would end in
    // one. The surface's own list must shrink with the file, so both are checked.
    o.PresetDelete("evening");
    EXPECT_TRUE(pf::log::contains("Preset 'evening' has been deleted!"));
    text = readFile(file);
    expectWellFormed(text);
    EXPECT_EQ(lines(text).size(), 4u);
    EXPECT_EQ(o.presetDataArray.size(), 4u);
}

TEST_F(WaterPresets, OutOfRangeValuesAreClampedWhenSaved) {
    data.copy("UNDARA_PRESET_fixture.txt");
    WaterScene s(1);
    s.surface->presetIndex = -1;
    s.frames(2);
    auto& o = *s.surface;
    o.waveHeight = 250;
    o.detailHeight = -4;
    o.lightAbsorb = std::numeric_limits<float>::quiet_NaN();
    // Headings wrap before they are stored: -90 + 360 = 270, and 270 / 360 = 0.75. Clamping first
    // would have given 0, a different direction.
    o.flow_dir_degrees = -90;
    // Colour group 10 lies past the first nine that come from the material, so the field can be
    // saved without running a frame in between.
    o.edgeColor = pf::Color(20, -1, 0.5f, 1);
    pf::log::clear();
    o.PresetSave("clamped");
    const std::string line = lines(readFile(data.resources() / "UNDARA_PRESET_fixture.txt")).back();
    ASSERT_EQ(line.size(), 803u);
    EXPECT_EQ(line.substr(316 + 8 * 31, 6), "99.999");
    EXPECT_EQ(line.substr(316 + 8 * 20, 6), "00.000");
    EXPECT_EQ(line.substr(316 + 8 * 1, 6), "00.000");
    EXPECT_EQ(line.substr(316 + 8 * 46, 6), "00.750") << "-90 degrees is the heading 270";
    EXPECT_EQ(line.substr(21 + 21 * 10, 21), "(9.99,0.00,0.50,1.00)");
    EXPECT_TRUE(pf::log::contains("'clamped': _WaveHeight value 250 is outside 0..99.999, written as 99.999"));
    EXPECT_TRUE(pf::log::contains("_DetailHeight"));
    EXPECT_TRUE(pf::log::contains("_LightAbsorb value nan"));
    EXPECT_TRUE(pf::log::contains("_EdgeColor.r"));
    EXPECT_TRUE(pf::log::contains("has been saved!"));
}

TEST_F(WaterPresets, HostileFileLinesAreSkippedButNeverLost) {
    data.copy("UNDARA_PRESET_hostile.txt");
    const std::string before = readFile(data.resources() / "UNDARA_PRESET_hostile.txt");
    WaterScene s(1);
    s.surface->presetIndex = 1;
    s.frames(1);
    auto& o = *s.surface;
    EXPECT_EQ(o.presetOptions, (std::vector<std::string>{"good one", "good two"}));
    EXPECT_FLOAT_EQ(o.waveHeight, 4.f) << "index 1 is the second good line";
    EXPECT_TRUE(pf::log::contains("preset file 'UNDARA_PRESET_hostile.txt' line 3 skipped: ends with a carriage return"));
    EXPECT_TRUE(pf::log::contains("line 1 skipped: starts with a byte order mark"));

    o.PresetSave("good two");
    const std::string after = readFile(data.resources() / "UNDARA_PRESET_hostile.txt");
    // The skipped lines are still there, byte for byte; the good line was replaced in place.
    auto rawBefore = water::preset::splitText(before, "b").raw;
    auto rawAfter = water::preset::splitText(after, "a").raw;
    ASSERT_EQ(rawAfter.size(), rawBefore.size());
    for (size_t i = 0; i < rawBefore.size(); ++i) {
        if (rawBefore[i].validIndex < 0) {
            EXPECT_EQ(rawAfter[i].text, rawBefore[i].text) << i;
        }
    }
    EXPECT_EQ(after.back(), ')') << "the trailing line feed of the old file is not carried on";

    o.PresetDelete("good one");
    auto rest = water::preset::splitText(readFile(data.resources() / "UNDARA_PRESET_hostile.txt"), "c");
    EXPECT_EQ(rest.valid.size(), 1u);
    EXPECT_EQ(rest.raw.size(), rawBefore.size() - 1);
}

TEST_F(WaterPresets, ABlankLastLineSurvivesEveryRewrite) {
    data.copy("UNDARA_PRESET_fixture.txt");
    const fs::path file = data.resources() / "UNDARA_PRESET_fixture.txt";
    const std::string original = readFile(file);
    const auto names = [&] {
        std::vector<std::string> out;
        for (auto& l : lines(original)) out.push_back(water::preset::displayName(l));
        return out;
    }();
    ASSERT_GE(names.size(), 2u);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the scene reads it. Binary mode keeps each line feed a single byte on Windows too.
    std::ofstream(file, std::ios::binary) << original << "\n\n";  // the last line is blank
    WaterScene s(1);
    s.frames(1);
    auto& o = *s.surface;
    const size_t before = water::preset::splitText(readFile(file), "before").raw.size();
    // Replaced in place twice, then one deleted: the blank line stays last each time.
    o.PresetSave(names[0]);
    // The second save starts from the file the first one wrote; a rewrite that lost one line feed
    // each time might look right once and drop the blank line now.
    o.PresetSave(names[0]);
    auto saved = water::preset::splitText(readFile(file), "saved").raw;
    EXPECT_EQ(saved.size(), before);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().text, "");
    o.PresetDelete(names[1]);
    auto deleted = water::preset::splitText(readFile(file), "deleted").raw;
    EXPECT_EQ(deleted.size(), before - 1);
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted.back().text, "");
}

TEST_F(WaterPresets, FolderListingIsSortedAndUnsafeNamesAreSkipped) {
    data.copy("UNDARA_PRESET_fixture.txt", "UNDARA_PRESET_b.txt");
    data.copy("UNDARA_PRESET_fixture.txt", "UNDARA_PRESET_a.txt");
    // A backslash is an ordinary character in a Linux file name but a path separator on Windows,
    // and ".." can lead out of a folder, so both names are refused. other.txt lacks the prefix and
    // is merely not listed.
    data.copy("UNDARA_PRESET_fixture.txt", "UNDARA_PRESET_c\\d.txt");
    data.copy("UNDARA_PRESET_fixture.txt", "UNDARA_PRESET_..e.txt");
    data.copy("UNDARA_PRESET_fixture.txt", "other.txt");
    WaterScene s(1);
    s.surface->presetFileIndex = 1;
    s.frames(1);
    EXPECT_EQ(s.surface->presetFiles, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.surface->presetFile, "UNDARA_PRESET_b.txt");
    EXPECT_TRUE(pf::log::contains("Using Preset File: UNDARA_PRESET_b.txt"));
    EXPECT_TRUE(pf::log::contains("skipped: not a plain file name"));

    // An index outside the list loads nothing and says so.
    pf::log::clear();
    // With two files the valid range is 0..1. A bad index has to empty the loaded lines as well,
    // so that later calls do not work on the previous file's presets.
    s.surface->presetFileIndex = 5;
    s.surface->PresetSetFile();
    EXPECT_TRUE(pf::log::contains("preset file index 5 is not 0..1"));
    EXPECT_TRUE(s.surface->presetDataArray.empty());
    s.surface->presetFileIndex = -1;
    s.surface->PresetSetFile();
    EXPECT_TRUE(pf::log::contains("preset file index -1"));
}

TEST_F(WaterPresets, NamesFromFieldsNeverBecomePathsOutsideTheFolder) {
    data.copy("UNDARA_PRESET_fixture.txt");
    fs::create_directories(data.root() / "outside");
    // The file really exists, so an empty result below cannot be put down to a missing target; the
    // log line then shows that the name was the reason.
    fs::copy_file(wtest::dataDir() / "UNDARA_PRESET_fixture.txt", data.root() / "outside" / "UNDARA_PRESET_x.txt");
    WaterScene s(1);
    s.frames(1);
    pf::log::clear();
    s.surface->presetFile = "../outside/UNDARA_PRESET_x.txt";
    s.surface->PresetGetData();
    EXPECT_TRUE(s.surface->presetDataArray.empty());
    EXPECT_TRUE(pf::log::contains("preset file name"));
    s.surface->baseDir = "../outside/";
    s.surface->presetsLoaded = false;
    s.surface->PresetSetFile();
    EXPECT_TRUE(s.surface->presetFiles.empty());
    EXPECT_TRUE(pf::log::contains("is not a plain folder name"));
}

TEST_F(WaterPresets, EmptyFolderAndEmptyFileAreHandled) {
    {
        WaterScene s(1);
        s.frames(2);
        EXPECT_TRUE(s.surface->presetFiles.empty());
        EXPECT_TRUE(pf::log::contains("no preset files"));
        pf::log::clear();
        s.surface->PresetSave("anything");
        EXPECT_TRUE(pf::log::contains("not saved: no preset file to save into"));
        EXPECT_FALSE(pf::log::contains("has been saved"));
        s.surface->PresetDelete("anything");
        s.surface->PresetRename("anything", "else");
        EXPECT_FALSE(pf::log::contains("has been"));
        EXPECT_EQ(s.surface->PresetGetColor(0, "_HighColor"), pf::Color(0, 0, 0, 1));
        s.surface->SetPresetTransition(0, 0, 1);
        EXPECT_FALSE(s.surface->presetStartTransition);
    }
    // Opening and closing creates a file of zero bytes. It is listed like the others but holds no
    // lines, and the first save must not put a line feed in front of its line.
    std::ofstream(data.resources() / "UNDARA_PRESET_empty.txt").close();
    WaterScene s(1);
    s.frames(1);
    EXPECT_EQ(s.surface->presetFiles, (std::vector<std::string>{"empty"}));
    EXPECT_TRUE(s.surface->presetDataArray.empty());
    s.surface->PresetSave("first");
    const std::string text = readFile(data.resources() / "UNDARA_PRESET_empty.txt");
    EXPECT_EQ(text.size(), 803u) << "one line, no line feed";
    EXPECT_EQ(s.surface->presetOptions, (std::vector<std::string>{"first"}));
}

TEST_F(WaterPresets, FailedWriteKeepsTheOldFileAndSaysSo) {
    // A file name so long that the temporary file next to it cannot be created.
    const std::string name = "UNDARA_PRESET_" + std::string(232, 'n') + ".txt";
    ASSERT_EQ(name.size(), 250u);
    data.copy("UNDARA_PRESET_fixture.txt", name);
    const std::string before = readFile(data.resources() / name);
    WaterScene s(1);
    s.frames(1);
    ASSERT_EQ(s.surface->presetFiles.size(), 1u);
    pf::log::clear();
    s.surface->PresetSave("lost?");
    // The new text goes to the temporary file first, so when that cannot be made the old bytes are
    // still in place. The delete below has to fail in the same way.
    EXPECT_EQ(readFile(data.resources() / name), before);
    EXPECT_FALSE(pf::log::contains("has been saved!"));
    EXPECT_TRUE(pf::log::contains("could not be written; it is unchanged"));
    pf::log::clear();
    s.surface->PresetDelete("clear blue");
    EXPECT_EQ(readFile(data.resources() / name), before);
    EXPECT_FALSE(pf::log::contains("has been deleted!"));
}

// ---- built-in store and blending ----------------------------------------------------------------

class WaterPresetBlend : public ::testing::Test {
protected:
    void SetUp() override {
        // Both entries take their text from the file tests: the first has three good lines, the
        // second two good ones among ten skipped. The store outlives the fixture object, so
        // TearDown has to remove them.
        pf::registerTextAsset("water-test-a", readFile(wtest::dataDir() / "UNDARA_PRESET_fixture.txt"));
        pf::registerTextAsset("water-test-b", readFile(wtest::dataDir() / "UNDARA_PRESET_hostile.txt"));
    }
    void TearDown() override {
        pf::removeTextAsset("water-test-a");
        pf::removeTextAsset("water-test-b");
    }
    // A scene whose module takes presets from the built-in store.
    void build(WaterScene& s) {
        s.module->includePresetsInBuild = true;
        // The position in this list is the file index, so 0 is water-test-a and 1 is water-test-b.
        // Set it before the first frame, when the surface picks its preset.
        s.lib->presetRepository = {"water-test-a", "water-test-b"};
    }
    DataFolder data{"blend"};
};

TEST_F(WaterPresetBlend, BuiltInStoreSelectsFileAndPreset) {
    WaterScene s(1);
    build(s);
    s.frames(1);
    auto& o = *s.surface;
    EXPECT_EQ(o.presetFile, "water-test-a");
    EXPECT_EQ(o.presetDataArray.size(), 3u);
    EXPECT_FLOAT_EQ(o.waveHeight, 2.f);

    // The file is switched first and the preset index then counts in the new file's valid lines,
    // so 1 is "good two" with a wave height of 4.
    o.UndaraSetPreset(1, 1);
    EXPECT_EQ(o.presetFile, "water-test-b");
    EXPECT_TRUE(pf::log::contains("Using Preset File: water-test-b"));
    EXPECT_EQ(o.presetIndex, 1);
    EXPECT_FLOAT_EQ(o.waveHeight, 4.f);

    // Indices are checked against the right lists: file 2 does not exist, preset 2 does not
    // exist in this file; both leave the current choice alone.
    pf::log::clear();
    // Preset 2 would exist in the first file with its three lines; it is refused because the
    // current file has two.
    o.UndaraSetPreset(2, 2);
    EXPECT_EQ(o.presetFileIndex, 1);
    EXPECT_EQ(o.presetIndex, 1);
    EXPECT_TRUE(pf::log::contains("built-in preset file 2 does not exist"));
    EXPECT_TRUE(pf::log::contains("preset 2 does not exist"));
    o.UndaraSetPreset(-1, -1);
    EXPECT_EQ(o.presetFileIndex, 1);
    EXPECT_EQ(o.presetIndex, 1);
}

TEST_F(WaterPresetBlend, BlendRunsOverItsDurationAndEndsOnTheTarget) {
    WaterScene s(1);
    build(s);
    s.frames(1);
    auto& o = *s.surface;
    ASSERT_EQ(o.presetIndex, 0);
    // Line 0: waveHeight 2, lightAbsorb 0.2, waveScale 0; line 1: 4, 0.8, 0.7.
    o.SetPresetTransition(0, 1, 1.0f);
    ASSERT_TRUE(o.presetStartTransition);
    s.frames(25);  // half the duration at 0.02 s a frame
    EXPECT_NEAR(o.presetTransitionCurrent, 0.5f, 1e-4f);
    EXPECT_NEAR(o.waveHeight, 3.f, 1e-3f) << "smooth step at one half is one half";
    EXPECT_NEAR(o.lightAbsorb, 0.5f, 1e-3f);
    EXPECT_NEAR(o.foamColor.r, 0.5f, 1e-3f) << "colours blend linearly: 0.1 -> 0.9";
    EXPECT_FLOAT_EQ(o.waveScale, 0.f) << "the wave scale is not blended";
    EXPECT_FLOAT_EQ(s.M()->getFloat("_WaveHeight"), pf::roundDecimals(pf::lerp(0.0001f, 10.f, o.waveHeight / 10), 3))
        << "the blended value reaches the material the same frame";
    s.frames(10);
    const float t = o.presetTransitionCurrent;
    // 35 frames give t = 0.7, so smooth = 1.47 - 0.686 = 0.784 and the height is 3.568. A linear
    // blend would give 3.4, so the curve shows here, unlike at one half.
    const float smooth = 3 * t * t - 2 * t * t * t;
    EXPECT_NEAR(o.waveHeight, 2 + 2 * smooth, 1e-3f);
    // That makes 55 frames, five past the end. Finishing makes the target the current index and
    // resets the progress, so a new blend can start from 0.
    s.frames(20);
    EXPECT_FALSE(o.presetStartTransition);
    EXPECT_EQ(o.presetIndex, 1);
    EXPECT_FLOAT_EQ(o.presetTransitionCurrent, 0.f);
    EXPECT_FLOAT_EQ(o.waveHeight, 4.f);
    EXPECT_FLOAT_EQ(o.castshadowColor.r, 0.1f) << "the cast-shadow colour is not blended";
}

TEST_F(WaterPresetBlend, ZeroDurationAndLerpStepsAreDefined) {
    WaterScene s(1);
    build(s);
    s.frames(1);
    auto& o = *s.surface;
    o.SetPresetTransition(0, 1, 0.f);
    // Frame time divided by a duration of 0 gives infinity, and 0 / 0 gives NaN, which would
    // spread into the blended fields; the blend has to end within this one frame.
    s.frames(1);
    EXPECT_FALSE(o.presetStartTransition);
    EXPECT_FLOAT_EQ(o.waveHeight, 4.f) << "no duration: straight to the target, never NaN";
    // One step now, at a rate divisor.
    o.presetIndex = 0;
    o.presetTransitionCurrent = 0;
    // SetLerpTransition takes its step inside the call, with no frame run in between: 0.02 / 0.08
    // = 0.25.
    o.SetLerpTransition(1, 0, 0.08f);  // one 0.02 s frame is a quarter of the way
    EXPECT_NEAR(o.presetTransitionCurrent, 0.25f, 1e-5f);
    // From 4 towards 2: the curve at 0.25 is 0.1875 - 0.03125 = 0.15625, so the height is 4 -
    // 0.3125 = 3.6875.
    EXPECT_NEAR(o.waveHeight, 4 - 2 * (3 * 0.0625f - 2 * 0.015625f), 1e-4f);
    for (int bad : {-1, 3, 100}) {
        pf::log::clear();
        o.SetPresetTransition(0, bad, 1);
        EXPECT_FALSE(o.presetStartTransition);
        EXPECT_TRUE(pf::log::contains("preset blend"));
        o.SetLerpTransition(bad, 0, 1);
    }
    // NaN is neither above nor below zero, so a plain test for a duration of 0 or less lets it
    // through, and dividing by it would make the progress NaN.
    o.SetLerpTransition(0, 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(o.waveHeight));
}

}  // namespace
