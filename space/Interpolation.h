#pragma once
// The maths of the keyframe splines: linear and cubic Hermite curves for positions, and for
// rotations a slerp that never flips to the shorter arc, quaternion log and exp, and squad.
#include "platform/Math.h"

namespace space {

// How a spline is read between its keys.
enum class SampleType { Floor = 0, Linear = 1, Spline = 2 };

class Interpolation {
public:
    Interpolation() = delete;

    // a (1 - f) + b f, f not clamped.
    static pf::Vec3 Linear(const pf::Vec3& a, const pf::Vec3& b, float f) { return a * (1 - f) + b * f; }

    // The mean of the two slopes d0 / t0 and d1 / t1.
    static float GetHermiteTangent(float d0, float d1, float t0, float t1) { return (d0 / t0 + d1 / t1) * 0.5f; }
    static pf::Vec3 GetHermiteTangent(const pf::Vec3& d0, const pf::Vec3& d1, float t0, float t1) {
        return (d0 / t0 + d1 / t1) * 0.5f;
    }

    // The cubic from p0 to p1 with tangents m0, m1 over a segment of `duration` seconds.
    static pf::Vec3 Hermite(const pf::Vec3& p0, const pf::Vec3& p1, const pf::Vec3& m0, const pf::Vec3& m1,
                            float factor, float duration);
    // The same curve from 0 to 1 (a timing curve).
    static float Hermite(float m0, float m1, float factor, float duration);

    // Spherical interpolation that keeps b's sign (the long way round if a and b disagree);
    // normalised lerp when a and b are (anti)parallel.
    static pf::Quat SlerpNoInvert(const pf::Quat& a, const pf::Quat& b, float f);
    static pf::Quat Log(const pf::Quat& q);
    static pf::Quat Exp(const pf::Quat& q);
    // The squad control rotation of `current` between its neighbours.
    static pf::Quat GetSquadControlRotation(const pf::Quat& past, const pf::Quat& current, const pf::Quat& future);
    static pf::Quat Squad(const pf::Quat& from, const pf::Quat& to, const pf::Quat& ctrlFrom, const pf::Quat& ctrlTo,
                          float f);
};

}  // namespace space
