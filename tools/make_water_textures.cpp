// Writes the water's noise textures as PNGs: make_water_textures OUTPUT_FOLDER [SEED]
#include <charconv>
#include <cstdio>
#include <string>

#include "water/WaterTextures.h"

// Exits with 2 for a bad command line, 1 when writing fails and 0 on success; arguments after the
// seed are ignored.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_water_textures OUTPUT_FOLDER [SEED]\n");
        return 2;
    }
    uint32_t seed = water::kWaterTextureSeed;
    if (argc > 2) {
        const std::string s = argv[2];
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
        // Trailing characters count as an error, so "42abc" is refused rather than read as 42.
        if (ec != std::errc() || p != s.data() + s.size()) {
            std::fprintf(stderr, "make_water_textures: seed \"%s\" is not a whole number\n", argv[2]);
            return 2;
        }
    }
    return water::writeWaterTextures(argv[1], seed) ? 0 : 1;
}
