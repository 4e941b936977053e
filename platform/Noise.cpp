/*
 * Computes a repeatable noise value for a 2D point: the same coordinates give the same result,
 * with no state beyond a constant table. The point is split into a lattice cell and an offset
 * inside it, the table turns the four cell corners into hashes, and each hash selects a gradient.
 * The four gradient values are blended with smoothed weights and mapped from -1..1 to 0..1.
 */
#include "platform/Noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace pf {

namespace {

// Fixed permutation of 0..255; indices wrap with & 255.
constexpr std::array<uint8_t, 256> kPerm = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

int perm(int i) { return kPerm[static_cast<size_t>(i & 255)]; }

// Blend weight with zero slope at t = 0 and t = 1, so neighbouring cells join without a visible
// crease. fade(0.5) = 0.125 * (0.5 * -12 + 10) = 0.5.
float fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }

// Diagonal gradients (+-1, +-1): the sum stays inside -1..1.
float grad(int hash, float x, float y) {
    switch (hash & 3) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        default: return -x - y;
    }
}

// Lattice cell index mod 256, safe for any finite coordinate (no int overflow).
int cell(double floored) { return static_cast<int>(floored - 256.0 * std::floor(floored / 256.0)); }

}  // namespace

float perlinNoise(float x, float y) {
    // NaN and infinity have no cell, and converting them to int would be undefined, so they get
    // the midpoint.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const double fx = std::floor(static_cast<double>(x));
    const double fy = std::floor(static_cast<double>(y));
    const int xi = cell(fx);
    const int yi = cell(fy);
    const float xf = static_cast<float>(static_cast<double>(x) - fx);
    const float yf = static_cast<float>(static_cast<double>(y) - fy);
    const float u = fade(xf);
    const float v = fade(yf);

    // perm() masks its index, so xi + 1 = 256 wraps to column 0 and the pattern tiles.
    const int aa = perm(perm(xi) + yi);
    const int ab = perm(perm(xi) + yi + 1);
    const int ba = perm(perm(xi + 1) + yi);
    const int bb = perm(perm(xi + 1) + yi + 1);

    // Each corner gets the offset measured from itself, hence xf - 1 for the right-hand ones.
    const float x1 = grad(aa, xf, yf) + u * (grad(ba, xf - 1.f, yf) - grad(aa, xf, yf));
    const float x2 = grad(ab, xf, yf - 1.f) + u * (grad(bb, xf - 1.f, yf - 1.f) - grad(ab, xf, yf - 1.f));
    const float n = x1 + v * (x2 - x1);
    // The clamp absorbs rounding just outside the range.
    return std::clamp((n + 1.f) * 0.5f, 0.f, 1.f);
}

}  // namespace pf
