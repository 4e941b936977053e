/*
 * Gives each test world an empty log without echo and a seed of the caller's choosing, and loads
 * the game's own library and templates into a world on request.
 */
#include "support/TestWorld.h"

#include "platform/Rendering.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"

namespace wpt {

TestWorld::TestWorld(uint32_t seed) {
    pf::log::clear();
    pf::log::setEcho(false);
    world_.seed(seed);
}

TestWorld::~TestWorld() = default;

void loadGameLibrary(pf::World& w) {
    pf::Json lib;
    std::string error;
    auto file = w.scenes().contentRoot() / "resources" / "library.json";
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(pf::readJsonFile(file, "resources/library.json", lib, error)) << error;
    EXPECT_EQ(w.rendering().loadLibrary(lib, "resources/library.json"), 0);
}

void loadGameTemplates(pf::World& w) {
    w.scenes().registerTemplateFolder("templates");
    EXPECT_EQ(w.scenes().registerTemplateFolder(WP_HERO_TEMPLATE_DIR), 1) << "the hero's clips are built";
}

}  // namespace wpt
