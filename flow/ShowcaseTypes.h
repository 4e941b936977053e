#pragma once
// The character showcase's name tables: which creature, default colour and weapon a creature
// button chooses, and the template and texture index behind each weapon and colour name.
#include <array>
#include <string_view>

namespace flow {

struct CreatureChoice {
    std::string_view payload;  // the creature button's payload
    int index;                 // creature, 0..3
    std::string_view colour;
    std::string_view weapon;
};

inline constexpr std::array<CreatureChoice, 4> kCreatures{{
    {"OrcWrrior", 0, "Color1", "Axe01"},
    {"GoblinWizard", 1, "Color1", "Staff01"},
    {"OrgeHitter", 2, "Color1", "Blunt01"},
    {"TrolCurer", 3, "Color1", "Dagger01"},
}};

inline constexpr std::array<std::string_view, 16> kWeaponNames{
    "Axe01",   "Axe02",   "Sword01", "Hammer01", "Staff01",  "Staff02",  "Staff03",  "Staff04",
    "Blunt01", "Blunt02", "Blunt03", "Blunt04",  "Dagger01", "Dagger02", "Dagger03", "Dagger04"};

inline constexpr std::array<std::string_view, 4> kColourNames{"Color01", "Color02", "Color03", "Color04"};

// Unknown payloads choose the first creature.
const CreatureChoice& creatureChoice(std::string_view payload);
// Unknown names give 0.
int weaponIndex(std::string_view name);
int colourIndex(std::string_view name);

}  // namespace flow
