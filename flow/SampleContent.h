#pragma once
// The generated content of the sample levels: the sky dome, clouds and blob shadows of the props,
// and the character showcase's four creatures (bone hierarchies of primitive shapes with
// keyframed clips of their own), their skins, the sixteen weapons and the button images. All of it
// goes into the world's libraries under names that level files use.
#include <string>
#include <string_view>

namespace pf {
class World;
}

namespace flow {

// Textures, materials and templates, replacing any of the same names.
void registerSampleContent(pf::World& w);

// "OrcWrrior_Color01": skin `colour` (0..3) of a creature.
std::string skinTextureName(std::string_view creature, int colour);

// Clips every creature has.
inline constexpr std::string_view kCreatureClips[] = {"idle", "walk", "run", "attack", "hit", "die", "victory"};

}  // namespace flow
