// The rendering library (materials, shaders, meshes by name): read into a world's rendering.
// Seeds: game/resources/*.json
#include <string>

#include "FuzzCommon.h"
#include "platform/JsonFile.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    pf::Json doc;
    std::string error;
    if (!pf::parseJson(fuzz::text(data, size), "library.json", doc, error)) return 0;
    pf::World w;
    w.rendering().loadLibrary(doc, "library.json");
    w.frame(0.02, 0);
    return 0;
}
