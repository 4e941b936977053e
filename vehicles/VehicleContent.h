#pragma once
// The generated look of the vehicle levels: the road surface (asphalt with a dashed centre line,
// edge lines and red-and-white kerbs across its width), and the car's and karts' paints.
namespace pf {
class World;
}

namespace vehicles {

// Textures and materials into the world's libraries, replacing any of the same names.
void registerVehicleContent(pf::World& w);

}  // namespace vehicles
