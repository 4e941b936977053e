#pragma once
// The GL look of the water surfaces: GLSL for every surface shader name of WaterShaders.h,
// registered by name in the GPU program registry (platform/GpuPrograms.h; the renderer binds
// material values by uniform name).
//
// Wave heights: the vertex program displaces each vertex upward by exactly what
// UndaraModule::CalculateHeights returns for the same texture coordinate, so floating bodies
// ride the drawn waves. Both sides read the table below; the GLSL height function is generated
// from it. Per layer, on the "_Surface1" texture's red channel, point-sampled (coordinate times
// size, brought within one period like fmod, truncated, then wrapped), linearised when the
// renderer works in linear space (else times 0.4545):
//   s1 = red(uv * scale(scaleTexture) * factor + (A.x, A.y))
//   s2 = red(uv * scale(scaleTexture) * factor - (B.x, B.y) - 0.5)
//   layer = heightProperty * clamp01(s1 + s2)
//   height = (deep + detail) * "_undara_HeightProjection"
// uv is the mesh's first texture coordinate (what the height ray reads from the collider).
// Mobile variants (ios / android) and surfaces without a "_Surface1" texture stay flat.
#include <array>
#include <string>

namespace water {

struct HeightLayerMapping {
    const char* scaleTexture;  // whose texture scale multiplies uv
    float factor;
    const char* offsetA[2];    // material floats added
    const char* offsetB[2];    // material floats subtracted (with 0.5)
    const char* heightProperty;
};

inline constexpr const char* kHeightTexture = "_Surface1";
inline constexpr const char* kHeightProjection = "_undara_HeightProjection";
inline constexpr float kGammaRedFactor = 0.4545f;
inline constexpr std::array<HeightLayerMapping, 2> kHeightLayers = {{
    {"_Surface1", 0.15f, {"_undara_uv3x", "_undara_uv3y"}, {"_undara_uv4x", "_undara_uv4y"}, "_undara_DeepWaveHeight"},
    {"_WaveLargeTex", 1.f, {"_undara_uvx", "_undara_uvy"}, {"_undara_uv2x", "_undara_uv2y"}, "_undara_DetailHeight"},
}};

// How a surface shader name is drawn.
struct WaterProgramVariant {
    bool underWater = false;  // seen from below: under-water colour and fog
    bool flat = false;        // no displacement (mobile tiers)
};
// False for names that are not surface shaders (the refraction planes, effects, others).
bool waterProgramVariant(const std::string& shaderName, WaterProgramVariant& out);

// The GLSL sources of one variant.
std::string waterVertexSource(const WaterProgramVariant& v);
std::string waterFragmentSource(const WaterProgramVariant& v);

// Registers the programs for every surface shader name (idempotent); water::registerClasses()
// calls it.
void registerWaterGlsl();

}  // namespace water
