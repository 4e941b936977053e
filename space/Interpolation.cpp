/*
 * Evaluates spline segments without keeping any state. The Hermite functions weight end values and
 * tangents by cubic polynomials. For rotations, GetSquadControlRotation uses Log and Exp to derive
 * control rotations, which Squad then blends in through three SlerpNoInvert calls.
 */
#include "space/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace space {

pf::Vec3 Interpolation::Hermite(const pf::Vec3& p0, const pf::Vec3& p1, const pf::Vec3& m0, const pf::Vec3& m1,
                                float f, float duration) {
    float f2 = f * f, f3 = f2 * f;
    // Tangents are per second, so duration scales them to the segment. At f = 0.5 the weights are
    // 0.5 for both ends, 0.125 for m0 and -0.125 for m1.
    return p0 * (2 * f3 - 3 * f2 + 1) + p1 * (3 * f2 - 2 * f3) + (m0 * (f3 - 2 * f2 + f) + m1 * (f3 - f2)) * duration;
}

float Interpolation::Hermite(float m0, float m1, float f, float duration) {
    float f2 = f * f, f3 = f2 * f;
    return 3 * f2 - 2 * f3 + (m0 * (f3 - 2 * f2 + f) + m1 * (f3 - f2)) * duration;
}

pf::Quat Interpolation::SlerpNoInvert(const pf::Quat& a, const pf::Quat& b, float f) {
    float c = glm::dot(a, b);
    // Near a dot product of 1 or -1 the sine used as divisor approaches zero, so those cases go to
    // the lerp.
    if (std::abs(c) <= 0.999999f) {
        float theta = std::acos(std::clamp(c, -1.f, 1.f));
        float s = std::sin(theta);
        return a * (std::sin((1 - f) * theta) / s) + b * (std::sin(f * theta) / s);
    }
    return pf::lerp(a, b, f);
}

pf::Quat Interpolation::Log(const pf::Quat& q) {
    float a = std::acos(std::clamp(q.w, -1.f, 1.f));
    float s = std::sin(a);
    if (std::abs(s) < 0.000001f) return pf::Quat(0, 0, 0, 0);
    float k = a / s;
    return pf::Quat(0, q.x * k, q.y * k, q.z * k);
}

pf::Quat Interpolation::Exp(const pf::Quat& q) {
    float a = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (a < 0.000001f) return pf::Quat(std::cos(a), 0, 0, 0);
    float k = std::sin(a) / a;
    return pf::Quat(std::cos(a), q.x * k, q.y * k, q.z * k);
}

pf::Quat Interpolation::GetSquadControlRotation(const pf::Quat& past, const pf::Quat& current,
                                                const pf::Quat& future) {
    pf::Quat inv = glm::conjugate(current);
    // Neighbours turned equally far to either side about one axis have opposite logs; the sum is
    // zero and the control rotation equals current.
    pf::Quat sum = Log(inv * past) + Log(inv * future);
    return current * Exp(sum * -0.25f);
}

pf::Quat Interpolation::Squad(const pf::Quat& from, const pf::Quat& to, const pf::Quat& ctrlFrom,
                              const pf::Quat& ctrlTo, float f) {
    // The outer weight is 0 at both ends and peaks at 0.5 midway, so the curve passes through from
    // and to while the controls bend only its middle.
    return SlerpNoInvert(SlerpNoInvert(from, to, f), SlerpNoInvert(ctrlFrom, ctrlTo, f), 2 * f * (1 - f));
}

}  // namespace space
