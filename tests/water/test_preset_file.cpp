// The preset line format by columns: writing, reading, clamping and hostile text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WaterScene.h"
#include "platform/Log.h"
#include "water/PresetFile.h"

namespace {

using namespace water::preset;

// Pins the text form of a preset by comparing lines with literal columns, so a changed format
// fails here even while writer and reader still agree. The sample preset goes through formatLine
// to give one line, and parseLine turns a line back into a preset or gives a reason. For whole
// files, splitText sorts the text into valid and raw lines, and joinLines has to undo that split
// exactly. The tests share one log, which the fixture clears before each of them.
Preset samplePreset() {
    Preset p;
    p.name = fitName("clear blue");
    for (size_t k = 0; k < kColorCount; ++k)
        p.colors[k] = pf::Color(0.01f * float(k), 0.5f, 1.f, 0.25f + 0.05f * float(k));
    // Multiples of 0.125, up to 7.5 at slot 60, need just three decimals, so writing them loses
    // nothing. Slots without a key stay 0 because the column test expects (00.000) there.
    for (size_t k = 0; k < kNumberCount; ++k) p.numbers[k] = numberKeys[k].empty() ? 0.f : 0.125f * float(k);
    p.numbers[kSlotFlowDirection] = 0.25f;
    return p;
}

class WaterPresetFile : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
    }
};

TEST_F(WaterPresetFile, LineHasTheFixedColumns) {
    const std::string line = formatLine(samplePreset(), "test");
    // The layout adds up: 20 name columns, a blank, 14 colour groups of 21 from column 21 and 61
    // number groups of 8 from 315, so 315 + 488 = 803. A shorter line must stop the test here,
    // since substr throws when its start lies past the end.
    ASSERT_EQ(line.size(), kLineLength);
    EXPECT_EQ(line.substr(0, 21), "clear blue           ");
    // Colour group 2 (k = 1) starts at 42; components 1, 6, 11, 16 columns in.
    EXPECT_EQ(line.substr(42, 21), "(0.01,0.50,1.00,0.30)");
    // Number group k starts at 315 + 8k, its value one column later.
    EXPECT_EQ(line.substr(315, 8), "(00.000)");
    EXPECT_EQ(line.substr(315 + 8 * 1, 8), "(00.125)");
    EXPECT_EQ(line.substr(315 + 8 * 4, 8), "(00.000)") << "blank slot";
    EXPECT_EQ(line.substr(316 + 8 * 46, 6), "00.250") << "90 degrees as a quarter turn";
    EXPECT_EQ(line.substr(315 + 8 * 54), "(00.000)(00.000)(00.000)(00.000)(00.000)(00.000)(00.000)");
    EXPECT_EQ(line.back(), ')');
    EXPECT_TRUE(pf::log::entries().empty());
}

TEST_F(WaterPresetFile, RoundTripKeepsEveryColumnValue) {
    const Preset in = samplePreset();
    Preset out;
    std::string why;
    ASSERT_TRUE(parseLine(formatLine(in, "test"), out, &why)) << why;
    EXPECT_EQ(out.name, in.name);
    for (size_t k = 0; k < kColorCount; ++k) {
        // Colours keep two decimals, so they may come back off by half of 0.01. Numbers keep
        // three, which hold the sample's values exactly.
        EXPECT_NEAR(out.colors[k].r, in.colors[k].r, 0.005f) << k;
        EXPECT_NEAR(out.colors[k].a, in.colors[k].a, 0.005f) << k;
    }
    for (size_t k = 0; k < kNumberCount; ++k) EXPECT_FLOAT_EQ(out.numbers[k], in.numbers[k]) << k;
}

TEST_F(WaterPresetFile, ValuesTheColumnsCannotHoldAreClampedAndLogged) {
    struct Case {
        float value;
        const char* written;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Case c : {Case{-3.f, "00.000"}, Case{100.f, "99.999"}, Case{1e9f, "99.999"}, Case{nan, "00.000"},
                   Case{inf, "99.999"}, Case{-inf, "00.000"}, Case{99.9996f, "99.999"}, Case{-0.0004f, "00.000"},
                   Case{12.345f, "12.345"}, Case{0.0625f, "00.062"}}) {
        pf::log::clear();
        Preset p;
        p.numbers[31] = c.value;
        const std::string line = formatLine(p, "'wavy'");
        ASSERT_EQ(line.size(), kLineLength) << c.value;
        EXPECT_EQ(line.substr(316 + 8 * 31, 6), c.written) << c.value;
        // A value fits if rounding to three decimals lands in 0..99.999, hence the margin of
        // 0.0005 at both ends. -0.0004 becomes zero silently, while 99.9996 would round to
        // 100.000, one character too wide, and is logged.
        const bool fits = std::isfinite(c.value) && c.value > -0.0005f && c.value < 99.9995f;
        EXPECT_EQ(pf::log::contains("_WaveHeight"), !fits) << c.value;
    }
    pf::log::clear();
    Preset p;
    p.colors[3] = pf::Color(-1.f, 12.f, nan, 0.5f);
    const std::string line = formatLine(p, "'tint'");
    ASSERT_EQ(line.size(), kLineLength);
    EXPECT_EQ(line.substr(21 + 21 * 3, 21), "(0.00,9.99,0.00,0.50)");
    EXPECT_EQ(pf::log::count("_DepthColorR"), 3u);
}

TEST_F(WaterPresetFile, NamesArePrintableAndExactlyTwentyCharacters) {
    EXPECT_EQ(fitName(""), std::string(20, ' '));
    EXPECT_EQ(fitName("a name of twenty-five ch"), "a name of twenty-fiv");
    EXPECT_EQ(fitName("two\nlines\r\t\x01"), "two_lines___        ");
    EXPECT_EQ(fitName("caf\xc3\xa9"), "caf__               ");
    Preset p;
    // Set directly, past fitName, so formatLine has to clean the name itself; a line feed left in
    // would split the preset into two file lines.
    p.name = "line\nbreak";
    const std::string line = formatLine(p, "x");
    EXPECT_EQ(line.size(), kLineLength);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(nameMatches(line, "line_break"));
    // The searched name is cut to 20 characters first, here the word plus ten blanks. Then all 20
    // must agree, so a mere prefix such as "line" fails.
    EXPECT_TRUE(nameMatches(line, "line_break          and more"));
    EXPECT_FALSE(nameMatches(line, "line"));
    EXPECT_EQ(displayName(line), "line_break");
}

TEST_F(WaterPresetFile, MalformedLinesAreRejectedWithTheReason) {
    const std::string good = formatLine(samplePreset(), "x");
    struct Case {
        std::string line;
        const char* reason;
    };
    std::string badDelim = good, badDigit = good, badSign = good, badClose = good, badBlank = good;
    // Colour group 0 opens at column 21 and its first number fills 22 to 25, so column 26 must be
    // a comma. These edits keep the length at 803, so the length check cannot hide them.
    badDelim[21 + 5] = ';';
    badDigit.replace(316, 6, "0a.000");
    badSign.replace(316, 6, "-1.000");
    badClose[802] = ']';
    badBlank[20] = '_';
    // The carriage return and the byte order mark also make the line too long, yet the reason
    // names them, so they have to be looked for before the length.
    for (const Case& c : {Case{good.substr(0, 802), "802 characters"}, Case{good + " ", "804 characters"},
                          Case{good + "\r", "carriage return"}, Case{"\xEF\xBB\xBF" + good, "byte order mark"},
                          Case{"", "0 characters"}, Case{badDelim, "column 26"}, Case{badDigit, "column 316"},
                          Case{badSign, "column 316"}, Case{badClose, "column 802"}, Case{badBlank, "column 20"},
                          Case{"\x01" + good.substr(1), "printable"}}) {
        Preset out;
        std::string why;
        EXPECT_FALSE(parseLine(c.line, out, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST_F(WaterPresetFile, HostileFileKeepsOnlyWellFormedLinesAndNamesEachSkippedLine) {
    const std::string text = wtest::readFile(wtest::dataDir() / "UNDARA_PRESET_hostile.txt");
    FileLines f = splitText(text, "UNDARA_PRESET_hostile.txt");
    ASSERT_EQ(f.valid.size(), 2u);
    EXPECT_EQ(displayName(f.valid[0]), "good one");
    EXPECT_EQ(displayName(f.valid[1]), "good two");
    // Every line as read is kept for rewriting; the final line feed is not a line.
    ASSERT_EQ(f.raw.size(), 12u);
    EXPECT_EQ(f.raw[1].validIndex, 0);
    EXPECT_EQ(f.raw[8].validIndex, 1);
    for (int skipped : {1, 3, 4, 5, 6, 7, 8, 10, 11, 12})
        EXPECT_TRUE(pf::log::contains("preset file 'UNDARA_PRESET_hostile.txt' line " + std::to_string(skipped) +
                                      " skipped"))
            << skipped;
    EXPECT_FALSE(pf::log::contains("line 2 skipped"));
    EXPECT_FALSE(pf::log::contains("line 13"));
}

TEST_F(WaterPresetFile, EmptyTextAndJoinedLines) {
    FileLines empty = splitText("", "empty.txt");
    EXPECT_TRUE(empty.valid.empty());
    EXPECT_TRUE(empty.raw.empty());
    EXPECT_TRUE(pf::log::entries().empty()) << "an empty file is an empty store, not a broken line";
    EXPECT_EQ(joinLines({}), "");
    EXPECT_EQ(joinLines({"a", "b", "c"}), "a\nb\nc");
}

// Whatever lines a file holds, writing them and reading them back gives the same lines: blank
// ones too, wherever they are.
TEST_F(WaterPresetFile, ARewriteKeepsEveryLineBlankOnesIncluded) {
    const std::string good = formatLine(Preset{}, "test");
    using Lines = std::vector<std::string>;
    // A final line feed ends a line and starts none, so a plain join would lose a blank last line:
    // {good, ""} would read back as one line and {""} as none. joinLines has to write one more
    // line feed in those cases.
    for (const Lines& lines : {Lines{good}, Lines{good, ""}, Lines{good, "", ""}, Lines{"", good}, Lines{""},
                               Lines{"", ""}, Lines{good, "", good}, Lines{good, "short", ""}}) {
        FileLines read = splitText(joinLines(lines), "lines.txt");
        Lines back;
        for (auto& r : read.raw) back.push_back(r.text);
        EXPECT_EQ(back, lines) << ::testing::PrintToString(lines);
        // And again: a second rewrite changes nothing either.
        EXPECT_EQ(joinLines(back), joinLines(lines));
    }
}

TEST_F(WaterPresetFile, QueryKeysMatchTheTables) {
    EXPECT_EQ(colorKeyIndex("_DepthColor"), 0);
    EXPECT_EQ(colorKeyIndex("_UnderwaterColor"), 11);
    EXPECT_EQ(colorKeyIndex("_CastShadowColor"), 13);
    EXPECT_EQ(colorKeyIndex("_UnderColor"), -1) << "the material name is not the query key";
    EXPECT_EQ(numberKeyIndex("_MasterScale"), 0);
    EXPECT_EQ(numberKeyIndex("_WaveHeight"), 31);
    EXPECT_EQ(numberKeyIndex("_TypeIndex"), 41);
    EXPECT_EQ(numberKeyIndex("_FoamMoveSpeed"), 53);
    // Blank slots such as 4 have an empty key in the table, so an empty query has to be refused
    // before it can match one of them.
    EXPECT_EQ(numberKeyIndex(""), -1);
    EXPECT_EQ(numberKeyIndex("_Nothing"), -1);
}

}  // namespace
