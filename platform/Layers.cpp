/*
 * Translates between layer numbers, names and bit masks through one table shared by the whole
 * process. The table is filled with the built-in names on first use, and setLayerName changes what
 * later lookups see.
 */
#include "platform/Layers.h"

#include <array>

#include "platform/Log.h"

namespace pf {

namespace {
std::array<std::string, kLayerCount>& names() {
    static std::array<std::string, kLayerCount> table = [] {
        std::array<std::string, kLayerCount> t;
        t[layers::kDefault] = "Default";
        t[layers::kTransparentFX] = "TransparentFX";
        t[layers::kIgnoreRaycast] = "Ignore Raycast";
        t[layers::kWater] = "Water";
        t[layers::kUI] = "UI";
        t[layers::kProjectile] = "Projectile";
        t[layers::kNoCollisions] = "No Collisions";
        t[layers::kProximity] = "Proximity";
        t[layers::kShips] = "Ships";
        return t;
    }();
    return table;
}
}  // namespace

// The reference points into the table, so a later rename shows through it.
const std::string& LayerMask::layerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= kLayerCount) return empty;
    return names()[size_t(layer)];
}

int LayerMask::nameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would match one of them.
    if (name.empty()) return -1;
    auto& t = names();
    // With duplicate names the lowest layer wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (t[size_t(i)] == name) return i;
    return -1;
}

void LayerMask::setLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) {
        log::error("LayerMask.setLayerName: layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    names()[size_t(layer)] = std::move(name);
}

uint32_t LayerMask::getMask(std::initializer_list<std::string_view> list) {
    uint32_t m = 0;
    // Unknown names add no bit. Layers 3 and 5 give 8 | 32 = 40.
    for (auto n : list)
        if (int l = nameToLayer(n); l >= 0) m |= 1u << l;
    return m;
}

}  // namespace pf
