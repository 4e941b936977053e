// The game's rooms registered by one call: every component its content names is known.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game/src/Classes.h"
#include "platform/ClassInfo.h"
#include "platform/SceneFile.h"

namespace {

// Component type names anywhere in a level or template ("components": [{"type": ...}]).
void collectTypes(const pf::Json& j, std::set<std::string>& out) {
    // The search covers the whole document, so components of nested children are found at any
    // depth. The result is a set, so a type used by many objects is looked up once per file.
    if (j.is_object()) {
        if (auto it = j.find("components"); it != j.end() && it->is_array())
            for (const pf::Json& c : *it)
                if (c.is_object() && c.contains("type") && c["type"].is_string()) out.insert(c["type"].get<std::string>());
        // The "components" array is visited again here as an ordinary value, which also reaches
        // lists nested inside a component.
        for (const auto& [k, v] : j.items()) collectTypes(v, out);
    } else if (j.is_array()) {
        for (const pf::Json& v : j) collectTypes(v, out);
    }
}

TEST(GameClasses, EveryComponentTheContentNamesIsRegisteredOnceForAll) {
    game::registerClasses();
    // The test main has already registered the classes, so the count is taken after a repeat and
    // must survive one more.
    const size_t count = pf::classes::all().size();
    game::registerClasses();
    EXPECT_EQ(pf::classes::all().size(), count) << "registering again adds nothing";

    const std::filesystem::path root = std::filesystem::path(WP_SOURCE_DIR) / "game";
    size_t files = 0;
    for (const char* folder : {"levels", "templates"})
        for (const auto& e : std::filesystem::directory_iterator(root / folder)) {
            if (e.path().extension() != ".json") continue;
            pf::Json j;
            std::string error;
            // An unreadable file ends the test here, since its types could not be collected.
            ASSERT_TRUE(pf::readJsonFile(e.path(), e.path().filename().string(), j, error)) << error;
            std::set<std::string> types;
            collectTypes(j, types);
            for (const std::string& t : types)
                EXPECT_NE(pf::classes::find(t), nullptr) << e.path().filename().string() << " names " << t;
            ++files;
        }
    // Without this floor of six files, nearly empty folders would pass with little or nothing
    // checked.
    EXPECT_GT(files, 5u);
}

}  // namespace
