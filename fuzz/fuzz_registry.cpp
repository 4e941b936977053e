// The level registry: names, files, layer names; a level it names is asked for and applied.
// Seeds: game/levels/levels.json tests/platform/data/levels/levels.json
#include <string>

#include "FuzzCommon.h"
#include "platform/JsonFile.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    pf::Json doc;
    std::string error;
    if (!pf::parseJson(fuzz::text(data, size), "levels.json", doc, error)) return 0;
    pf::World w;
    auto& scenes = w.scenes();
    scenes.setContentRoot(WP_SOURCE_DIR "/tests/platform/data");
    if (!scenes.loadRegistry(doc, "levels.json")) return 0;
    for (int i = 0; i < scenes.levelCount() && i < 3; ++i) (void)scenes.levelName(i);
    if (scenes.levelCount() > 0) scenes.loadLevel(scenes.levelCount() - 1);
    w.frame(0.02, 0);
    return 0;
}
