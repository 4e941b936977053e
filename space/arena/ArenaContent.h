#pragma once
// The space arena's look: unlit shaders for things that glow, and the materials its templates
// and level name (bright hulls, bolts, shields, zones, rocks, stars).
namespace pf {
class World;
}

namespace space::arena {

// Shaders and materials into the world's libraries, replacing any of the same names.
void registerArenaContent(pf::World& w);

}  // namespace space::arena
