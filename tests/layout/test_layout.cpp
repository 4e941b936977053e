// The shape of the source tree: who may include whom, and every described class registered.
//
// Layers, lowest first: the engine core (platform/, without its backends); the backends
// (platform/<backend>/), which may include the core and each other but never a room; the rooms
// hero, water, flow and vehicles on the core only; space/core, then net, then space, then ui,
// each on the core and the space rooms beneath it; game/ on top of everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestMain.h"

namespace fs = std::filesystem;

namespace {

// Backend folders under platform/, from the build (WP_PLATFORM_BACKENDS, comma-separated).
std::vector<std::string> backends() {
    std::vector<std::string> out;
    std::stringstream list(WP_PLATFORM_BACKENDS);
    // Splits at commas and drops empty pieces, so "gl,,sdl" gives gl and sdl.
    for (std::string b; std::getline(list, b, ',');)
        if (!b.empty()) out.push_back(b);
    return out;
}

// With a start position of 0, rfind can match only at the very beginning, so the rest of the
// string is not searched.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The layer of a repository path ("" for what no rule covers: tests, tools, benchmarks, ...).
std::string layerOf(const std::string& path) {
    if (startsWith(path, "platform/")) {
        // Backends are tried before the core, because their paths also start with "platform/".
        // With gl in the list, platform/gl/GlContext.h gives "platform/gl"; a folder that is not
        // listed counts as core.
        for (const std::string& b : backends())
            if (startsWith(path, "platform/" + b + "/")) return "platform/" + b;
        return "platform";
    }
    // Must come before the room loop: space/core/Updates.h also starts with "space/" and would be
    // taken for the higher space layer.
    if (startsWith(path, "space/core/")) return "space/core";
    // The slash is added so that a folder whose name merely begins like a room's does not match.
    for (const char* room : {"hero", "water", "flow", "vehicles", "net", "space", "ui", "game"})
        if (startsWith(path, std::string(room) + "/")) return room;
    return "";
}

// The slash tells "platform/gl" from the core's plain "platform".
bool isBackend(const std::string& layer) { return startsWith(layer, "platform/"); }

// Layers each layer may include besides itself.
std::vector<std::string> beneath(const std::string& layer) {
    if (layer == "platform") return {};
    // "backends" is not a layer name but a marker that includeProblem matches against any backend,
    // so that backends can include each other.
    if (isBackend(layer)) return {"platform", "backends"};
    if (layer == "hero" || layer == "water" || layer == "flow" || layer == "vehicles" || layer == "space/core")
        return {"platform"};
    if (layer == "net") return {"platform", "space/core"};
    if (layer == "space") return {"platform", "space/core", "net"};
    if (layer == "ui") return {"platform", "space/core", "net", "space"};
    return {"everything"};  // game
}

// Why `from` may not include the project header `header`, or "" when it may.
std::string includeProblem(const std::string& from, const std::string& header) {
    const std::string a = layerOf(from), b = layerOf(header);
    // Decided before the table is asked: a path no rule covers may include and be included freely,
    // and so may files of the same layer. This also keeps an empty layer from reaching beneath(),
    // where it would fall through to "everything".
    if (a.empty() || b.empty() || a == b) return "";
    const std::vector<std::string> ok = beneath(a);
    auto allowed = [&](const std::string& what) { return std::find(ok.begin(), ok.end(), what) != ok.end(); };
    // Three ways to be allowed: the game's "everything", the layer named outright, or a backend
    // header where the marker "backends" is listed.
    if (allowed("everything") || allowed(b) || (isBackend(b) && allowed("backends"))) return "";
    // From here on the include is forbidden, and the order of the tests only picks the wording.
    // The core comes first, so that its own message wins over the general one for backend headers.
    if (a == "platform") return isBackend(b) ? "the engine core never includes a backend" : "the engine core never includes a room";
    if (isBackend(b)) return "a backend header, which only the game and backend tests include";
    if (isBackend(a)) return "a backend never includes a room";
    return "room " + b + " is not beneath " + a;
}

// System headers of the backends' libraries, which only backends (and the game) include.
bool isBackendLibraryHeader(const std::string& header) {
    // "GLES" has no slash so that versioned folders such as GLES3/ match; the extra search for a
    // slash then keeps a flat file name with that prefix from matching here.
    for (const char* folder : {"GLES", "EGL/", "KHR/", "AL/", "SDL2/", "enet/"})
        if (startsWith(header, folder) && header.find('/') != std::string::npos) return true;
    // What remains must be a flat name ending in .h. The size test comes before substr because
    // size() - 2 would wrap around for a shorter string and substr would throw.
    if (header.find('/') != std::string::npos || header.size() < 2 || header.substr(header.size() - 2) != ".h")
        return false;
    return startsWith(header, "SDL") || startsWith(header, "imgui") || header == "al.h" || header == "alc.h";
}

// A small reader over source text: spaces, words and qualified names.
struct Cursor {
    // A reference, not a copy: the text must outlive the cursor and stay unchanged while it is
    // read.
    const std::string& s;
    size_t i = 0;
    void spaces() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    // Skips white space first, then moves past the word only on a match. After a failure the
    // skipped spaces stay skipped, but nothing else is consumed, so another word can be tried at
    // the same place.
    bool take(std::string_view word) {
        spaces();
        if (s.compare(i, word.size(), word) != 0) return false;
        i += word.size();
        return true;
    }
    // A name such as pf::ClassBuilder or Patrol; "" when none starts here.
    std::string name() {
        spaces();
        const size_t start = i;
        while (i < s.size()) {
            // The cast is needed because isalnum is undefined for negative values, which bytes
            // outside ASCII have where char is signed.
            if (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')
                ++i;
            else if (s.compare(i, 2, "::") == 0)
                i += 2;
            else
                break;
        }
        // Stops at the first character that belongs to no name; a single colon ends it, a double
        // one does not.
        return s.substr(start, i - start);
    }
};

// Drops all namespaces: "flow::Sub" becomes "Sub", and a name without "::" comes back whole.
// Classes are therefore compared by their bare names.
std::string lastPart(const std::string& qualified) {
    size_t at = qualified.rfind("::");
    return at == std::string::npos ? qualified : qualified.substr(at + 2);
}

// The class names T in every `word < T >` of a source (describe(ClassBuilder<T>&),
// registerClass<T>), without their namespaces.
std::vector<std::string> templateArguments(const std::string& src, std::string_view word, bool afterParen) {
    std::vector<std::string> out;
    // The search goes on one character after the last hit, not after the parsed text, so a failed
    // parse cannot swallow a later match.
    for (size_t at = src.find(word); at != std::string::npos; at = src.find(word, at + 1)) {
        Cursor c{src, at + word.size()};
        if (afterParen) {
            // With afterParen the word must be followed by a parenthesis and a ClassBuilder, which
            // leaves out other functions that happen to be called describe.
            if (!c.take("(")) continue;
            const std::string builder = c.name();
            if (builder != "ClassBuilder" && builder != "pf::ClassBuilder") continue;
        }
        if (!c.take("<")) continue;
        std::string cls = c.name();
        // The name has to be followed directly by the closing bracket; anything else between the
        // brackets is not collected.
        if (!cls.empty() && c.take(">")) out.push_back(lastPart(cls));
    }
    return out;
}

// One #include directive: its 1-based line for the failure message, the path between the
// delimiters, and whether quotes were used. Quoted headers are resolved to repository paths,
// bracketed ones are kept as written.
struct Include {
    int line;
    std::string header;
    bool quoted;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which the callers
// then see as a source without includes or classes.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Comments blanked (line structure kept), so commented-out code and examples do not count.
std::string withoutComments(const std::string& src) {
    // Works on a copy of the same length and overwrites comments with spaces, so offsets and line
    // numbers still fit the original source.
    std::string out = src;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '"') {  // skip string literals
            for (++i; i < out.size() && out[i] != '"' && out[i] != '\n'; ++i)
                if (out[i] == '\\') ++i;
        } else if (out[i] == '/' && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out[i] == '/' && out[i + 1] == '*') {
            // Newlines inside a block comment are kept; otherwise the includes after it would be
            // reported on too low a line.
            for (; i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/'); ++i)
                if (out[i] != '\n') out[i] = ' ';
            if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
        }
    }
    return out;
}

std::vector<Include> includesOf(const std::string& src) {
    std::vector<Include> out;
    // Comments go first, so a directive inside one is never seen, while one that follows a closed
    // comment on the same line is.
    std::istringstream lines(withoutComments(src));
    int n = 0;
    for (std::string l; std::getline(lines, l);) {
        ++n;
        Cursor c{l};
        // Two separate takes, because spaces are legal before the # and between it and the word.
        if (!c.take("#") || !c.take("include")) continue;
        c.spaces();
        // An include that names a macro has neither delimiter and is passed over.
        if (c.i >= l.size() || (l[c.i] != '"' && l[c.i] != '<')) continue;
        const char close = l[c.i] == '"' ? '"' : '>';
        const size_t end = l.find(close, c.i + 1);
        if (end == std::string::npos) continue;
        // Keeps what lies between the delimiters: in #include "a.h" the quotes are at 9 and 13, so
        // three characters from 10 on are taken.
        out.push_back({n, l.substr(c.i + 1, end - c.i - 1), close == '"'});
    }
    return out;
}

// The repository root as given by the build. Paths elsewhere are relative to it, and it is joined
// on just before the disk is touched.
const fs::path kRoot = WP_SOURCE_DIR;

// Every C++ source of the engine, the rooms and the game, as repository paths.
std::vector<std::string> projectSources() {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        // generic_string uses forward slashes on every platform, which the prefixes in layerOf
        // depend on.
        const std::string rel = fs::relative(it->path(), kRoot).generic_string();
        // These names are compared with the whole relative path, so just the top-level folders are
        // left out; a folder called tests inside a room is still walked.
        if (it->is_directory() && (rel == "build" || rel == "tests" || rel == "bench" || rel == "tools" ||
                                   rel == "fuzz" || startsWith(rel, "."))) {
            // Keeps the iterator from descending; continue alone would skip the folder's entry but
            // still visit its contents.
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".inl") &&
            !layerOf(rel).empty())
            out.push_back(rel);
    }
    // Directory order is unspecified, so sorting keeps the failure list the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// A quoted include as a repository path: from the root first, then beside the including file.
std::string resolve(const std::string& from, const std::string& header) {
    if (fs::exists(kRoot / header)) return header;
    const fs::path beside = fs::path(from).parent_path() / header;
    // Normalised so that layerOf sees the real folder: "../water/X.h" included from hero/ becomes
    // water/X.h, not a path that starts with hero/.
    if (fs::exists(kRoot / beside)) return beside.lexically_normal().generic_string();
    // A header found in neither place is returned as written, so its prefix can still give it a
    // layer.
    return header;
}

TEST(SourceLayout, TheRulesTellLayersApart) {
    struct Case {
        const char* from;
        const char* header;
        bool allowed;
    };
    // These paths are judged as text and need not exist on disk. The gl and sdl rows do need both
    // names in WP_PLATFORM_BACKENDS, since an unlisted folder would count as core and be allowed.
    const Case cases[] = {
        {"hero/HeroMotor.cpp", "platform/Physics.h", true},
        {"hero/HeroMotor.cpp", "hero/HeroTypes.h", true},
        {"hero/HeroMotor.cpp", "platform/gl/GlRenderer.h", false},
        {"water/WaterGlsl.cpp", "platform/sdl/SdlWindow.h", false},
        {"hero/HeroMotor.cpp", "water/WaterTypes.h", false},
        {"flow/pause.cpp", "game/src/Session.h", false},
        {"platform/World.cpp", "hero/HeroTypes.h", false},
        {"platform/World.cpp", "platform/gl/GlContext.h", false},
        {"platform/gl/GlRenderer.cpp", "platform/World.h", true},
        {"platform/sdl/SdlWindow.cpp", "platform/gl/GlContext.h", true},
        {"platform/gl/GlText.cpp", "flow/MainMenu.h", false},
        {"space/core/Updates.h", "platform/World.h", true},
        {"space/core/Updates.h", "net/Link.h", false},
        {"net/Link.h", "space/core/Updates.h", true},
        {"net/Link.h", "space/Ship.h", false},
        {"space/Ship.h", "net/Link.h", true},
        {"ui/Radar.h", "space/Ship.h", true},
        {"space/Ship.h", "ui/Radar.h", false},
        {"game/src/Presenter.cpp", "platform/gl/GlRenderer.h", true},
        {"game/src/Session.cpp", "hero/HeroMotor.h", true},
        {"tests/hero/test_motor.cpp", "platform/gl/GlRenderer.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(includeProblem(c.from, c.header).empty(), c.allowed) << c.from << " -> " << c.header;

    EXPECT_TRUE(isBackendLibraryHeader("GLES3/gl3.h"));
    EXPECT_TRUE(isBackendLibraryHeader("SDL.h"));
    EXPECT_TRUE(isBackendLibraryHeader("AL/alc.h"));
    EXPECT_TRUE(isBackendLibraryHeader("imgui.h"));
    EXPECT_FALSE(isBackendLibraryHeader("glm/glm.hpp"));
    EXPECT_FALSE(isBackendLibraryHeader("png.h"));

    // One sample for the tricky cases: a line comment, a block comment that closes just before a
    // real include, a literal holding "//", and a directive with extra spaces. The expected line
    // numbers also prove that blanking keeps the line count.
    const std::string src = "#include \"a.h\"\n// #include \"b.h\"\n/* #include \"c.h\"\n*/ #include <d.h>\n"
                            "const char* s = \"// not a comment\";\n  #  include \"e.h\" // why\n";
    std::vector<std::string> found;
    for (const Include& i : includesOf(src)) found.push_back(std::to_string(i.line) + ":" + i.header);
    EXPECT_EQ(found, (std::vector<std::string>{"1:a.h", "4:d.h", "6:e.h"}))
        << "commented-out includes do not count; one after a closed comment does";

    // Covers a qualified builder, spaces around the brackets, and a describe call on another
    // template, whose Nope must not be collected. The last registerClass has no parenthesis, which
    // the reader does not require.
    const std::string classes = "static void describe(pf::ClassBuilder<Patrol>& c);\n"
                                "void X::describe( ClassBuilder < flow::Sub >& c) {}\n"
                                "describe(other<Nope>); pf::registerClass<hero::Motor>(\"Motor\"); registerClass<Two>";
    EXPECT_EQ(templateArguments(classes, "describe", true), (std::vector<std::string>{"Patrol", "Sub"}));
    EXPECT_EQ(templateArguments(classes, "registerClass", false), (std::vector<std::string>{"Motor", "Two"}));
}

TEST(SourceLayout, IncludesFollowTheLayers) {
    const std::vector<std::string> sources = projectSources();
    // A floor on the count: with a wrong root the list would be short or empty, and the test would
    // pass without having checked anything.
    ASSERT_GT(sources.size(), 50u) << "sources under " << kRoot;
    std::vector<std::string> problems;
    for (const std::string& file : sources) {
        const std::string layer = layerOf(file);
        for (const Include& inc : includesOf(readFile(kRoot / file))) {
            std::string why;
            if (inc.quoted) {
                // Resolved first, so a header named relative to its neighbour is judged by the
                // folder it really lies in.
                why = includeProblem(file, resolve(file, inc.header));
            } else if (isBackendLibraryHeader(inc.header) && !isBackend(layer) && layer != "game") {
                why = "a backend library's header, which only backends and the game include";
            }
            if (!why.empty()) problems.push_back(file + ":" + std::to_string(inc.line) + " includes " + inc.header + ": " + why);
        }
    }
    // Each problem becomes its own failure, so one run lists them all instead of stopping at the
    // first.
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

// Headers that may bring in the whole JSON library (a heavy parse for every source that reaches
// it): the one meant for it, and the scene-file headers, which only sources that load or save
// scenes include. Every other engine or room header makes do with the forward declaration.
bool mayIncludeFullJson(const std::string& header) {
    return header == "platform/JsonValue.h" || header == "platform/SceneFile.h" ||
           header == "platform/detail/ScenesDetail.h";
}

// A file's includes, quoted ones as repository paths.
using IncludeLister = std::function<std::vector<Include>(const std::string&)>;

// The include chain from `file` to <nlohmann/json.hpp>, or empty when it never gets there.
std::vector<std::string> chainToFullJson(const std::string& file, const IncludeLister& includes,
                                         std::map<std::string, std::vector<std::string>>& memo) {
    // A known answer is returned at once, an empty chain included; headers reached by many paths
    // are thus searched once.
    if (auto it = memo.find(file); it != memo.end()) return it->second;
    memo[file] = {};  // an include cycle ends here
    std::vector<std::string> chain;
    for (const Include& inc : includes(file)) {
        if (!inc.quoted) {
            // Bracketed headers are compared by name but not followed, so the search stays inside
            // the project.
            if (inc.header == "nlohmann/json.hpp") chain = {file, "<nlohmann/json.hpp>"};
        } else if (std::vector<std::string> rest = chainToFullJson(inc.header, includes, memo); !rest.empty()) {
            // The chain is built on the way back: each file puts itself in front of what its
            // include returned.
            chain = {file};
            chain.insert(chain.end(), rest.begin(), rest.end());
        }
        // The first chain found is enough, so the result follows include order and is not
        // necessarily the shortest.
        if (!chain.empty()) break;
    }
    return memo[file] = chain;
}

// Puts an arrow before each part but the first; an empty chain gives "", which the table below
// uses for a light header.
std::string joined(const std::vector<std::string>& chain) {
    std::string out;
    for (const std::string& c : chain) out += (out.empty() ? "" : " -> ") + c;
    return out;
}

TEST(SourceLayout, TheFullJsonHeaderIsFoundThroughOtherHeaders) {
    // A made-up tree in memory, so the search is tested without the disk. CycleA and CycleB
    // include each other and would recurse without end but for the early memo entry.
    const std::map<std::string, std::vector<Include>> tree = {
        {"platform/Light.h", {{1, "platform/Math.h", true}, {2, "nlohmann/json_fwd.hpp", false}}},
        {"platform/Heavy.h", {{1, "platform/Math.h", true}, {2, "nlohmann/json.hpp", false}}},
        {"platform/Middle.h", {{1, "platform/Light.h", true}, {2, "platform/Heavy.h", true}}},
        {"platform/CycleA.h", {{1, "platform/CycleB.h", true}}},
        {"platform/CycleB.h", {{1, "platform/CycleA.h", true}}},
        {"hero/HeroThing.h", {{1, "platform/Middle.h", true}}},
    };
    const IncludeLister list = [&](const std::string& f) {
        auto it = tree.find(f);
        // A header not in the tree, such as platform/Math.h, counts as one without includes and
        // ends its branch.
        return it == tree.end() ? std::vector<Include>{} : it->second;
    };
    struct Case {
        const char* header;
        const char* chain;  // "" when the header stays light
    };
    const Case cases[] = {
        {"platform/Light.h", ""},
        {"platform/CycleA.h", ""},
        {"platform/Heavy.h", "platform/Heavy.h -> <nlohmann/json.hpp>"},
        {"hero/HeroThing.h", "hero/HeroThing.h -> platform/Middle.h -> platform/Heavy.h -> <nlohmann/json.hpp>"},
    };
    for (const Case& c : cases) {
        // A fresh memo for each case, so that no result leans on what an earlier case stored.
        std::map<std::string, std::vector<std::string>> memo;
        EXPECT_EQ(joined(chainToFullJson(c.header, list, memo)), c.chain) << c.header;
    }
    EXPECT_TRUE(mayIncludeFullJson("platform/JsonValue.h"));
    EXPECT_FALSE(mayIncludeFullJson("platform/ClassInfo.h"));
}

TEST(SourceLayout, EngineAndRoomHeadersLeaveOutTheFullJsonHeader) {
    const IncludeLister list = [](const std::string& f) {
        std::vector<Include> out = includesOf(readFile(kRoot / f));
        // Resolved here because chainToFullJson uses the header string as its memo key and as the
        // next file to open; both need the repository path.
        for (Include& i : out)
            if (i.quoted) i.header = resolve(f, i.header);
        // Quoted headers that are not in the repository are dropped, as there is no file to read
        // for them. Bracketed ones must stay, since the JSON header is recognised among them.
        std::erase_if(out, [](const Include& i) { return i.quoted && !fs::exists(kRoot / i.header); });
        return out;
    };
    // Shared by all headers of this test, so a common header is read and parsed once instead of
    // for every file that includes it.
    std::map<std::string, std::vector<std::string>> memo;
    size_t headers = 0;
    for (const std::string& file : projectSources()) {
        const std::string layer = layerOf(file);
        // The exemption covers only a permitted header itself. Another header that includes
        // platform/JsonValue.h is still reported, because the search passes straight through it.
        if (layer == "game" || fs::path(file).extension() == ".cpp" || mayIncludeFullJson(file)) continue;
        ++headers;
        if (std::vector<std::string> chain = chainToFullJson(file, list, memo); !chain.empty())
            ADD_FAILURE() << joined(chain)
                          << ": include <nlohmann/json_fwd.hpp> in the header and platform/JsonValue.h in the sources";
    }
    // Guards against a walk that finds too little, which would let the test pass on next to
    // nothing.
    EXPECT_GT(headers, 100u);
}

// The registration list a file's classes belong in: the nearest Classes.cpp up its folders.
std::string registrationListFor(const std::string& file) {
    // Climbs one folder at a time: for game/src/Session.h it tries game/src, then game, and stops
    // when the path is empty, so a list in the root itself is not considered.
    for (fs::path dir = fs::path(file).parent_path(); !dir.empty(); dir = dir.parent_path())
        if (fs::exists(kRoot / dir / "Classes.cpp")) return (dir / "Classes.cpp").generic_string();
    return "";
}

TEST(SourceLayout, EveryDescribedClassIsRegisteredInItsRoom) {
    size_t described = 0;
    std::vector<std::string> problems;
    for (const std::string& file : projectSources()) {
        for (const std::string& cls : templateArguments(withoutComments(readFile(kRoot / file)), "describe", true)) {
            // In a generic declaration the argument is the template parameter, which names no
            // class that could be registered.
            if (cls == "T") continue;  // a template's own parameter
            // Counts places, not distinct classes: a describe declared in a header and defined in
            // a source adds two.
            ++described;
            const std::string list = registrationListFor(file);
            if (list.empty()) {
                problems.push_back(file + ": " + cls + " has describe() but its room has no Classes.cpp");
                continue;
            }
            // Read through the same comment filter, so a registration that has been commented out
            // does not count.
            const auto registered = templateArguments(withoutComments(readFile(kRoot / list)), "registerClass", false);
            // Both sides are bare names, so a class matches whether or not the list spells out its
            // namespace.
            if (std::find(registered.begin(), registered.end(), cls) == registered.end())
                problems.push_back(file + ": " + cls + " has describe() but is not registered in " + list);
        }
    }
    // If the reader stopped recognising describe(), there would be no problems to report; this
    // floor makes that fail.
    EXPECT_GT(described, 40u);
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

}  // namespace

int main(int argc, char** argv) { return wpt::runTests(argc, argv); }
