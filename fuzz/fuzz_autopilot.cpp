// Autopilot and demo input scripts: parsed, then played into a world's input for a few frames.
// Seeds: game/autopilot/*.json
#include <memory>

#include "FuzzCommon.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    auto script = pf::InputScript::parse(fuzz::text(data, size), "fuzz.json");
    if (!script) return 0;
    pf::World w;
    w.input().addDevice(std::move(script));
    for (int i = 0; i < 8; ++i) w.frame(0.25, 0);
    return 0;
}
