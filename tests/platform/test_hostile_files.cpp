// Hostile level, template and registry files: numbers out of range, nesting too deep, work
// without bound. Each is refused with an error naming the file and the place, nothing is left
// behind, and the world goes on.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

// n nested lists around a number: [[[...1...]]]
std::string nestedList(size_t n) { return std::string(n, '[') + "1" + std::string(n, ']'); }

// An object whose children nest n deep, the innermost being `leaf`.
std::string chain(size_t n, const std::string& leaf) {
    // Wraps from the inside out, so L0 is the innermost wrapper and L(n-1) the outermost. With n =
    // 2 and leaf {} it gives {"name": "L1", "children": [{"name": "L0", "children": [{}]}]}. A
    // wrapper adds two levels of JSON nesting, an object and a list. So n = 1300 goes far past the
    // parser's limit of 128, while n = 40 gives 81 levels with the leaf and still parses.
    std::string s = leaf;
    for (size_t i = 0; i < n; ++i) s = R"({"name": "L)" + std::to_string(i) + R"(", "children": [)" + s + "]}";
    return s;
}

// Template F<i> holds ten instances of F<i+1>: a million objects from six small files.
std::map<std::string, std::string> fanOut() {
    std::map<std::string, std::string> files;
    // Ten instances at each of five steps give 100000 instances of F5 alone, twice the limit of
    // 50000, although no single file is large or deeply nested.
    for (int i = 0; i < 6; ++i) {
        std::string children;
        // The test on i ends the recursion: F5 gets an empty children list, so no file refers to a
        // template that does not exist.
        for (int k = 0; k < 10 && i < 5; ++k)
            children += std::string(k ? ", " : "") + R"({"template": "F)" + std::to_string(i + 1) + R"("})";
        files["templates/F" + std::to_string(i) + ".json"] = R"({"children": [)" + children + "]}";
    }
    return files;
}

// Selects the loading path that the test body drives and the way a refusal shows there: a failed
// load, a null instance or a false return.
enum class Act { Level, Template, Registry };

// Texts that must all appear in one line of the log.
struct Parts {
    std::vector<std::string> all;
    // Left implicit so that a row of the table can give a plain string literal where only one text
    // is expected.
    Parts(const char* one) : all{one} {}  // NOLINT(google-explicit-constructor): table entries
    Parts(std::initializer_list<std::string> several) : all(several) {}
};

// One row of the table. The label also becomes the test's name through caseName, so two labels
// must still differ once spaces and punctuation are dropped.
struct Hostile {
    const char* label;
    Act act;
    // Written after the fixture's own files, so a row may replace one of them, as the registry row
    // does with levels/levels.json.
    std::map<std::string, std::string> files;  // content-root relative
    Parts expected;
};

std::string level(const std::string& objects, const std::string& extra = "") {
    // The extra text follows the closing bracket of the list directly, so it must bring its own
    // leading comma: level("", R"(, "a": 1)") gives {"objects": [], "a": 1}.
    return R"({"objects": [)" + objects + "]" + extra + "}";
}

// GoogleTest finds this overload by argument-dependent lookup and prints the label instead of a
// dump of the row, whose files can run to more than 24000 characters.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.label; }

std::vector<Hostile> cases() {
    // An object left open on purpose: a row appends its keys and the closing brace.
    const std::string pool = R"({"name": "Pool", )";
    // The numbers sit at different limits. 1e309 exceeds a double, 1e39 fits a double but not a
    // float, and 3e38 fits a float but would overflow once squared or scaled. Expected columns
    // count from 1 in the generated text, so changing level() or a row's spacing moves them. The
    // 80-deep template row uses two files of 40 objects that parse on their own, so just the
    // combined depth breaks the limit of 64.
    return {
        {"mass beyond double range", Act::Level,
         {{"levels/bad.json", level(pool + R"("components": [{"type": "Rigidbody", "mass": 1e309}]})")}},
         R"(levels/bad.json: object "Pool", component "Rigidbody", field "mass": number 1e309 is out of range (line 1)"},
        {"position beyond float range", Act::Level, {{"levels/bad.json", level(pool + R"("position": [0, 1e39, 0]})")}},
         R"(levels/bad.json: object "Pool": key "position": number 1e+39 is out of range)"},
        {"Euler angle beyond float range", Act::Level,
         {{"levels/bad.json", level(pool + R"("rotation": [1e39, 0, 0]})")}},
         R"(object "Pool": key "rotation": number 1e+39 is out of range)"},
        {"scale beyond float range", Act::Level, {{"levels/bad.json", level(pool + R"("scale": [1, 1, -1e39]})")}},
         R"(object "Pool": key "scale": number -1e+39 is out of range)"},
        {"finite scale that overflows later", Act::Level,
         {{"levels/bad.json", level(pool + R"("scale": [3e38, 1, 1], "components": [{"type": "BoxCollider"}]})")}},
         R"(object "Pool": key "scale": number 3e+38 is out of range)"},
        {"finite box size that overflows later", Act::Level,
         {{"levels/bad.json", level(pool + R"("components": [{"type": "BoxCollider", "size": [3e38, 1, 1]}]})")}},
         R"(object "Pool", component "BoxCollider", field "size": number 3e+38 is out of range)"},
        {"float field beyond float range", Act::Level,
         {{"levels/bad.json", level(pool + R"("components": [{"type": "SphereCollider", "radius": 1e39}]})")}},
         R"(component "SphereCollider", field "radius": number 1e+39 is out of range)"},
        {"whole number beyond every integer", Act::Level,
         {{"levels/bad.json", level(pool + R"("components": [{"type": "CapsuleCollider", "direction": 1e300}]})")}},
         R"(component "CapsuleCollider", field "direction": expected an integer, got a number)"},
        {"number beyond double range in the settings", Act::Level,
         {{"levels/bad.json", level("", R"(, "settings": {"fog": {"far": 1e309}})")}},
         "levels/bad.json: line 1, column 45: number 1e309 is out of range (at settings.fog.far)"},
        {"children 1300 deep", Act::Level, {{"levels/bad.json", level(chain(1300, "{}"))}},
         {"levels/bad.json: line 1, column ", "lists and objects nested deeper than 128 levels"}},
        {"settings nested 12000 deep", Act::Level,
         {{"levels/bad.json", level("", R"(, "settings": {"a": )" + nestedList(12000) + "}")}},
         "lists and objects nested deeper than 128 levels"},
        {"template field nested 12000 deep", Act::Template,
         {{"templates/Deep.json", R"({"components": [{"type": "Rigidbody", "mass": )" + nestedList(12000) + "}]}"}},
         {"templates/Deep.json: line 1, column ", "lists and objects nested deeper than 128 levels"}},
        {"template field beyond double range", Act::Template,
         {{"templates/Deep.json", R"({"name": "Bolt", "components": [{"type": "SphereCollider", "radius": -1e309}]})"}},
         R"(templates/Deep.json: object "Bolt", component "SphereCollider", field "radius": number -1e309 is out of range)"},
        {"templates inside templates 80 deep", Act::Template,
         {{"templates/Deep.json", chain(40, R"({"template": "Inner"})")}, {"templates/Inner.json", chain(40, "{}")}},
         "objects nested deeper than 64 levels"},
        {"template fanning out to a million objects", Act::Template, fanOut(), "makes more than 50000 objects"},
        {"registry layer beyond double range", Act::Registry,
         {{"levels/levels.json", R"({"levels": [{"name": "ok", "file": "levels/ok.json"}], "layers": {"Water": 1e309}})"}},
         "levels/levels.json: line 1, column 76: number 1e309 is out of range (at layers.Water)"},
    };
}

class HostileFiles : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the path needs a writable string,
        // and root may be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "wp-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        w->scenes().setContentRoot(root);
        write("levels/ok.json", level(R"({"name": "Fine"})"));
        // The registry lists "bad" although its file does not exist yet; the rows for levels write
        // it in the test body.
        write("levels/levels.json",
              R"({"levels": [{"name": "ok", "file": "levels/ok.json"}, {"name": "bad", "file": "levels/bad.json"}]})");
    }
    void TearDown() override {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const std::string& rel, const std::string& text) {
        // An ofstream does not create directories, so they are made first. The temporary stream is
        // flushed and closed at the end of its statement, so the loader sees a complete file.
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    size_t userObjects() {
        size_t n = 0;
        for (pf::GameObject* o : w->objects()) {
            // Judged by the name of the topmost ancestor, so objects kept below _Templates are
            // left out together with their holder.
            const std::string& r = o->transform().root()->gameObject().name;
            n += r != "_Templates" && r != "_RoutineHost";
        }
        return n;
    }
    fs::path root;
    wpt::TestWorld w;
};

TEST_P(HostileFiles, AreRefusedWithAClearErrorAndLeaveNothingBehind) {
    const Hostile& h = GetParam();
    // Must come before any load or registration below, which read these files.
    for (auto& [rel, text] : h.files) write(rel, text);
    auto& scenes = w->scenes();
    switch (h.act) {
        case Act::Level: {
            // The registry itself is good here, so the failure that follows can come only from the
            // level file.
            ASSERT_TRUE(scenes.loadRegistry());
            pf::LevelLoad load = scenes.loadLevelAsync("bad");
            w.frame();
            EXPECT_TRUE(load.failed());
            break;
        }
        case Act::Template: {
            scenes.registerTemplateFolder("templates");
            for (const char* name : {"Deep", "F0"}) {
                // A template may be refused when its folder is registered or only when it is
                // instantiated. Both are accepted here, and the log check below makes sure that a
                // refusal was reported. A row supplies just one of the two names, so the other is
                // skipped.
                if (scenes.hasTemplate(name)) {
                    EXPECT_EQ(scenes.instantiate(name), nullptr);
                }
            }
            break;
        }
        case Act::Registry:
            EXPECT_FALSE(scenes.loadRegistry());
            // The "ok" entry in the file is well formed, yet it must not be kept: the registry is
            // taken as a whole or not at all.
            EXPECT_EQ(scenes.levelIndex("ok"), -1);
            break;
    }
    bool found = false;
    std::string log;
    for (const pf::LogEntry& e : pf::log::entries()) {
        log += e.text + "\n";
        bool all = true;
        // The parts must meet in a single entry; a file name in one line and the reason in another
        // do not count.
        for (const std::string& part : h.expected.all) all = all && e.text.find(part) != std::string::npos;
        found = found || all;
    }
    EXPECT_TRUE(found) << "expected: " << ::testing::PrintToString(h.expected.all) << "\nlog:\n" << log.substr(0, 2000);
    // Has to be counted before the probe is made, which would itself be a user object.
    EXPECT_EQ(userObjects(), 0u);
    // The world goes on.
    pf::GameObject* probe = w.object("Probe");
    // A body with a collider takes part in the physics steps, so an infinity left over from the
    // refused file could show up as a position that is not finite.
    probe->addComponent<pf::Rigidbody>();
    probe->addComponent<pf::SphereCollider>();
    w.frames(3);
    EXPECT_TRUE(std::isfinite(probe->transform().position().y));
}

std::string caseName(const ::testing::TestParamInfo<Hostile>& info) {
    std::string s;
    bool up = true;
    for (const char* c = info.param.label; *c; ++c) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name. "mass
        // beyond double range" becomes MassBeyondDoubleRange. The casts matter because these
        // functions are undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            s += up ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            up = false;
        } else {
            up = true;
        }
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, ::testing::ValuesIn(cases()), caseName);

}  // namespace
