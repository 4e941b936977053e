// Water preset files: every line is split, parsed and formatted; rewriting the lines must give
// back every line, and formatting what a well-formed line holds is stable (blank slots are
// written as zero, so the first formatting may differ from the line read).
// Links: water
// Seeds: game/water/presets/*.txt game/assets/text/UNDARA_PRESET_*.txt tests/water/data/UNDARA_PRESET_*.txt
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "water/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    using namespace water::preset;
    FileLines f = splitText(fuzz::text(data, size), "fuzz.txt");
    std::vector<std::string> raw;
    for (auto& r : f.raw) raw.push_back(r.text);
    FileLines again = splitText(joinLines(raw), "again.txt");
    fuzz::require(again.raw.size() == raw.size());
    for (size_t i = 0; i < raw.size(); ++i) fuzz::require(again.raw[i].text == raw[i]);
    for (const std::string& line : f.valid) {
        Preset p, q;
        fuzz::require(parseLine(line, p));
        const std::string once = formatLine(p, "fuzz");
        fuzz::require(once.size() == kLineLength && parseLine(once, q));
        fuzz::require(formatLine(q, "fuzz") == once);
        fuzz::require(nameMatches(line, displayName(line)) || displayName(line).size() < kNameLength);
    }
    return 0;
}
