#include "space/arena/ArenaContent.h"

#include "platform/Material.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace space::arena {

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
    };
    for (const Look& l : looks) {
        pf::MaterialPtr m = r.createMaterial(l.name, l.shader);
        m->setColor(l.colour);
    }
}

}  // namespace space::arena
