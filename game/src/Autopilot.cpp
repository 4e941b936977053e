/*
 * Reads a timed input script from a file or from text, and either returns it ready to play or
 * fills in an error and returns nothing. Loading checks the file and hands its text to the parser,
 * which accepts a bare list of entries or an object holding that list under "events" beside
 * details of the recording. The entries then go to the input script reader. Only when some are
 * unusable does a small scanner walk the original text again, to turn entry numbers into line
 * numbers for the messages.
 */
#include "game/src/Autopilot.h"

#include <cmath>
#include <filesystem>

#include "platform/ClassInfo.h"
#include "platform/Files.h"
#include "platform/InputScript.h"
#include "platform/SceneFile.h"

namespace game {

namespace {

constexpr const char* kShape =
    "expected a list of timed input entries such as [{\"t\": 1.0, \"down\": \"w\"}, {\"t\": 2.5, \"up\": \"w\"}]";

// Walks a JSON text (already known to parse) far enough to find where list items start.
class ItemScanner {
public:
    explicit ItemScanner(std::string_view t) : t_(t) {}

    // Only the outermost list, or the list under a root object's "events", is a target whose items
    // are recorded; everything else is walked just to get past it.
    std::vector<size_t> run() {
        skip();
        if (at('[')) list(true, 0);
        else if (at('{')) object(true, 0);
        return lines_;
    }

private:
    static constexpr int kMaxDepth = 256;  // deeper files are refused by the reader anyway

    bool at(char c) const { return i_ < t_.size() && t_[i_] == c; }
    size_t line(size_t offset) const {
        size_t n = 1;
        for (size_t k = 0; k < offset && k < t_.size(); ++k) n += t_[k] == '\n';
        return n;
    }
    // Comments are passed over like blanks, so brackets and commas inside them are not taken for
    // structure. An unclosed block comment runs to the end of the text.
    void skip() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
            } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '/') {
                while (i_ < t_.size() && t_[i_] != '\n') ++i_;
            } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '*') {
                size_t end = t_.find("*/", i_ + 2);
                i_ = end == std::string_view::npos ? t_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    // A backslash is dropped and the character after it taken as it stands, so an escaped quote
    // does not end the string. Escapes are not decoded, which is enough for comparing plain keys.
    std::string string() {
        std::string s;
        ++i_;  // opening quote
        while (i_ < t_.size() && t_[i_] != '"') {
            if (t_[i_] == '\\') ++i_;
            if (i_ < t_.size()) s += t_[i_++];
        }
        ++i_;
        return s;
    }
    void value(bool target, int depth) {
        skip();
        if (depth > kMaxDepth) {
            // Jumping to the end stops every enclosing loop, which bounds the recursion; lines
            // found so far are kept.
            i_ = t_.size();
        } else if (at('[')) {
            list(target, depth + 1);
        } else if (at('{')) {
            object(false, depth + 1);
        } else if (at('"')) {
            string();
        } else {
            // A bare number or word also ends at a slash, since a comment may follow it directly.
            while (i_ < t_.size() && t_[i_] != ',' && t_[i_] != ']' && t_[i_] != '}' && t_[i_] != ' ' &&
                   t_[i_] != '\n' && t_[i_] != '\t' && t_[i_] != '\r' && t_[i_] != '/')
                ++i_;
        }
    }
    void list(bool target, int depth) {
        ++i_;
        for (skip(); i_ < t_.size() && !at(']'); skip()) {
            if (at(',')) {
                ++i_;
                continue;
            }
            // Recorded after blanks and comments are skipped, so the line is that of the item's
            // first character. Items are pushed in order, which makes the index here the entry's
            // index.
            if (target) lines_.push_back(line(i_));
            value(false, depth);
        }
        ++i_;
    }
    void object(bool root, int depth) {
        ++i_;
        for (skip(); i_ < t_.size() && !at('}'); skip()) {
            if (at(',')) {
                ++i_;
                continue;
            }
            const std::string key = at('"') ? string() : std::string();
            skip();
            if (at(':')) ++i_;
            // The key counts only at the root; an "events" list nested deeper is not recorded.
            value(root && key == "events", depth);
        }
        ++i_;
    }

    std::string_view t_;
    // May step past the end when a closing bracket or quote is missing, so each read checks it
    // against the size first.
    size_t i_ = 0;
    std::vector<size_t> lines_;
};

std::string where(const std::string& path, size_t line) { return "autopilot " + path + ": line " + std::to_string(line); }

}  // namespace

std::vector<size_t> listItemLines(std::string_view text) { return ItemScanner(text).run(); }

std::optional<Autopilot> loadAutopilot(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "autopilot " + path + ": no such file";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "autopilot " + path + ": not a file";
        return std::nullopt;
    }
    std::optional<std::string> text = pf::readText(path);
    if (!text) {
        error = "autopilot " + path + ": cannot be read";
        return std::nullopt;
    }
    return parseAutopilot(*text, path, error);
}

// The path is used only in messages. Details missing from a recording leave their fields as they
// were, and a bare list sets none of them.
std::optional<Autopilot> parseAutopilot(std::string_view text, const std::string& path, std::string& error) {
    pf::Json root;
    if (!pf::parseJson(text, "autopilot " + path, root, error)) return std::nullopt;
    Autopilot a;
    const pf::Json* events = &root;
    if (root.is_object()) {
        auto bad = [&](const std::string& why) {
            error = "autopilot " + path + ": " + why;
            return std::nullopt;
        };
        if (!root.contains("events")) return bad(kShape);
        // A misspelt key such as "frametime" is refused rather than silently ignored.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "events" && it.key() != "level" && it.key() != "size" && it.key() != "frames" &&
                it.key() != "frameTime" && it.key() != "state")
                return bad("unknown key \"" + it.key() + "\" (a recording has \"level\", \"size\", \"frames\", "
                           "\"frameTime\", \"state\" and \"events\")");
        if (root.contains("state")) {
            if (!root["state"].is_string()) return bad("\"state\" must be the text the recording ended with");
            a.recorded.state = root["state"].get<std::string>();
        }
        events = &root["events"];
        if (root.contains("level")) {
            if (!root["level"].is_string()) return bad("\"level\" must be a level name");
            a.recorded.level = root["level"].get<std::string>();
        }
        if (root.contains("size")) {
            if (!root["size"].is_string()) return bad("\"size\" must be WIDTHxHEIGHT");
            a.recorded.size = root["size"].get<std::string>();
        }
        if (root.contains("frames")) {
            const pf::Json& f = root["frames"];
            // The type is checked before the value is read as an integer. The upper bound is 86400
            // * 60 = 5184000, the figure in the message, so the two must change together.
            if (!f.is_number_integer() || f.get<int64_t>() < 0 || f.get<int64_t>() > 86400LL * 60)
                return bad("\"frames\" must be a whole number from 0 to 5184000");
            a.recorded.frames = long(f.get<int64_t>());
        }
        if (root.contains("frameTime")) {
            const pf::Json& f = root["frameTime"];
            if (!f.is_number() || !std::isfinite(f.get<double>()) || f.get<double>() <= 0)
                return bad("\"frameTime\" must be a positive number of seconds");
            a.recorded.frameTime = f.get<double>();
        }
    }
    if (!events->is_array()) {
        error = "autopilot " + path + ": " + kShape;
        return std::nullopt;
    }
    std::vector<pf::InputScript::Problem> problems;
    // The list is written out again as text for the reader, which loses the file's layout; line
    // numbers therefore have to come from the original text.
    a.script = pf::InputScript::parse(events->dump(), "autopilot " + path, &problems);
    if (!a.script) {
        error = "autopilot " + path + ": " + kShape;
        return std::nullopt;
    }
    a.entries = events->size();
    if (!problems.empty()) {
        // Every unusable entry is named; a partly played script would not be the run asked for.
        const std::vector<size_t> lines = listItemLines(text);
        error.clear();
        for (const auto& p : problems) {
            const size_t line = p.entry < lines.size() ? lines[p.entry] : 0;
            error += (line ? where(path, line) : "autopilot " + path) + ": entry " + std::to_string(p.entry + 1) +
                     ": " + p.why + "\n";
        }
        error += "autopilot " + path + ": " + std::to_string(problems.size()) + " of " +
                 std::to_string(events->size()) + " entries cannot be played; nothing was run";
        return std::nullopt;
    }
    return a;
}

}  // namespace game
