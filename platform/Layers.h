#pragma once
// The 32 object layers and their names. Names are project-wide; which pairs of layers collide
// is per world (Physics::ignoreLayerCollision).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pf {

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;

// The game's layers, one table for every room; levels and templates use the same numbers.
// 0..5 carry the built-in names below, and the space kit's layers theirs (its projectiles look
// them up by name); the game's other layers are known by number.
namespace layers {
inline constexpr int kDefault = 0;
inline constexpr int kTransparentFX = 1;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kWater = 4;           // water volumes and surfaces; the camera's water probe
inline constexpr int kUI = 5;
inline constexpr int kNoClimbContact = 8;  // never collides with climbable geometry
inline constexpr int kClimb = 9;           // climbable geometry and balance beams
inline constexpr int kHero = 10;           // the hero's body
inline constexpr int kHeroBones = 11;      // the hero's bone colliders (ragdoll)
inline constexpr int kProjectile = 12;     // "Projectile": bolts and missiles on the peer that owns them
inline constexpr int kNoCollisions = 13;   // "No Collisions": projectiles' copies, which touch nothing
inline constexpr int kProximity = 14;      // "Proximity": heal zones, gravity wells, near-miss volumes
inline constexpr int kShips = 15;          // "Ships": hulls of ships and drones, which the chase camera does not back off
}  // namespace layers

constexpr int kIgnoreRaycastLayer = layers::kIgnoreRaycast;
// What queries hit when no mask is given: everything but "Ignore Raycast".
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct LayerMask {
    // "" for an unnamed layer or a number outside 0..31.
    static const std::string& layerToName(int layer);
    // -1 when no layer has that name (names compare exactly).
    static int nameToLayer(std::string_view name);
    // Names layers 3 and 6..31 (built-in names 0, 1, 2, 4, 5 may be renamed too); an
    // out-of-range layer is logged and ignored.
    static void setLayerName(int layer, std::string name);
    // Bits of the named layers; unknown names are skipped.
    static uint32_t getMask(std::initializer_list<std::string_view> names);
    static constexpr uint32_t bit(int layer) { return layer >= 0 && layer < kLayerCount ? 1u << layer : 0u; }
};

}  // namespace pf
