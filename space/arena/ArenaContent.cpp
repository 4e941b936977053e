#include "space/arena/ArenaContent.h"

#include <cmath>
#include <memory>

#include "platform/Material.h"
#include "platform/Rendering.h"
#include "platform/Texture.h"
#include "platform/World.h"

namespace space::arena {

namespace {
// White, its alpha falling smoothly from the middle to nothing at the rim: round (a puff) or
// across u only (a strip seen edge to edge).
pf::TexturePtr softTexture(bool round) {
    constexpr int kSize = 32;
    auto t = std::make_shared<pf::Texture2D>(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize * 2 - 1, v = (y + 0.5f) / kSize * 2 - 1;
            const float d = pf::clamp01(round ? std::sqrt(u * u + v * v) : std::abs(u));
            const float a = (1 - d) * (1 - d);
            t->setPixel(x, y, {1, 1, 1, a});
        }
    t->wrapMode = pf::TextureWrapMode::Clamp;
    t->apply();
    return t;
}
}  // namespace

void registerArenaContent(pf::World& w) {
    pf::Rendering& r = w.rendering();
    // Glowing things draw in their own colour whatever the light.
    if (!r.hasShader("Unlit/Color")) r.registerShader("Unlit/Color", {pf::ShaderProperty::makeColor("_Color", {1, 1, 1, 1})});
    if (!r.hasShader("Unlit/Transparent"))
        r.registerShader("Unlit/Transparent", {pf::ShaderProperty::makeColor("_Color", {1, 1, 1, 0.5f})},
                         pf::renderQueue::Transparent);
    struct Look {
        const char* name;
        const char* shader;
        pf::Color colour;
    };
    const Look looks[] = {
        {"ShipHull", "Diffuse", {0.55f, 0.62f, 0.75f, 1}},   {"ShipGlow", "Unlit/Color", {0.2f, 0.95f, 1, 1}},
        {"ShipEngine", "Unlit/Color", {0.4f, 0.7f, 1, 1}},   {"DroneHull", "Diffuse", {0.45f, 0.2f, 0.2f, 1}},
        {"DroneGlow", "Unlit/Color", {1, 0.25f, 0.15f, 1}},  {"BoltPlayer", "Unlit/Transparent", {1, 0.35f, 0.12f, 1}},
        {"BoltDrone", "Unlit/Transparent", {0.3f, 1, 0.3f, 1}}, {"MissileBody", "Unlit/Color", {0.95f, 0.95f, 0.9f, 1}},
        {"MissileFlame", "Unlit/Color", {1, 0.6f, 0.1f, 1}}, {"Explosion", "Unlit/Transparent", {1, 0.85f, 0.35f, 1}},
        {"ShieldBubble", "Unlit/Transparent", {0.3f, 0.7f, 1, 0}}, {"HealZone", "Unlit/Transparent", {0.2f, 1, 0.45f, 0.1f}},
        {"GravityWell", "Unlit/Transparent", {0.65f, 0.3f, 1, 0.12f}}, {"Asteroid", "Diffuse", {0.46f, 0.4f, 0.34f, 1}},
        {"Star", "Unlit/Color", {0.95f, 0.95f, 1, 1}},
        // Exhaust, trails and smoke take their colours from their particles' and points' own.
        {"ThrusterGlow", "Unlit/Color", {0.75f, 0.92f, 1, 1}}, {"ThrusterFlame", "Unlit/Transparent", {1, 1, 1, 1}},
        {"ThrusterTrail", "Unlit/Transparent", {1, 1, 1, 1}}, {"TipTrail", "Unlit/Transparent", {0.6f, 0.95f, 1, 0.45f}},
        {"DroneFlame", "Unlit/Transparent", {1, 1, 1, 1}},   {"DroneTrail", "Unlit/Transparent", {1, 1, 1, 1}},
        {"Smoke", "Unlit/Transparent", {1, 1, 1, 1}},
        // The far backdrop.
        {"Planet", "Diffuse", {0.3f, 0.45f, 0.85f, 1}},      {"PlanetHaze", "Unlit/Transparent", {0.45f, 0.7f, 1, 0.12f}},
        {"Moon", "Diffuse", {0.7f, 0.68f, 0.64f, 1}}, {"FarPlanet", "Diffuse", {0.85f, 0.5f, 0.3f, 1}},
    };
    for (const Look& l : looks) {
        pf::MaterialPtr m = r.createMaterial(l.name, l.shader);
        m->setColor(l.colour);
    }
    // Soft edges: exhaust puffs fade round their middle, trails and smoke across their width.
    const pf::TexturePtr dot = softTexture(true), edge = softTexture(false);
    for (const char* name : {"ThrusterFlame", "DroneFlame"}) r.findMaterial(name)->setMainTexture(dot);
    for (const char* name : {"ThrusterTrail", "DroneTrail", "Smoke", "TipTrail"}) r.findMaterial(name)->setMainTexture(edge);
}

}  // namespace space::arena
