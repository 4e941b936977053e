// PNG images: decoded from memory; a decoded image has the size it says.
// Seeds: tests/game/data/*.png tests/platform/data/gl/*.png tests/water/data/gl/*.png
#include "FuzzCommon.h"
#include "platform/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    auto img = pf::decodePng(fuzz::text(data, size), "fuzz.png");
    if (img) fuzz::require(img->rgba.size() == size_t(img->width) * size_t(img->height) * 4);
    return 0;
}
