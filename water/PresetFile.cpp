/*
 * Converts presets to and from lines of fixed width, and whole files to and from lists of lines.
 * formatLine() fits the name and sends each value through toColumn() and writeFixed(), so every
 * field lands at the offset where parseLine() looks for it; a change to one side needs the same
 * change to the other. splitText() tests each line with parseLine() but keeps the rejected ones as
 * well, and joinLines() turns a list of lines back into text that splits the same way.
 */
#include "water/PresetFile.h"

#include <charconv>
#include <cmath>

#include "platform/Log.h"

namespace water::preset {

namespace {

std::string floatText(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float, so
    // a log shows the value as it really was.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Fixed-point text of n / 10^decimals with `intDigits` integer digits.
void writeFixed(std::string& out, long n, int intDigits, int decimals) {
    char digits[16];
    const int total = intDigits + decimals;
    // Digits are filled from the right, which gives leading zeros: 1234 with 2 and 3 digits
    // becomes "01.234". n must not be negative, and digits beyond the total are dropped.
    for (int i = total - 1; i >= 0; --i) {
        digits[i] = char('0' + n % 10);
        n /= 10;
    }
    out.append(digits, size_t(intDigits));
    out.push_back('.');
    out.append(digits + intDigits, size_t(decimals));
}

// Rounds ties to even into the column's integer range; logs when the value does not fit.
long toColumn(float v, double scale, long maxN, std::string_view what, std::string_view where,
              const char* rangeText) {
    // NaN and minus infinity keep this 0; plus infinity takes the column's maximum. All three
    // count as not fitting and are logged.
    long n = 0;
    bool fits = std::isfinite(v);
    if (std::isinf(v) && v > 0) n = maxN;
    if (fits) {
        // The range is tested after rounding: 9.994 at scale 100 gives 999 and fits, 9.996 gives
        // 1000 and does not. A tiny negative such as -0.004 rounds to zero and passes without a
        // warning. A tie such as 0.125 gives 12.
        const double scaled = std::nearbyint(double(v) * scale);
        if (scaled < 0) {
            fits = false;
            n = 0;
        } else if (scaled > double(maxN)) {
            fits = false;
            n = maxN;
        } else {
            n = long(scaled);
        }
    }
    if (!fits) {
        std::string shown;
        // The maximum tells the two column shapes apart: 99999 is shown as 00.000, 999 as 0.00. A
        // third shape would need its own case here.
        writeFixed(shown, n, maxN > 999 ? 2 : 1, maxN > 999 ? 3 : 2);
        pf::log::warning("UNDARA: preset " + std::string(where) + ": " + std::string(what) + " value " +
                         floatText(v) + " is outside " + rangeText + ", written as " + shown);
    }
    return n;
}

bool parseFixed(std::string_view s, int intDigits, float& out) {
    // Exactly d..d.ddd, nothing else: no sign, no blanks, no exponent.
    if (s.size() <= size_t(intDigits) + 1) return false;
    // The shape is checked by hand because from_chars alone would also take text such as "-.50",
    // which fills a four-character column.
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == size_t(intDigits)) {
            if (s[i] != '.') return false;
        } else if (!isDigit(s[i])) {
            return false;
        }
    }
    // from_chars ignores the locale, so the point is the decimal mark everywhere.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string lineLabel(size_t column, const char* expected) {
    return std::string("expected ") + expected + " at column " + std::to_string(column);
}

}  // namespace

int colorKeyIndex(std::string_view key) {
    for (size_t i = 0; i < colorKeys.size(); ++i)
        if (colorKeys[i] == key) return int(i);
    return -1;
}

int numberKeyIndex(std::string_view key) {
    // Columns without a name have an empty key, so an empty search would otherwise match the first
    // of them.
    if (key.empty()) return -1;
    for (size_t i = 0; i < numberKeys.size(); ++i)
        if (numberKeys[i] == key) return int(i);
    return -1;
}

// Cuts or pads to exactly kNameLength bytes. Replacement goes byte by byte, so a letter that takes
// two bytes in UTF-8 becomes two underscores.
std::string fitName(std::string_view name) {
    std::string out(kNameLength, ' ');
    for (size_t i = 0; i < kNameLength && i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        out[i] = (c >= 0x20 && c <= 0x7e) ? char(c) : '_';
    }
    return out;
}

// Accepts a line shorter than the name column. Only blanks at the ends go; those inside the name
// stay.
std::string displayName(std::string_view line) {
    std::string_view n = line.substr(0, std::min(line.size(), kNameLength));
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!n.empty() && isBlank(n.front())) n.remove_prefix(1);
    while (!n.empty() && isBlank(n.back())) n.remove_suffix(1);
    return std::string(n);
}

bool nameMatches(std::string_view line, std::string_view name) {
    if (line.size() < kNameLength) return false;
    // The name is fitted first, so it matches in the form formatLine() would have written. Names
    // that differ only beyond kNameLength therefore match the same line. The rest of the line is
    // not checked.
    return line.substr(0, kNameLength) == fitName(name);
}

std::string formatLine(const Preset& p, std::string_view where) {
    std::string out;
    out.reserve(kLineLength);
    out += fitName(p.name);
    out.push_back(' ');
    static const char* channel[4] = {"r", "g", "b", "a"};
    for (size_t k = 0; k < kColorCount; ++k) {
        const float comp[4] = {p.colors[k].r, p.colors[k].g, p.colors[k].b, p.colors[k].a};
        out.push_back('(');
        for (int c = 0; c < 4; ++c) {
            if (c) out.push_back(',');
            const std::string what = std::string(colorKeys[k]) + "." + channel[c];
            // Four characters a value make a colour group 21 wide, such as
            // "(0.50,1.00,0.25,1.00)". toColumn() limits the value so that it cannot outgrow its
            // column.
            writeFixed(out, toColumn(comp[c], 100.0, 999, what, where, "0..9.99"), 1, 2);
        }
        out.push_back(')');
    }
    for (size_t k = 0; k < kNumberCount; ++k) {
        out.push_back('(');
        // A column without a name is written as 00.000, whatever the preset holds there, to keep
        // the later columns in place.
        const long n = numberKeys[k].empty()
                           ? 0
                           : toColumn(p.numbers[k], 1000.0, 99999, numberKeys[k], where, "0..99.999");
        writeFixed(out, n, 2, 3);
        out.push_back(')');
    }
    return out;
}

// On failure out is left as it was and why, if given, receives the reason. Columns in the reasons
// count from 0.
bool parseLine(std::string_view line, Preset& out, std::string* why) {
    const auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // A byte order mark and a carriage return would also upset the length; testing them first
    // gives the reader the real cause.
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
        return fail("starts with a byte order mark");
    if (!line.empty() && line.back() == '\r') return fail("ends with a carriage return");
    // The fixed offsets used from here on rely on this exact length to stay inside the line.
    if (line.size() != kLineLength)
        return fail("is " + std::to_string(line.size()) + " characters long, not " + std::to_string(kLineLength));
    for (size_t i = 0; i < kNameLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c > 0x7e) return fail("name holds a character that is not printable at column " + std::to_string(i));
    }
    if (line[kNameLength] != ' ') return fail(lineLabel(kNameLength, "a blank"));

    Preset p;
    // The name keeps its padding; displayName() trims it for showing.
    p.name = std::string(line.substr(0, kNameLength));
    for (size_t k = 0; k < kColorCount; ++k) {
        const size_t g = kColorStart + kColorWidth * k;
        if (line[g] != '(') return fail(lineLabel(g, "'('"));
        if (line[g + 20] != ')') return fail(lineLabel(g + 20, "')'"));
        for (size_t c = 1; c < 4; ++c)
            if (line[g + 5 * c] != ',') return fail(lineLabel(g + 5 * c, "','"));
        float comp[4];
        for (size_t c = 0; c < 4; ++c) {
            // Values start 1, 6, 11 and 16 characters into the group, each followed by a comma or
            // the closing bracket.
            const size_t at = g + 1 + 5 * c;
            if (!parseFixed(line.substr(at, 4), 1, comp[c])) return fail(lineLabel(at, "a value 0.00"));
        }
        p.colors[k] = pf::Color(comp[0], comp[1], comp[2], comp[3]);
    }
    for (size_t k = 0; k < kNumberCount; ++k) {
        const size_t g = kNumberStart + kNumberWidth * k;
        if (line[g] != '(') return fail(lineLabel(g, "'('"));
        if (line[g + 7] != ')') return fail(lineLabel(g + 7, "')'"));
        if (!parseFixed(line.substr(g + 1, 6), 2, p.numbers[k])) return fail(lineLabel(g + 1, "a value 00.000"));
    }
    // Assigned only once every column has been read, so a caller never gets a half-filled preset.
    out = std::move(p);
    return true;
}

FileLines splitText(std::string_view text, std::string_view fileLabel) {
    FileLines f;
    size_t start = 0;
    size_t lineNo = 0;
    // The <= lets an empty last piece through, so the check below can tell a final line feed from
    // a blank line: "a\n" gives one line, "a\n\n" gives two. Empty text gives none and logs
    // nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        ++lineNo;
        // A trailing line feed leaves an empty piece behind: not a line of its own.
        if (last && piece.empty() && lineNo > 1) break;
        FileLines::Raw raw{std::string(piece), -1};
        Preset probe;
        std::string why;
        if (parseLine(piece, probe, &why)) {
            // The index is taken before the line is added, so it points at this line in valid; a
            // rejected line keeps -1.
            raw.validIndex = int(f.valid.size());
            f.valid.emplace_back(piece);
        } else if (!(piece.empty() && text.empty())) {
            pf::log::warning("UNDARA: preset file '" + std::string(fileLabel) + "' line " + std::to_string(lineNo) +
                             " skipped: " + why);
        }
        // Rejected lines stay in raw, in file order, so their text is not lost to a caller that
        // writes the file back.
        if (!(piece.empty() && text.empty())) f.raw.push_back(std::move(raw));
        if (last) break;
        start = end + 1;
    }
    return f;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line feeds go between lines, not after the last: "a" and "b" give "a\nb". For "a" and a
        // blank line the extra one below gives "a\n\n", which splitText() reads as two lines
        // again.
        if (i) out.push_back('\n');
        out += lines[i];
    }
    // A blank last line needs its own line feed: a single final one is not a line when read.
    if (!lines.empty() && lines.back().empty()) out.push_back('\n');
    return out;
}

}  // namespace water::preset
