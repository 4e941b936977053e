// Template files: up to four templates from one input (separated by a line "#"), so that
// templates can contain one another; each is instantiated twice and the world runs a frame.
// Seeds: fuzz/corpus/template game/templates/*.json tests/platform/data/templates/*.json tests/platform/data/templates/props/*.json
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "platform/JsonValue.h"
#include "platform/Scenes.h"
#include "platform/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string_view in = fuzz::text(data, size);
    std::vector<std::string> parts;
    while (parts.size() < 3) {
        size_t cut = in.find("\n#\n");
        if (cut == std::string_view::npos) break;
        parts.emplace_back(in.substr(0, cut));
        in.remove_prefix(cut + 3);
    }
    parts.emplace_back(in);
    pf::World w;
    auto& scenes = w.scenes();
    scenes.setContentRoot(WP_SOURCE_DIR "/game");
    for (size_t i = 0; i < parts.size(); ++i)
        scenes.registerTemplate("T" + std::to_string(i), pf::Json(parts[i]), "T" + std::to_string(i) + ".json");
    for (size_t i = 0; i < parts.size(); ++i)
        for (int k = 0; k < 2; ++k)
            if (pf::GameObject* o = scenes.instantiate("T" + std::to_string(i), {0, float(k), 0}, pf::identity()))
                (void)scenes.save(o);
    w.frame(0.02, 1);
    return 0;
}
