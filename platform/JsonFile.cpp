/*
 * Turns JSON text into a document, or into a message with a line, a column and usually a path.
 * parseJson first scans the raw text for excessive nesting, then lets the library's event parser
 * drive a Builder, which grows the tree and keeps a stack of the containers still open. On a
 * syntax error that stack becomes the problem's path. The caller's document is assigned only after
 * a complete parse, so a failure leaves it as it was.
 */
#include "platform/JsonFile.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace pf {

std::pair<size_t, size_t> lineColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, offset - lineStart + 1};
}

// A step with neither index nor key, such as an object that failed before its first name, adds
// nothing.
std::string JsonProblem::pathText() const {
    std::string s;
    for (const Step& st : path) {
        if (st.index >= 0)
            s += "[" + std::to_string(st.index) + "]";
        else if (!st.key.empty())
            s += (s.empty() ? "" : ".") + st.key;
    }
    return s;
}

namespace {

// The reader's complaint in plain words: what was expected and the text found there, without
// the reader's own terms ("syntax error while parsing object key - invalid literal; ...").
std::string parseMessage(const std::string& what) {
    // A message can contain several of these phrases, so the first match wins and the order
    // matters: "parsing object key" also contains "parsing object" and would otherwise be reported
    // as a missing comma.
    auto has = [&](const char* s) { return what.find(s) != std::string::npos; };
    std::string found;
    // The searched prefix is 12 characters long, hence the offsets below.
    if (size_t at = what.find("last read: '"); at != std::string::npos) {
        size_t end = what.find('\'', at + 12);
        if (end != std::string::npos) found = what.substr(at + 12, end - at - 12);
    }
    std::string plain;
    if (has("unexpected end of input") || has("end of input"))
        plain = "the text ends too early: a bracket, brace or quote is not closed";
    else if (has("object key"))
        plain = "expected a name in double quotes";
    else if (has("object separator"))
        plain = "expected ':' after a name";
    else if (has("parsing object"))
        plain = "expected ',' or '}' (is a comma missing?)";
    else if (has("parsing array"))
        plain = "expected ',' or ']' (is a comma missing?)";
    else if (has("invalid number") || has("number"))
        plain = "this is not a valid number";
    else if (has("invalid string") || has("control character") || has("surrogate"))
        plain = "this text in quotes is not valid (a control character or a bad escape)";
    else if (has("invalid literal") || has("parsing value"))
        plain = "expected a value (a number, text in double quotes, true, false, null, a list or an object)";
    else
        plain = "this is not valid JSON";
    // Longer tokens are left out to keep the message readable, and control characters become
    // spaces so that it stays on one line.
    if (!found.empty() && found.size() <= 40) {
        for (char& c : found)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        plain += " (found \"" + found + "\")";
    }
    return plain;
}
// Offset of the first bracket that opens more than `max` levels, or npos. Strings and comments
// are skipped the way the parser skips them; anything malformed is left to the parser.
size_t tooDeepAt(std::string_view t, size_t max) {
    // With a limit of 2, "[[[" gives offset 2. A closing bracket at depth zero is ignored, which
    // keeps the unsigned count from wrapping.
    size_t depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string and brackets inside strings are not counted.
            for (++i; i < t.size() && t[i] != '"'; ++i)
                if (t[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            size_t end = t.find("*/", i + 2);
            if (end == std::string_view::npos) return std::string_view::npos;
            // Lands on the closing slash; the outer loop's increment then steps past it.
            i = end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > max) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

// Builds the document like the library's own reader, and remembers where it stopped.
class Builder {
public:
    explicit Builder(Json& root) : root_(root) {}

    // Returning true from an event tells the parser to go on; false stops it.
    bool null() { return place(nullptr); }
    bool boolean(bool v) { return place(v); }
    bool number_integer(Json::number_integer_t v) { return place(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return place(v); }
    bool string(std::string& v) { return place(std::move(v)); }
    bool binary(Json::binary_t&) { return place(nullptr); }  // binary formats only, never JSON text
    bool start_object(size_t) { return open(Json::object()); }
    bool start_array(size_t) { return open(Json::array()); }
    // The name waits in the innermost open object until its value arrives and put() stores it
    // there.
    bool key(std::string& k) {
        open_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        // 406 is the library's number overflow error. Its position lies just after the token, so
        // the token's length is subtracted: position 10 with "1e999" gives offset 5.
        if (e.id == 406) {
            problem.what = "number " + token + " is out of range";
            problem.offset = position >= token.size() ? position - token.size() : 0;
        } else {
            problem.what = parseMessage(e.what());
            // The position counts the characters read, the offending one included.
            problem.offset = position > 0 ? position - 1 : 0;
        }
        // Outermost container first. An error at the third element of [1,2,x gives index 2, the
        // current size. In [1,[x the inner list is already stored in the outer one, so the outer
        // index is 2 - 1 = 1.
        for (size_t i = 0; i < open_.size(); ++i) {
            const Json& c = *open_[i].container;
            JsonProblem::Step st;
            if (c.is_array()) {
                // The element being read: the last one made when a deeper container is open.
                st.index = long(c.size()) - (i + 1 < open_.size() ? 1 : 0);
            } else {
                st.key = open_[i].key;
                if (auto n = c.find("name"); n != c.end() && n->is_string()) st.name = n->get<std::string>();
                if (auto t = c.find("type"); t != c.end() && t->is_string()) st.type = t->get<std::string>();
            }
            problem.path.push_back(std::move(st));
        }
        return false;
    }

    JsonProblem problem;
    bool tooDeep = false;

private:
    struct Open {
        Json* container;
        std::string key;
    };
    // Stores a value in the innermost open container, or as the root, and returns its final
    // address. That address stays valid while the value is open, because its parent receives
    // nothing more until it closes. A repeated key replaces the earlier value.
    Json* put(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Open& top = open_.back();
        if (top.container->is_array()) {
            top.container->push_back(std::move(v));
            return &top.container->back();
        }
        Json& slot = (*top.container)[top.key];
        slot = std::move(v);
        return &slot;
    }
    bool place(Json&& v) {
        put(std::move(v));
        return true;
    }
    bool open(Json&& v) {
        // The scan before parsing found nothing deeper; this guards the parser's own view.
        if (open_.size() >= kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        // put() runs before the push, so the new container is attached to its parent and not to
        // itself.
        open_.push_back({put(std::move(v)), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    Json& root_;
    std::vector<Open> open_;
};

std::string where(std::string_view text, std::string_view source, size_t offset) {
    auto [line, column] = lineColumn(text, offset);
    return std::string(source) + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

}  // namespace

bool parseJson(std::string_view text, std::string_view source, Json& out, std::string& error, JsonProblem* problem) {
    JsonProblem local;
    JsonProblem& p = problem ? *problem : local;
    // This check knows the offending bracket's offset; the one in Builder can only report offset
    // 0.
    if (size_t at = tooDeepAt(text, kMaxJsonDepth); at != std::string_view::npos) {
        p = {};
        p.offset = at;
        p.what = "lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        error = where(text, source, at) + p.what;
        return false;
    }
    Json doc;
    Builder b(doc);
    // The last two flags require the whole text to be consumed and allow comments.
    bool ok = Json::sax_parse(text.begin(), text.end(), &b, nlohmann::json::input_format_t::json, true, true);
    if (ok) {
        out = std::move(doc);
        return true;
    }
    // Stopping from an open event raises no parse_error, so the problem has to be filled in here.
    if (b.tooDeep) {
        b.problem.what = "lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        b.problem.offset = 0;
    }
    p = std::move(b.problem);
    error = where(text, source, p.offset) + p.what;
    if (std::string at = p.pathText(); !at.empty() && !b.tooDeep) error += " (at " + at + ")";
    return false;
}

bool readJsonFile(const std::filesystem::path& path, std::string_view source, Json& out, std::string& error,
                  JsonProblem* problem) {
    // With an error code, a file system failure yields false instead of an exception. A directory
    // is refused here too. File failures set only `error`, not `problem`.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = std::string(source) + ": no such file (" + path.string() + ")";
        return false;
    }
    // Binary mode keeps the bytes unchanged, so reported offsets match the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file passes and is reported by the parser
    // as ending too early.
    if (!in.good() && !in.eof()) {
        error = std::string(source) + ": cannot be read (" + path.string() + ")";
        return false;
    }
    return parseJson(text.str(), source, out, error, problem);
}

// Each entry pairs a value with the number of containers around it. [[1]] passes a limit of 2 and
// fails a limit of 1; scalars add no level, but empty containers do.
bool jsonWithinDepth(const Json& j, size_t maxDepth) {
    std::vector<std::pair<const Json*, size_t>> todo{{&j, 0}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > maxDepth) return false;
        for (const Json& child : *v) todo.emplace_back(&child, depth + 1);
    }
    return true;
}

}  // namespace pf
