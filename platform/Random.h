#pragma once
// Seedable random numbers that give the same sequence on every platform: raw Mersenne Twister
// output turned into floats and integers by our own arithmetic, never by the standard
// distributions (their results differ between standard libraries).
#include <cstdint>
#include <random>

#include "platform/Math.h"

namespace pf {

class Random {
public:
    static constexpr uint32_t kDefaultSeed = 5489u;

    explicit Random(uint32_t seed = kDefaultSeed) : engine_(seed) {}

    void seed(uint32_t s) { engine_.seed(s); }

    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform in [min, max], both ends included (the bounds may come in either order).
    float range(float min, float max);
    // Uniform in [min, max), unbiased; min when max <= min.
    int range(int min, int max);

    Vec3 insideUnitSphere();
    Vec3 onUnitSphere();
    Vec2 insideUnitCircle();
    Quat rotationUniform();

    // The raw 32-bit draw the rest is built on.
    uint32_t next() { return static_cast<uint32_t>(engine_()); }

private:
    // Uniform in [-1, 1].
    float signedValue() { return value() * 2.f - 1.f; }

    std::mt19937 engine_;
};

// The engine's one shared generator; seed it for reproducible runs. Anything that needs its own
// stream keeps its own Random.
Random& globalRandom();

}  // namespace pf
