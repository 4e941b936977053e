// Level files: built into a world of every room's components, run for a few frames, torn down.
// Seeds: fuzz/corpus/level game/levels/*.json tests/platform/data/levels/*.json tests/platform/data/scenes/*.json
#include <string>

#include "FuzzCommon.h"
#include "platform/JsonValue.h"
#include "platform/Scenes.h"
#include "platform/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    pf::World w;
    auto& scenes = w.scenes();
    scenes.setContentRoot(WP_SOURCE_DIR "/game");
    scenes.clearLevels();
    scenes.addLevelJson("fuzz", pf::Json(std::string(fuzz::text(data, size))));
    scenes.loadLevel("fuzz");
    for (int i = 0; i < 3; ++i) w.frame(0.02, 1);
    (void)scenes.saveWorld();
    return 0;
}
