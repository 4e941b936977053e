#pragma once
// The shaders the water components look up by name, with the properties they feed. Headless
// they are named entries of the world's shader registry; the GL renderer brings their code.
#include <array>
#include <memory>

namespace pf {
class Rendering;
struct Mesh;
}

namespace water {

// Surface variants, in the order of the surface's shader fields.
inline constexpr std::array<const char*, 17> kSurfaceShaderNames = {
    "Undara2/water_basic",         "Undara2/waterscale_basic",     "Undara2/water_under_basic",
    "Undara2/effect_refractPlane_basic", "Undara2/water_basic_dx11", "Undara2/water_under_basic_dx11",
    "Undara2/water_ios",           "Undara2/water_under_ios",      "Undara2/water_android",
    "Undara2/water_under_android", "Undara2/water_pro_dx11",       "Undara2/waterscale_pro",
    "Undara2/water_under_pro_dx11", "Undara2/effect_refractPlane_dx11", "Undara2/water_pro",
    "Undara2/water_under_pro",     "Undara2/effect_refractPlane"};

// Effect shaders of the module: basic plane, mobile refraction, debris particles, pro plane,
// pro refraction.
inline constexpr std::array<const char*, 5> kEffectShaderNames = {
    "Undara2/effect_refractPlane_basic", "Undara2/effect_refraction_mobile", "Undara2/particle_Alpha_4",
    "Undara2/effect_refractPlane", "Undara2/effect_refraction"};

// The caustic projector's shader: "_Caustic" texture, "_CausticsScale" (tiles per metre),
// "_CausticsIntensity" (else "_CausticIntensity"), "_CausticColor", "_HeightCut" (no caustics
// above this height) and "_UnderwaterCut" (depth below the cut over which they fade out).
inline constexpr const char* kCausticsShaderName = "Lumo/Water Shader/Caustics";

// Registers every water shader that is not registered yet (a level's own declaration wins).
void registerWaterShaders(pf::Rendering& r);

// Names of the library entries the water templates refer to.
inline constexpr const char* kPlaneMeshName = "Undara_plane";
inline constexpr const char* kWaveTextureName = "Undara_waveHeight";
inline constexpr const char* kRefractPlaneMaterialName = "Undara_refractPlane";
inline constexpr const char* kDropletMaterialName = "Undara_droplets";
inline constexpr const char* kFadeMaterialName = "Undara_fade";
inline constexpr const char* kDebrisMaterialName = "Undara_debris";
// The effect systems' sprite materials (bubbles, rings, ring foam, splash, splash drops).
inline constexpr const char* kBubbleMaterialName = "Undara_fxBubble";
inline constexpr const char* kRingMaterialName = "Undara_fxRing";
inline constexpr const char* kRingFoamMaterialName = "Undara_fxRingFoam";
inline constexpr const char* kSplashMaterialName = "Undara_fxSplash";
inline constexpr const char* kDropMaterialName = "Undara_fxDrop";

// The shaders plus what the water templates reference by name: a 10 m plane mesh with uvs
// 0..1 (what the height ray reads its texture coordinate from), a tiling wave height texture
// and the effect materials. Call before loading levels that use the templates; entries that
// already exist are kept.
void registerWaterAssets(pf::Rendering& r);

// A square plane in XZ, `size` metres a side in `cells` quads, uvs 0..1, facing up.
std::shared_ptr<pf::Mesh> makeWaterPlane(const char* name, float size, int cells);

}  // namespace water
