#pragma once
// The textures the water draws with, made from seeded noise: a tiling wave height (red =
// height), its normal map (rg = x/z slope, b = up), crest foam, looping caustic frames (light
// refracted through a moving surface onto a floor), and the soft sprites the water's particles
// are drawn with. The build runs tools/make_water_textures to write them as PNGs; the game loads
// them into the texture library by the names below.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Png.h"

namespace pf {
class Rendering;
}

namespace water {

inline constexpr uint32_t kWaterTextureSeed = 1207;
inline constexpr int kWaterTextureSize = 64;
inline constexpr int kCausticFrames = 32;
inline constexpr int kCausticSize = 256;
inline constexpr int kSpriteSize = 64;

// Library names; the height one is what the water templates put into "_Surface1".
inline constexpr const char* kWaveNormalTextureName = "Undara_waveNormal";
inline constexpr const char* kFoamTextureName = "Undara_foam";
// Frames are "Undara_caustic_00" .. "Undara_caustic_31"; one loop, the last leads into the first.
std::string causticTextureName(int frame);

// Particle sprites: white, shaped by alpha, clamped at the edges.
inline constexpr const char* kSoftSpriteName = "Undara_spriteSoft";    // round, soft edge
inline constexpr const char* kRingSpriteName = "Undara_spriteRing";    // a thin soft ring
inline constexpr const char* kFoamRingSpriteName = "Undara_spriteFoamRing";  // a ring of broken foam
inline constexpr const char* kBubbleSpriteName = "Undara_spriteBubble";      // rim and highlight
inline constexpr const char* kDropSpriteName = "Undara_spriteDrop";          // bright core, soft halo
inline constexpr std::array<const char*, 5> kSpriteNames = {kSoftSpriteName, kRingSpriteName, kFoamRingSpriteName,
                                                           kBubbleSpriteName, kDropSpriteName};

// Every library name, in the order makeWaterTextures returns them.
std::vector<std::string> waterTextureNames();

struct NamedImage {
    std::string name;  // library name; the file is name + ".png"
    pf::Image image;
};
// Every water texture, in a fixed order: height, normal, foam, caustic frames, sprites.
std::vector<NamedImage> makeWaterTextures(uint32_t seed = kWaterTextureSeed, int size = kWaterTextureSize);

// Writes them all into a folder (created when missing). False, logged, on the first failure.
bool writeWaterTextures(const std::string& folder, uint32_t seed = kWaterTextureSeed);

// Puts the water textures into the library, replacing entries of the same name: read from
// folder/<name>.png, or made in memory (with a warning naming the file) when a file is missing
// or broken, so the water always has its textures. Returns how many came from files.
int loadWaterTextures(pf::Rendering& r, const std::string& folder);

}  // namespace water
