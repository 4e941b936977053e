// The shipped water templates and presets: they load, wire up and float things on the water.
#include <gtest/gtest.h>

#include "WaterScene.h"
#include "platform/AudioSource.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"
#include "water/PresetFile.h"
#include "water/WaterShaders.h"

namespace {

namespace fs = std::filesystem;
using namespace water;

// The path hangs on the WP_SOURCE_DIR macro, so the tests read the presets, texts and templates of
// the source tree itself.
const fs::path kGame = fs::path(WP_SOURCE_DIR) / "game";

// Besides the name prefix, this checks that a preset file equals the file of the same name under
// assets/text and that parsing a line and formatting it again gives back the same characters. A
// preset edited in one folder and not in the other fails here.
TEST(WaterShippedPresets, EveryFileIsWellFormedAndMatchesItsBuiltInCopy) {
    // The last check wants an empty log, so entries left by earlier tests have to go first.
    pf::log::clear();
    pf::log::setEcho(false);
    int files = 0;
    for (const auto& e : fs::directory_iterator(kGame / "water" / "presets")) {
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        EXPECT_EQ(name.rfind("UNDARA_PRESET_", 0), 0u);
        const std::string text = wtest::readFile(e.path());
        EXPECT_EQ(text, wtest::readFile(kGame / "assets" / "text" / name)) << "the built-in copy differs";
        auto lines = preset::splitText(text, name);
        // Equal counts mean the splitter rejected no line; the next check keeps an empty file from
        // passing that way.
        EXPECT_EQ(lines.valid.size(), lines.raw.size());
        EXPECT_GE(lines.valid.size(), 1u);
        for (const auto& l : lines.valid) {
            preset::Preset p;
            // Fatal, because the check below would otherwise format a preset that was not filled
            // in.
            ASSERT_TRUE(preset::parseLine(l, p));
            EXPECT_EQ(preset::formatLine(p, name), l) << "written exactly as the format says";
        }
    }
    // Without a lower bound an empty folder would run the loop zero times and pass.
    EXPECT_GE(files, 3);
    EXPECT_TRUE(pf::log::entries().empty());
}

class WaterTemplates : public ::testing::Test {
protected:
    // Assets, preset texts and templates all go in before a test loads a scene that names them. A
    // fatal failure here makes gtest skip the test body.
    void SetUp() override {
        registerWaterAssets(w->rendering());
        pf::loadTextAssets((kGame / "assets" / "text").string(), "UNDARA_PRESET_*.txt");
        auto& sc = w->scenes();
        for (const char* t : {"Water", "WaterModule", "WaterSound", "Undara_fx_bubbles", "Undara_fx_rings",
                              "Undara_fx_ringfoam", "Undara_fx_splash", "Undara_fx_splashdrops"}) {
            pf::Json j;
            std::string err;
            ASSERT_TRUE(pf::readJsonFile(kGame / "templates" / (std::string(t) + ".json"), t, j, err)) << err;
            ASSERT_TRUE(sc.registerTemplate(t, j, t));
        }
    }
    // Declared before the world, so the folder is set up first and goes away last.
    wtest::DataFolder data{"templates"};
    wpt::TestWorld w;
};

TEST_F(WaterTemplates, LevelWithModuleAndPoolFloatsOnThePreset) {
    auto result = w->scenes().loadSceneText(R"({
      "objects": [
        {"template": "WaterModule", "name": "UNDARA_Module"},
        {"template": "Water", "name": "Pool", "position": [0, 1, 0], "scale": [2, 1, 2]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 4, -8], "rotation": [20, 0, 0],
         "components": [{"type": "Camera"}]}
      ]})");
    ASSERT_TRUE(result) << result.error;
    // The components get 40 frames to start and wire themselves up before their state is read.
    w.frames(40);
    auto* module = w->find("UNDARA_Module")->getComponent<UndaraModule>();
    auto* pool = w->find("Pool")->getComponent<UndaraObject>();
    ASSERT_TRUE(module && pool);
    EXPECT_FALSE(pf::log::contains("cannot be found"));
    EXPECT_EQ(pool->presetFile, "UNDARA_PRESET_CalmPool");
    EXPECT_EQ(pool->presetOptions,
              (std::vector<std::string>{"calm pool", "calm pool night", "pool dusk", "pool morning", "pool green",
                                        "pool deep", "thick mud", "swimming pool"}));
    EXPECT_FLOAT_EQ(pool->waveHeight, 0.15f);
    ASSERT_TRUE(pool->surfaceMaterial());
    EXPECT_EQ(pool->surfaceMaterial()->shader()->name(), "Undara2/water_basic");
    EXPECT_TRUE(pool->surfaceMaterial()->getTexture("_Surface1")) << "the library's wave texture";

    // The module's ray finds the pool; the waves are small and sit on the base level.
    const auto& v = module->UndaraGetHeightAll({3, 0, -2});
    // The query point has y 0, below the surface, and still counts as over water. The base level 1
    // is the y of the pool's position; x = 3 lies within the scaled pool, x = 30 further down does
    // not.
    EXPECT_FLOAT_EQ(v[SlotIsOverWater], 1);
    EXPECT_FLOAT_EQ(v[SlotBaseLevel], 1);
    EXPECT_GE(v[SlotHeight], 0);
    // The waves can add up to no more than the sum of the pool's two height limits.
    EXPECT_LE(v[SlotHeight], pool->useDpWvHt + pool->useDtHt);
    EXPECT_FLOAT_EQ(module->UndaraGetHeightAll({30, 0, 0})[SlotIsOverWater], 0) << "outside the scaled pool";

    // Sounds: ten pooled sources and the ambient one, above the water.
    EXPECT_EQ(module->soundPool().size(), 10u);
    ASSERT_TRUE(module->underwaterSound());
    EXPECT_EQ(module->underwaterSound()->clip->name, "water_ambient_above");
    EXPECT_TRUE(module->underwaterSound()->isPlaying());

    // The volumes for the hero and for the camera.
    auto* trig = w->find("WaterTrigger");
    ASSERT_TRUE(trig);
    EXPECT_EQ(trig->layer(), 0);
    EXPECT_EQ(w->find("UnderWaterVolume")->layer(), kWaterLayer);
    EXPECT_EQ(w->find("Undara_Object")->layer(), kWaterLayer);

    // Switching to the ocean file through the built-in store.
    pool->UndaraSetPreset(2, 0);
    EXPECT_EQ(pool->presetFile, "UNDARA_PRESET_Ocean");
    // The height goes from 0.15 to 3, which shows that the values of the new file were applied and
    // not just its name.
    EXPECT_FLOAT_EQ(pool->waveHeight, 3.f);
    EXPECT_FLOAT_EQ(pool->flow_dir_degrees, 270.f);
}

}  // namespace
