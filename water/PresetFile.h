#pragma once
// The water preset file: one preset per line of 803 characters in fixed columns.
//
//   columns 0-19    name, padded with blanks (cut to 20)
//   column  20      a blank
//   columns 21-314  14 colour groups "(r.rr,g.gg,b.bb,a.aa)" of 21 characters
//   columns 315-802 61 number groups "(nn.nnn)" of 8 characters
//
// Lines are separated by a single line feed, none after the last. Pure text: no engine, no
// locale (std::from_chars / std::to_chars only).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace water::preset {

inline constexpr size_t kLineLength = 803;
inline constexpr size_t kNameLength = 20;
inline constexpr size_t kColorCount = 14;
inline constexpr size_t kNumberCount = 61;
inline constexpr size_t kColorStart = 21;
inline constexpr size_t kColorWidth = 21;
inline constexpr size_t kNumberStart = 315;
inline constexpr size_t kNumberWidth = 8;
// What the fixed columns can hold.
inline constexpr float kColorMax = 9.99f;
inline constexpr float kNumberMax = 99.999f;

inline constexpr const char* kFilePrefix = "UNDARA_PRESET_";
inline constexpr const char* kFileSuffix = ".txt";

// Query keys of the colour groups (index = group - 1).
inline constexpr std::array<std::string_view, kColorCount> colorKeys = {
    "_DepthColor",  "_HighColor",   "_LowColor",  "_DepthColorR",     "_DepthColorG",
    "_DepthColorB", "_SpecColorH",  "_SpecColorL", "_DynReflColor",   "_FoamColor",
    "_EdgeColor",   "_UnderwaterColor", "_TideColor", "_CastShadowColor"};

// Query keys of the number groups; "" marks a blank slot, always written as (00.000).
inline constexpr std::array<std::string_view, kNumberCount> numberKeys = {
    "_MasterScale",        "_LightAbsorb",         "_LightRefract",       "_RefractShift",
    "",                    "_BlurSpread",          "_SurfaceSmooth",      "_ReflectDist",
    "_ReflectSpread",      "_ReflectionOffset",    "_EdgeBlend",          "_NormalShore",
    "_SpecScatterAmt",     "_SpecScatterWidth",    "_HFoamHeight",        "_HFoamAmt",
    "_HFoamSpread",        "_FoamAmt",             "_FoamScale",          "_EdgeSpread",
    "_DetailHeight",       "_DetailScale",         "_UpdateSpeed",        "_RippleSensitivity",
    "_SplashSensitivity",  "_ReflectDistUnderAmt", "_UnderRefractionAmount", "_UnderBlurAmount",
    "_EtherealShift",      "_UnderwaterFogDist",   "_UnderwaterFogSpread", "_WaveHeight",
    "_WaveShoreHeight",    "_WaveScale",           "_WaveShoreScale",     "_ShoreSpeed",
    "_EnableUnderDebris",  "_TideAmount",          "_TideSpread",         "_UnderRefractionScale",
    "_UnderRefractionSpeed", "_TypeIndex",         "_WaveBreakAmt",       "_ShallowFoamAmt",
    "_OverallBright",      "_OverallTransparency", "_Flow_dir_degrees",   "_FlowSpeed",
    "_FoamSpeed",          "_ShadowAmount",        "",                    "_CastShadowStrength",
    "_CastShadowFade",     "_FoamMoveSpeed",       "",                    "",
    "",                    "",                     "",                    "",
    ""};

// Number slots with a meaning of their own.
inline constexpr size_t kSlotOverallScale = 0;
inline constexpr size_t kSlotEnableUnderDebris = 36;
inline constexpr size_t kSlotTypeIndex = 41;
inline constexpr size_t kSlotFlowDirection = 46;

struct Preset {
    std::string name = std::string(kNameLength, ' ');  // always 20 characters
    std::array<pf::Color, kColorCount> colors{};
    std::array<float, kNumberCount> numbers{};
};

// -1 when the key names no group.
int colorKeyIndex(std::string_view key);
int numberKeyIndex(std::string_view key);

// Printable ASCII only (anything else becomes '_'), padded with blanks or cut to 20.
std::string fitName(std::string_view name);
// A line's first 20 characters with blanks trimmed at both ends.
std::string displayName(std::string_view line);
// Whether the line's first 20 characters equal the name brought to 20 characters.
bool nameMatches(std::string_view line, std::string_view name);

// Builds a line of exactly 803 characters. Values the columns cannot hold (negative, too
// large, not finite) are clamped to the representable range and logged with `where`.
std::string formatLine(const Preset& p, std::string_view where);

// Reads a well-formed line; false (with the reason in `why`) for anything else.
bool parseLine(std::string_view line, Preset& out, std::string* why = nullptr);

// One preset file split into lines. `valid` holds the well-formed lines in file order (what
// the indices address); `raw` keeps every line as read, so a rewrite loses nothing.
struct FileLines {
    struct Raw {
        std::string text;
        int validIndex = -1;  // index into `valid`, -1 for a skipped line
    };
    std::vector<std::string> valid;
    std::vector<Raw> raw;
};

// Splits at every line feed. Lines that are short, long, end in a carriage return, start with a
// byte order mark or have delimiters out of place are skipped with a log naming file and line.
// A single empty piece after a final line feed is not a line and is dropped quietly.
FileLines splitText(std::string_view text, std::string_view fileLabel);

// Joins lines with single line feeds, none after the last unless the last line is blank, so that
// splitText gives back every line.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace water::preset
