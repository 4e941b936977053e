// One table of layers: the rooms' constants and the game's content agree with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/UnderWaterFX.h"
#include "platform/Layers.h"
#include "platform/SceneFile.h"
#include "water/WaterTypes.h"

namespace {

namespace layers = pf::layers;

// Checked while compiling, so a constant changed on one side alone stops the build before any test
// runs.
static_assert(hero::UnderWaterFX::waterLayer == layers::kWater && water::kWaterLayer == layers::kWater,
              "the camera's water probe and the water's height ray look for the same layer");
static_assert(hero::HeroMotor::balanceLayer == layers::kClimb && hero::HeroClimb::kClimbLayer == layers::kClimb);
static_assert(hero::HeroClimb::kNoClimbContactLayer == layers::kNoClimbContact);

// A failed read is recorded but does not stop the caller: gtest's ASSERT macros need a function
// returning void, and this one returns the document.
pf::Json readContent(const char* file) {
    pf::Json j;
    std::string error;
    EXPECT_TRUE(pf::readJsonFile(std::filesystem::path(WP_SOURCE_DIR) / "game" / file, file, j, error)) << error;
    return j;
}

TEST(GameLayers, BuiltInNamesAndTheHerosLayersMatchTheTable) {
    EXPECT_EQ(pf::LayerMask::layerToName(layers::kWater), "Water");
    EXPECT_EQ(pf::LayerMask::nameToLayer("Ignore Raycast"), layers::kIgnoreRaycast);
    EXPECT_EQ(pf::LayerMask::layerToName(layers::kUI), "UI");

    const pf::Json hero = readContent("templates/Hero.json");
    // The default of -1 makes a missing "layer" entry fail the comparison instead of passing as a
    // real layer.
    EXPECT_EQ(hero.value("layer", -1), layers::kHero);
    // Every bone collider under the hero's root carries the bone layer.
    const pf::Json* root = nullptr;
    for (const pf::Json& c : hero["children"])
        if (c.value("name", "") == "root") root = &c;
    ASSERT_NE(root, nullptr);
    // Walks the bones with a list of its own instead of recursion. The pointers lead into hero,
    // which must stay alive and unchanged until the walk ends.
    std::vector<const pf::Json*> todo{root};
    size_t bones = 0;
    while (!todo.empty()) {
        const pf::Json* b = todo.back();
        todo.pop_back();
        // Any type with "Collider" in its name counts. A bone without one is not checked, but its
        // children are still visited.
        bool collider = false;
        if (b->contains("components"))
            for (const pf::Json& c : (*b)["components"])
                collider = collider || c.value("type", "").find("Collider") != std::string::npos;
        if (collider) {
            EXPECT_EQ(b->value("layer", -1), layers::kHeroBones) << b->value("name", "?");
            ++bones;
        }
        if (b->contains("children"))
            for (const pf::Json& c : (*b)["children"]) todo.push_back(&c);
    }
    // Guards against a walk that found almost nothing and so checked almost nothing; at least six
    // colliders are required.
    EXPECT_GT(bones, 5u);

    // The hero's body passes through its bones, and the bones through each other.
    EXPECT_EQ(readContent("levels/waterpark.json")["layerMatrix"],
              (pf::Json::array({{layers::kHero, layers::kHeroBones}, {layers::kHeroBones, layers::kHeroBones}})));
}

}  // namespace
