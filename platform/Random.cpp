#include "platform/Random.h"

#include <algorithm>

namespace pf {

float Random::value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches both 0 and 1.
    const uint32_t bits = next() >> 8;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::range(float min, float max) {
    const float t = value();
    const float r = min * (1.f - t) + max * t;
    // Rounding in the blend must not step outside the bounds.
    return std::clamp(r, std::min(min, max), std::max(min, max));
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Reject the top sliver that would make some results more likely than others.
    const uint64_t limit = (uint64_t{1} << 32) / span * span;
    uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

Vec3 Random::insideUnitSphere() {
    // Rejection keeps to plain arithmetic, so every platform draws the same points.
    for (;;) {
        const Vec3 p(signedValue(), signedValue(), signedValue());
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p(signedValue(), signedValue(), signedValue());
        const float len2 = glm::dot(p, p);
        if (len2 <= 1.f && len2 > 1e-4f) return p / std::sqrt(len2);
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 p(signedValue(), signedValue());
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Quat Random::rotationUniform() {
    // A point uniform in the 4-ball, pushed to its surface, is a uniform rotation.
    for (;;) {
        const Vec4 p(signedValue(), signedValue(), signedValue(), signedValue());
        const float len2 = glm::dot(p, p);
        if (len2 <= 1.f && len2 > 1e-4f) {
            const Vec4 n = p / std::sqrt(len2);
            return Quat(n.w, n.x, n.y, n.z);
        }
    }
}

Random& globalRandom() {
    static Random instance;
    return instance;
}

}  // namespace pf
