// Templates of the game's content: an instance cloned from the compiled template equals a
// fresh build of the template's file, field for field.
#include <gtest/gtest.h>

#include <map>

#include "game/src/Session.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"
#include "support/TestWorld.h"

namespace {

// Every template instanced alone in a world of the game's content, saved as it woke.
std::map<std::string, pf::Json> instances(bool cloned) {
    wpt::TestWorld tw;
    pf::World& w = tw.world();
    w.scenes().setContentRoot(std::string(WP_SOURCE_DIR) + "/game");
    game::loadContent(w);
    std::map<std::string, pf::Json> out;
    for (const std::string& name : w.scenes().templateNames()) {
        pf::GameObject* o = nullptr;
        if (cloned) {
            o = w.scenes().instantiate(name);
        } else {
            // Named like a clone, so that saved references read the same.
            pf::Json scene = {{"objects", pf::Json::array({{{"template", name}, {"name", name + "(Clone)"}}})}};
            pf::LoadResult built = w.scenes().loadScene(scene, name + " built");
            EXPECT_TRUE(built.ok) << built.error;
            if (built.ok) o = built.roots.at(0);
        }
        if (!o) continue;
        out[name] = pf::saveObject(*o);
        w.destroyImmediate(o);
    }
    return out;
}

TEST(GameTemplates, EveryCloneEqualsAFreshBuildOfItsFile) {
    std::map<std::string, pf::Json> cloned = instances(true), built = instances(false);
    ASSERT_FALSE(built.empty());
    ASSERT_EQ(cloned.size(), built.size());
    for (auto& [name, fresh] : built)
        EXPECT_TRUE(cloned[name] == fresh) << name << ": " << pf::Json::diff(fresh, cloned[name]).dump();
}

}  // namespace
