#pragma once

namespace pf {

// Smooth 2D gradient noise in 0..1 (0.5 on every integer lattice point). Repeats every 256 units.
float perlinNoise(float x, float y);

}  // namespace pf
