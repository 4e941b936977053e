#pragma once
// What a peer may ask of another peer's physics: pushes and received body state must be
// finite and within these bounds, or they are refused before anything moves (and the server
// relays nothing). The bounds sit well above what play produces (a plasma bolt leaves at a
// few hundred m/s) and well below where the physics loses precision.
#include <cmath>

#include "platform/Math.h"

namespace net::limits {

constexpr float kMaxCoordinate = 1e6f;   // any axis of a position, m
constexpr float kMaxSpeed = 2000.f;      // m/s
constexpr float kMaxAngularSpeed = 1000.f;  // rad/s
constexpr float kMaxForce = 1e6f;        // a push's force or explosion strength
constexpr float kMaxRadius = 1e4f;       // an explosion's radius and upward modifier, m
constexpr float kMaxEulerDegrees = 1e5f;
// A received state is extrapolated over at most this transit delay (s); a stamp from the
// future counts as no delay, so no stamp can freeze or throw a copy.
constexpr float kMaxTransitDelay = 0.5f;

inline bool finite(const pf::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool within(const pf::Vec3& v, float bound) {
    return finite(v) && std::abs(v.x) <= bound && std::abs(v.y) <= bound && std::abs(v.z) <= bound;
}
inline bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
inline bool magnitudeAtMost(const pf::Vec3& v, float bound) {
    return finite(v) && double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z <= double(bound) * bound;
}

}  // namespace net::limits
