/*
 * Linear searches turn the names carried by showcase buttons into table entries, with the first
 * entry as the fallback, so callers always get a usable result.
 */
#include "flow/ShowcaseTypes.h"

#include <algorithm>

namespace flow {

namespace {
template <size_t N>
int indexIn(const std::array<std::string_view, N>& names, std::string_view name) {
    auto it = std::find(names.begin(), names.end(), name);
    // "Sword01" gives 2; "Axe01" and an unknown name both give 0.
    return it == names.end() ? 0 : int(it - names.begin());
}
}  // namespace

const CreatureChoice& creatureChoice(std::string_view payload) {
    for (const CreatureChoice& c : kCreatures)
        if (c.payload == payload) return c;
    return kCreatures[0];
}

int weaponIndex(std::string_view name) { return indexIn(kWeaponNames, name); }
int colourIndex(std::string_view name) { return indexIn(kColourNames, name); }

}  // namespace flow
