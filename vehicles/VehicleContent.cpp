/*
 * Paints two road textures texel by texel and registers them with their materials, then adds a
 * table of plain coloured materials. Both roads share roadTexel() and differ only in kerb width.
 * Each texture must be filled before material() hands it on, and its library name is the
 * material's name with "Surface" added.
 */
#include "vehicles/VehicleContent.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/Material.h"
#include "platform/Noise.h"
#include "platform/Rendering.h"
#include "platform/Texture.h"
#include "platform/World.h"

namespace vehicles {

namespace {

using pf::Color;

void material(pf::Rendering& r, const std::string& name, const Color& c, pf::TexturePtr texture = nullptr,
              const char* shader = "Diffuse") {
    // If the renderer lacks the named shader, the material is made without one, so the name still
    // exists in the library.
    pf::MaterialPtr m = r.hasShader(shader) ? r.createMaterial(name, shader) : pf::Material::create(nullptr, name);
    m->setColor(c);
    if (texture) m->setMainTexture(std::move(texture));
    r.addMaterial(m);
}

// u runs across the road (0 its left edge, 1 its right), v along it (one texture per 8 m); the
// outer `kerb` of each side is red and white.
Color roadTexel(float u, float v, float kerb) {
    if (u < kerb || u > 1 - kerb) {
        // Each stripe is an eighth of the texture long, 1 m on the road: v = 0.1 gives 0.8, red; v
        // = 0.2 gives 1.6, white.
        const bool red = std::fmod(v * 8, 2.f) < 1;
        return red ? Color{0.8f, 0.12f, 0.1f, 1} : Color{0.95f, 0.95f, 0.95f, 1};
    }
    // Noise of 0..1 scales the grey between 0.85 and 1.15.
    const float grain = 0.85f + 0.3f * pf::perlinNoise(u * 60, v * 60);
    Color asphalt{0.24f * grain, 0.24f * grain, 0.26f * grain, 1};
    // The edge lines lie 0.03 inside the kerbs and so move with them: a kerb of 0.035 puts the
    // left one at u = 0.065.
    const bool edge = std::fabs(u - kerb - 0.03f) < 0.008f || std::fabs(u - (1 - kerb - 0.03f)) < 0.008f;
    // Painted for the first half of each repeat: 4 m of dash, then 4 m of gap.
    const bool dash = std::fabs(u - 0.5f) < 0.008f && std::fmod(v, 1.f) < 0.5f;
    return edge || dash ? Color{0.92f, 0.92f, 0.85f, 1} : asphalt;
}

}  // namespace

void registerVehicleContent(pf::World& w) {
    pf::Rendering& r = w.rendering();
    // The track's kerbs are a thin band; the kart road's run up into its low walls.
    for (auto [name, kerb] : {std::pair{"Road", 0.035f}, std::pair{"WalledRoad", 0.11f}}) {
        constexpr int kW = 128, kH = 64;
        auto road = std::make_shared<pf::Texture2D>(kW, kH);
        std::vector<Color> px(size_t(kW * kH));
        // Sampling at texel centres keeps the left and right sides symmetric. A kerb of 0.035
        // covers 4 of the 128 columns on each side, one of 0.11 covers 14.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px[size_t(y * kW + x)] = roadTexel((x + 0.5f) / kW, (y + 0.5f) / kH, kerb);
        road->setPixels(px);
        road->apply();
        r.addTexture(std::string(name) + "Surface", road);
        material(r, name, {1, 1, 1, 1}, road);
    }

    struct Plain {
        const char* name;
        Color colour;
    };
    const Plain plain[] = {
        {"CarPaint", {0.85f, 0.12f, 0.1f, 1}},    {"CarStripe", {0.95f, 0.95f, 0.95f, 1}}, {"CarTrim", {0.15f, 0.15f, 0.17f, 1}},
        {"CarGlass", {0.25f, 0.35f, 0.45f, 1}},   {"CarLamp", {1, 0.95f, 0.7f, 1}},        {"CarTail", {0.9f, 0.1f, 0.1f, 1}},
        {"CarTyre", {0.08f, 0.08f, 0.09f, 1}},    {"CarHub", {0.75f, 0.75f, 0.78f, 1}},    {"KartPaint1", {0.15f, 0.4f, 0.95f, 1}},
        {"KartPaint2", {0.95f, 0.75f, 0.1f, 1}},  {"KartPaint3", {0.2f, 0.75f, 0.3f, 1}},  {"KartPaint4", {0.85f, 0.3f, 0.8f, 1}},
        {"KartSeat", {0.1f, 0.1f, 0.1f, 1}},      {"Helmet", {0.95f, 0.95f, 0.95f, 1}},    {"Grass", {0.35f, 0.55f, 0.25f, 1}},
        {"Rock", {0.5f, 0.45f, 0.4f, 1}},         {"Lake", {0.2f, 0.42f, 0.6f, 1}},
    };
    for (const Plain& p : plain) material(r, p.name, p.colour);
}

}  // namespace vehicles
