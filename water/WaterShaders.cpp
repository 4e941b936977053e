/*
 * Fills a rendering registry with what the water needs: shader entries with their property lists,
 * a flat grid mesh, a tiling wave texture and the effect materials. Shaders go in first, because
 * the materials are then created by shader name. Each step looks an entry up before adding it, so
 * a repeated call keeps what is there and only fills gaps, such as a sprite texture that was not
 * in the registry before. The property lists, mesh and wave pixels are built by helpers that hold
 * no state; everything lasting lives in the registry passed in.
 */
#include "water/WaterShaders.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/Material.h"
#include "platform/Rendering.h"
#include "water/WaterTextures.h"

namespace water {

namespace {

using pf::ShaderProperty;

// Builds the list for the water surfaces proper. The names are a contract: kHeightLayers in
// WaterGlsl.h refers to "_Surface1", "_WaveLargeTex", the "_undara_uv" offsets and the two wave
// heights by these exact strings, so a rename here must be made there too. Floats start at 0, and
// since the wave height is multiplied by "_undara_HeightProjection", a surface stays flat until
// that value is fed.
std::vector<ShaderProperty> surfaceProperties() {
    std::vector<ShaderProperty> p;
    for (const char* n :
         {"_blurSamples", "flowOffX", "flowOffY", "shoreOffX", "shoreOffY", "shoreWaveOffX", "shoreWaveOffY",
          "waveScale", "_dScaleX", "_dScaleY", "_TimeX", "_TimeY", "detailScale", "normalShore",
          "shoreWaveScale", "_Phase", "_Tess", "_minDist", "_maxDist", "_Displacement", "_RefrScale",
          "_MasterScale", "_WaveAmt", "_NormalAmt", "_ShoreAmt", "_TideAmount", "_WaveHeight", "_DetailHeight",
          "_WaveShoreHeight", "_FlowShoreScale", "_OverallBright", "_OverallTrans", "_DepthAmt", "_ShadowAmt",
          "_RefrStrength", "_RefrShift", "useReflection", "_ReflDist", "_ReflBlend", "_ReflectStrength",
          "_UnderReflDist", "_BlurSpread", "_BumpStrength", "_UnderFogDist", "_SpecScatterWidth",
          "_SpecScatterAmt", "_TideSpread", "undaraHeight", "_ShallowFoamScale", "_ShallowFoamAmt",
          "_ShallowFoamSpeed", "_FoamSpread", "_FoamHeight", "_HeightFoamAmount", "_HeightFoamSpread",
          "_EdgeBlend", "_undara_HeightProjection", "_undara_DeepWaveHeight", "_undara_DetailHeight",
          "_undara_detScale", "_useDynamicReflections", "_undara_uvx", "_undara_uvy", "_undara_uv2x",
          "_undara_uv2y", "_undara_uv3x", "_undara_uv3y", "_undara_uv4x", "_undara_uv4y", "_undara_uv5x",
          "_undara_uv5y", "_undara_uv6x", "_undara_uv6y", "_undara_uv7x", "_undara_uv7y"})
        p.push_back(ShaderProperty::makeFloat(n, 0));
    for (const char* n : {"_HighColor", "_LowColor", "_DepthColor", "_DepthColorR", "_DepthColorG", "_DepthColorB",
                          "_UnderColor", "_SpecColorH", "_SpecColorL", "_TideColor", "_DynReflColor", "_FoamColor",
                          "_EdgeColor", "_castshadowColor"})
        p.push_back(ShaderProperty::makeColor(n, pf::Color(0, 0, 0, 0)));
    for (const char* n : {"_WaveLargeTex", "_Surface1", "_Surface2", "_FoamTex", "_FoamOverlay", "_WaveRamp",
                          "_DepthRamp", "_BlurRamp", "_FoamRamp", "_CubeTex", "_WaveTex", "_FlowMap",
                          "_ReflectionTex"})
        p.push_back(ShaderProperty::makeTexture(n));
    return p;
}

// Shared by the refraction planes and the screen refraction effects. It declares no "_TintColor",
// which is why the fade and droplet materials get theirs set separately at the end of
// registerWaterAssets().
std::vector<ShaderProperty> planeProperties() {
    std::vector<ShaderProperty> p;
    for (const char* n : {"_BlurSpread", "_blurSamples", "_transition", "_UnderReflDist", "_RefrStrength",
                          "_RefrSpeed", "_AnimSpeed", "_MasterScale", "_underFogStart", "_underFogStretch",
                          "_DepthAmt", "_Strength", "undaraHeight"})
        p.push_back(ShaderProperty::makeFloat(n, 0));
    p.push_back(ShaderProperty::makeColor("_DepthColorB", pf::Color(0, 0, 0, 0)));
    p.push_back(ShaderProperty::makeTexture("_MainTex"));
    return p;
}

// The white default tint is what the debris material keeps, since registerWaterAssets() sets no
// tint on it.
std::vector<ShaderProperty> particleProperties() {
    return {ShaderProperty::makeTexture("_MainTex"), ShaderProperty::makeColor("_TintColor", pf::Color(1, 1, 1, 1))};
}

std::vector<ShaderProperty> causticProperties() {
    std::vector<ShaderProperty> p = {ShaderProperty::makeTexture("_Caustic"),
                                     ShaderProperty::makeColor("_CausticColor", pf::Color(1, 1, 1, 1))};
    // Both intensity spellings are declared because the shader falls back from
    // "_CausticsIntensity" to "_CausticIntensity".
    for (const char* n : {"_CausticsScale", "_CausticIntensity", "_CausticsIntensity", "_HeightCut", "_UnderwaterCut"})
        p.push_back(ShaderProperty::makeFloat(n, 0));
    return p;
}

// The surface list mixes in refraction planes, such as "Undara2/effect_refractPlane_dx11", which
// need the short plane list; "Undara2/water_pro" has no "effect_" and gets the surface list.
bool isPlaneShader(const std::string& n) {
    return n.find("effect_") != std::string::npos;
}

}  // namespace

void registerWaterShaders(pf::Rendering& r) {
    for (const char* n : kSurfaceShaderNames) {
        // An entry already present is skipped whole, its properties not merged, so a level's own
        // declaration must be registered before this runs.
        if (r.hasShader(n)) continue;
        if (isPlaneShader(n))
            r.registerShader(n, planeProperties(), pf::renderQueue::Transparent);
        else
            r.registerShader(n, surfaceProperties(), pf::renderQueue::Transparent);
    }
    if (!r.hasShader(kCausticsShaderName)) r.registerShader(kCausticsShaderName, causticProperties(), pf::renderQueue::Transparent);
    for (const char* n : kEffectShaderNames) {
        // Two refractPlane names stand in both lists; the surface loop has registered them by now,
        // with the same plane properties, so they are skipped here.
        if (r.hasShader(n)) continue;
        if (std::string(n).find("particle_") != std::string::npos)
            r.registerShader(n, particleProperties(), pf::renderQueue::Transparent);
        else
            r.registerShader(n, planeProperties(), pf::renderQueue::Transparent);
    }
}

// Needs at least one cell, as the texture coordinates divide by the cell count. With size 10 and
// 10 cells it makes 11 x 11 = 121 vertices one metre apart and 200 triangles, centred on the
// origin.
pf::MeshPtr makeWaterPlane(const char* name, float size, int cells) {
    auto m = std::make_shared<pf::Mesh>();
    m->name = name;
    const int n = cells + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / float(cells), v = float(z) / float(cells);
            m->vertices.emplace_back((u - 0.5f) * size, 0.f, (v - 0.5f) * size);
            m->uvs.emplace_back(u, v);
        }
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Vertices lie row by row along x, so the next row is n further on. With n = 11 the
            // first cell gives a = 0, b = 11, c = 12, d = 1, and the triangles 0-11-12 and 0-12-1.
            const uint32_t a = uint32_t(z * n + x), b = a + uint32_t(n), c = b + 1, d = a + 1;
            // Wound so the face looks up: rays from above hit its front.
            m->triangles.insert(m->triangles.end(), {a, b, c, a, c, d});
        }
    // Both are derived from the finished vertices and triangles, so they come after the loops.
    m->recalculateNormals();
    m->recalculateBounds();
    return m;
}

namespace {

// Red channel: a few crossing swells that tile seamlessly.
pf::Texture2DPtr makeWaveTexture(const char* name, int size) {
    auto t = std::make_shared<pf::Texture2D>(size, size);
    t->name = name;
    t->wrapMode = pf::TextureWrapMode::Repeat;
    const float k = 2.f * pf::kPi / float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Whole-number multiples of x and y make each wave repeat after `size` pixels, which
            // keeps the edges seamless. The amplitudes sum to 0.5, so h stays within 0..1 and the
            // clamp only catches rounding. For size 64, x = 16, y = 0 gives 0.5 + 0.25 + 0 + 0 =
            // 0.75.
            const float h = 0.5f + 0.25f * std::sin(k * float(x)) * std::cos(k * float(y)) +
                            0.15f * std::sin(k * float(2 * x + 3 * y)) + 0.1f * std::cos(k * float(5 * x - y));
            t->setPixel(x, y, pf::Color(pf::clamp01(h), pf::clamp01(h), pf::clamp01(h), 1));
        }
    t->apply();
    return t;
}

}  // namespace

void registerWaterAssets(pf::Rendering& r) {
    registerWaterShaders(r);
    if (!r.findMesh(kPlaneMeshName)) r.addMesh(makeWaterPlane(kPlaneMeshName, 10.f, 10));
    if (!r.findTexture(kWaveTextureName)) r.addTexture(kWaveTextureName, makeWaveTexture(kWaveTextureName, 64));
    // Droplets and fade share one shader but stay separate materials, because each gets its own
    // sprite below.
    const std::pair<const char*, const char*> materials[] = {
        {kRefractPlaneMaterialName, "Undara2/effect_refractPlane_basic"},
        {kDropletMaterialName, "Undara2/effect_refraction_mobile"},
        {kFadeMaterialName, "Undara2/effect_refraction_mobile"},
        {kDebrisMaterialName, "Undara2/particle_Alpha_4"}};
    for (auto [name, shader] : materials)
        if (!r.findMaterial(name)) r.createMaterial(name, shader);
    // The effect systems' sprites: soft white shapes tinted per kind. Textures come from the
    // library (water/WaterTextures.h); a material made before they were loaded gets them later.
    struct Sprite {
        const char* material;
        const char* texture;
        pf::Color tint;
    };
    const Sprite sprites[] = {
        {kBubbleMaterialName, kBubbleSpriteName, pf::Color(0.85f, 0.95f, 1, 0.9f)},
        {kRingMaterialName, kRingSpriteName, pf::Color(1, 1, 1, 0.8f)},
        {kRingFoamMaterialName, kFoamRingSpriteName, pf::Color(1, 1, 1, 0.9f)},
        {kSplashMaterialName, kSoftSpriteName, pf::Color(0.95f, 0.97f, 1, 0.8f)},
        {kDropMaterialName, kDropSpriteName, pf::Color(1, 1, 1, 1)},
    };
    for (const Sprite& sp : sprites) {
        pf::MaterialPtr m = r.findMaterial(sp.material);
        // The tint is set only on creation, so a material that a level defined keeps its colour.
        if (!m) {
            m = r.createMaterial(sp.material, "Undara2/particle_Alpha_4");
            m->setColor("_TintColor", sp.tint);
        }
        // Checked for existing materials as well; when the registry lacks the sprite, the material
        // is left without a texture and a later call can fill it.
        if (!m->mainTexture())
            if (pf::TexturePtr t = r.findTexture(sp.texture)) m->setMainTexture(t);
    }
    // The fade and droplet particles sit right at the lens: a faint tint, never an opaque
    // white sheet over the whole view.
    for (const char* name : {kFadeMaterialName, kDropletMaterialName})
        if (auto m = r.findMaterial(name); m && !m->hasProperty("_TintColor"))
            m->setColor("_TintColor", pf::Color(0.55f, 0.75f, 0.85f, 0.12f));
    // Soft round shapes, never squares, however close to the lens they come.
    const std::pair<const char*, const char*> lensSprites[] = {{kFadeMaterialName, kSoftSpriteName},
                                                               {kDropletMaterialName, kDropSpriteName}};
    // Like the sprites above, a texture already assigned is kept.
    for (auto [name, sprite] : lensSprites)
        if (auto m = r.findMaterial(name); m && !m->mainTexture())
            if (pf::TexturePtr t = r.findTexture(sprite)) m->setMainTexture(t);
}

}  // namespace water
