/*
 * Scalar, vector, quaternion, matrix and colour helpers in which angles are mostly given in
 * degrees. Degenerate input such as a zero axis, a zero-length period or a non-positive time step
 * generally gets a neutral result (zero, identity or the unchanged value) instead of NaN. Angle
 * helpers build on repeat, through deltaAngle and the wrap functions, and quaternion results
 * mostly pass through safeNormalize. No state is kept between calls; smoothDamp has its caller
 * carry the velocity.
 */
#include "platform/Math.h"

#include <algorithm>
#include <cfloat>
#include <limits>

namespace pf {

namespace {

using DQuat = glm::dquat;
using DVec3 = glm::dvec3;

// Unit quaternion, or identity for a degenerate one, so later maths never sees NaN.
Quat safeNormalize(const Quat& q) {
    // The test is on squared length, so anything up to a length of 1e-10 counts as degenerate. The
    // negated comparison also sends NaN to identity, and isfinite catches components so large that
    // their squares overflow.
    const float len2 = glm::dot(q, q);
    if (!(len2 > 1e-20f) || !std::isfinite(len2)) return identity();
    return q * (1.f / std::sqrt(len2));
}

Vec3 anyPerpendicular(const Vec3& v) {
    // Cross with the axis least aligned with v, so the result is never tiny.
    const Vec3 a = std::abs(v.x) < 0.9f ? vec::right : vec::up;
    // Expects a unit v. With |v.x| below 0.9 the cross product with right is at least about 0.43
    // long, and otherwise the one with up is at least 0.9, so normalising is well conditioned.
    return normalize(glm::cross(v, a));
}

}  // namespace

bool approx(const Vec3& a, const Vec3& b, float eps) { return glm::length(a - b) < eps; }
bool approx(float a, float b, float eps) { return std::abs(a - b) < eps; }

// NaN fails both comparisons and passes through unchanged.
float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Works for a descending range too: from 10 to 0, a v of 2.5 gives -7.5 / -10 = 0.75. An empty
// range gives 0.
float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.f; }
Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
Color lerp(const Color& a, const Color& b, float t) { return a + (b - a) * clamp01(t); }

// A t outside 0..1 continues along the same arc past either end.
Quat slerpUnclamped(const Quat& a, const Quat& b, float t) {
    const Quat qa = safeNormalize(a);
    Quat qb = safeNormalize(b);
    float cosTheta = glm::dot(qa, qb);
    // q and -q are the same rotation, so flipping one end picks the arc under 180 degrees.
    if (cosTheta < 0.f) {  // the shorter way round
        qb = -qb;
        cosTheta = -cosTheta;
    }
    // Nearly equal rotations make the sine below approach zero; a normalised straight blend is
    // indistinguishable there and avoids the division.
    if (cosTheta > 1.f - 1e-6f) return safeNormalize(qa * (1.f - t) + qb * t);
    // This is the angle between the quaternions, half the turn between the rotations: for a 90
    // degree turn theta is 45, and at t = 0.5 both weights are sin(22.5) / sin(45), about 0.54.
    const float theta = std::acos(cosTheta);
    const float s = std::sin(theta);
    const Quat r = qa * (std::sin((1.f - t) * theta) / s) + qb * (std::sin(t * theta) / s);
    return safeNormalize(r);
}

Quat slerp(const Quat& a, const Quat& b, float t) { return slerpUnclamped(a, b, clamp01(t)); }

// A straight blend pulled back to unit length: cheaper than slerp, but the turning speed varies
// along the way. The inputs are not normalised first, so a longer one weighs more.
Quat lerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    const Quat qb = glm::dot(a, b) < 0.f ? -b : b;
    return safeNormalize(a * (1.f - t) + qb * t);
}

// From 350 to 10 the difference is +20, so halfway is 360, not 180. The result is not wrapped.
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
    // Returning target itself makes arrival exact, so callers may compare with ==. A negative
    // maxDelta moves away from the target.
    if (std::abs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float dist = glm::length(d);
    // The zero check protects the division below when maxDelta is negative.
    if (dist <= maxDelta || dist == 0.f) return target;
    return current + d / dist * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = deltaAngle(current, target);
    // Within reach the target comes back as given; otherwise the step is taken from current and
    // may leave 0..360. From 350 to 10, a step of 30 returns 10, while a step of 5 returns 355.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return moveTowards(current, current + delta, maxDelta);
}

float deltaAngle(float current, float target) {
    // repeat gives 0..360, and the upper half is shifted down, so the result lies in (-180, 180].
    // From 10 to 350: 340 becomes -20.
    float d = repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}

float repeat(float t, float length) {
    // A zero or negative length has no period; 0 is the only sane answer (not NaN).
    if (!(length > 0.f)) return 0.f;
    // floor rather than truncation makes negative t wrap upwards: repeat(-1, 3) is -1 + 3 = 2.
    float r = t - std::floor(t / length) * length;
    // Rounding can land on length itself (t a hair below 0); keep the result in [0, length).
    if (r >= length || r < 0.f) r = 0.f;
    return r;
}

float pingPong(float t, float length) {
    if (!(length > 0.f)) return 0.f;
    // One full cycle is twice the length, up and back: pingPong(5, 3) is 3 - |5 - 3| = 1.
    const float r = repeat(t, length * 2.f);
    return length - std::abs(r - length);
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // 3t² - 2t³ has zero slope at both ends; between 0 and 10, t = 0.25 gives 1.5625.
    t = -2.f * t * t * t + 3.f * t * t;
    return to * t + from * (1.f - t);
}

// Zero counts as positive, so the result is never 0.
float sign(float v) { return v >= 0.f ? 1.f : -1.f; }

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
    // No time has passed, so velocity is left alone too; this also keeps NaN out of it.
    if (!(dt > 0.f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    // A critically damped spring towards the target, with velocity carried by the caller from call
    // to call. From 0 to 10 at rest with smoothTime 1 and dt 0.5: x = 1, ex is about 0.368, the
    // output about 2.63 and the velocity about 7.37.
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // A rational approximation of exp(-x) that stays between 0 and 1 for positive x, so long
    // frames do not make the spring blow up.
    const float ex = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTo = target;
    // Limits speed by pretending the target is no further away than maxSpeed * smoothTime; the
    // real target is kept in originalTo for the overshoot test.
    const float maxChange = std::max(0.f, maxSpeed) * smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * ex;
    float output = target + (change + temp) * ex;
    // Never overshoot the real target.
    if ((originalTo - current > 0.f) == (output > originalTo)) {
        output = originalTo;
        velocity = 0.f;
    }
    return output;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed) {
    if (!(dt > 0.f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    const float ex = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 originalTo = target;
    const float maxChange = std::max(0.f, maxSpeed) * smoothTime;
    Vec3 change = current - target;
    const float len = glm::length(change);
    // The limit applies to the length, not to each axis, so the direction of travel is kept.
    if (len > maxChange) change = change / len * maxChange;
    const Vec3 goal = current - change;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * ex;
    Vec3 output = goal + (change + temp) * ex;
    // A positive dot means output lies beyond the target in the direction of travel; it then stops
    // there.
    if (glm::dot(originalTo - current, output - originalTo) > 0.f) {
        output = originalTo;
        velocity = vec::zero;
    }
    return output;
}

Vec3 normalize(const Vec3& v) {
    const float len = glm::length(v);
    return len > kEpsilon ? v / len : vec::zero;
}

Vec2 normalize(const Vec2& v) {
    const float len = glm::length(v);
    return len > kEpsilon ? v / len : Vec2(0.f);
}

float magnitude(const Vec3& v) { return glm::length(v); }
float sqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
float dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
Vec3 cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }

Vec3 project(const Vec3& v, const Vec3& onNormal) {
    const float len2 = glm::dot(onNormal, onNormal);
    // A normal too short to give a direction projects to zero, so projectOnPlane then returns v
    // unchanged.
    if (len2 < kEpsilon * kEpsilon) return vec::zero;
    return onNormal * (glm::dot(v, onNormal) / len2);
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - project(v, planeNormal); }

// Expects a unit normal; another length would scale the reflected part.
Vec3 reflect(const Vec3& v, const Vec3& normal) { return v - 2.f * glm::dot(normal, v) * normal; }

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
    // A negative limit acts as 0. Since len must exceed it, the division below cannot be by zero.
    maxLength = std::max(0.f, maxLength);
    const float len = glm::length(v);
    return len > maxLength ? v * (maxLength / len) : v;
}

float angle(const Vec3& from, const Vec3& to) {
    if (glm::length(from) < kEpsilon || glm::length(to) < kEpsilon) return 0.f;
    // atan2 of |cross| and dot keeps precision at tiny and near-180 angles, unlike acos.
    const DVec3 a(from), b(to);
    return static_cast<float>(std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) *
                              (180.0 / 3.14159265358979323846));
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    // Positive when the turn from one to the other is counter to no part of axis, that is, when
    // their cross product does not point against it; a zero dot counts as positive.
    return angle(from, to) * sign(glm::dot(axis, glm::cross(from, to)));
}

Vec3 scale(const Vec3& a, const Vec3& b) { return a * b; }

float roundDecimals(float v, int decimals) {
    if (!std::isfinite(v)) return v;
    if (decimals >= 0) {
        const float m = static_cast<float>(std::pow(10.0, decimals));
        const float scaled = v * m;
        // Past 2^23 a float has no fraction left to round.
        if (!std::isfinite(scaled) || std::abs(scaled) >= 8388608.f) return v;
        // In the default rounding mode ties go to the even neighbour: 0.125 to 2 decimals is 12.5,
        // then 12, then 0.12.
        return std::nearbyint(scaled) / m;
    }
    // Negative decimals round to tens, hundreds and so on: 1234 with -2 gives 12.34, then 12, then
    // 1200.
    const float m = static_cast<float>(std::pow(10.0, -decimals));
    if (!std::isfinite(m)) return 0.f * v;
    return std::nearbyint(v / m) * m;
}

double roundDecimals(double v, int decimals) {
    if (!std::isfinite(v)) return v;
    if (decimals >= 0) {
        const double m = std::pow(10.0, decimals);
        const double scaled = v * m;
        // The double counterpart of the float limit: from 2^52 up there is no fraction left.
        if (!std::isfinite(scaled) || std::abs(scaled) >= 4503599627370496.0) return v;
        return std::nearbyint(scaled) / m;
    }
    const double m = std::pow(10.0, -decimals);
    if (!std::isfinite(m)) return 0.0 * v;
    return std::nearbyint(v / m) * m;
}

Quat euler(float x, float y, float z) {
    // Built in double: the half-angle products lose less before the final float rounding.
    constexpr double d2r = 3.14159265358979323846 / 180.0;
    const DQuat qx = glm::angleAxis(x * d2r, DVec3(1, 0, 0));
    const DQuat qy = glm::angleAxis(y * d2r, DVec3(0, 1, 0));
    const DQuat qz = glm::angleAxis(z * d2r, DVec3(0, 0, 1));
    // Read right to left: a vector is turned about z first, then x, then y. eulerAngles relies on
    // this same order.
    return Quat(qy * qx * qz);
}

Quat euler(const Vec3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }

Vec3 eulerAngles(const Quat& q) {
    DQuat d(safeNormalize(q));
    d = glm::normalize(d);
    const double x = d.x, y = d.y, z = d.z, w = d.w;
    // Matrix of R = Ry * Rx * Rz; row 1 column 2 is -sin(pitch).
    const double m12 = 2.0 * (y * z - w * x);
    const double sx = std::clamp(-m12, -1.0, 1.0);
    double ax, ay, az;
    constexpr double r2d = 180.0 / 3.14159265358979323846;
    if (std::abs(sx) < 1.0 - 1e-7) {
        ax = std::asin(sx);
        // Yaw and roll come from pairs of matrix entries that share the factor cos(pitch). It is
        // positive here and cancels inside atan2.
        ay = std::atan2(2.0 * (x * z + w * y), 1.0 - 2.0 * (x * x + y * y));
        az = std::atan2(2.0 * (x * y + w * z), 1.0 - 2.0 * (x * x + z * z));
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis, so roll goes to 0
        // and yaw carries the whole turn.
        ax = sx > 0 ? 3.14159265358979323846 / 2 : -3.14159265358979323846 / 2;
        ay = std::atan2(-2.0 * (x * z - w * y), 1.0 - 2.0 * (y * y + z * z));
        az = 0.0;
    }
    // Wrapping puts the angles in 0..360, so a pitch of -30 reads back as 330.
    return {wrapAngle360(static_cast<float>(ax * r2d)), wrapAngle360(static_cast<float>(ay * r2d)),
            wrapAngle360(static_cast<float>(az * r2d))};
}

Quat angleAxis(float degrees, const Vec3& axis) {
    const Vec3 n = normalize(axis);
    if (n == vec::zero) return identity();
    return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    const Vec3 f = normalize(forward);
    if (f == vec::zero) return identity();
    // With y up and z forward this cross product gives x, the right-hand side.
    Vec3 r = normalize(glm::cross(up, f));
    if (r == vec::zero) {
        // Up is zero or along forward: any roll is as good as another, take the shortest turn.
        return fromToRotation(vec::forward, f);
    }
    // Recomputed from the other two, so the axes are perpendicular even when up was not
    // perpendicular to forward.
    const Vec3 u = glm::cross(f, r);
    return safeNormalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    const Vec3 a = normalize(from);
    const Vec3 b = normalize(to);
    if (a == vec::zero || b == vec::zero) return identity();
    const float d = glm::dot(a, b);
    if (d >= 1.f - 1e-6f) return identity();
    // Opposite directions have a zero cross product and thus no axis of their own; any
    // perpendicular one serves for the half turn.
    if (d <= -1.f + 1e-6f) return glm::angleAxis(kPi, anyPerpendicular(a));
    // s is twice the cosine of half the angle, which yields the quaternion without trigonometry.
    // From right to up: d = 0, s is about 1.414, so w and z are both about 0.707, a 90 degree turn
    // about z.
    const float s = std::sqrt((1.f + d) * 2.f);
    const Vec3 c = glm::cross(a, b) / s;
    return safeNormalize(Quat(s * 0.5f, c.x, c.y, c.z));
}

float angle(const Quat& a, const Quat& b) {
    const Quat d = inverse(safeNormalize(a)) * safeNormalize(b);
    const double im = glm::length(DVec3(d.x, d.y, d.z));
    // The absolute w treats q and -q as one rotation, keeping the result in 0..180.
    return static_cast<float>(2.0 * std::atan2(im, std::abs(static_cast<double>(d.w))) *
                              (180.0 / 3.14159265358979323846));
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float a = angle(from, to);
    if (a == 0.f) return safeNormalize(to);
    // The step as a fraction of the whole turn, capped so it cannot overshoot: 30 of 90 degrees is
    // t = 1/3.
    return slerpUnclamped(from, to, std::min(1.f, maxDegrees / a));
}

Quat inverse(const Quat& q) {
    const float len2 = glm::dot(q, q);
    if (!(len2 > 1e-20f)) return identity();
    // Dividing by the squared length makes this the true inverse for non-unit quaternions as well.
    return glm::conjugate(q) / len2;
}

float wrapAngle180(float degrees) { return deltaAngle(0.f, degrees); }

float wrapAngle360(float degrees) { return repeat(degrees, 360.f); }

Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 m = glm::mat4_cast(safeNormalize(r));
    // Scaling the columns applies scale before rotation, the same as translation * rotation *
    // scale.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(t, 1.f);
    return m;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p) {
    const Vec4 r = m * Vec4(p, 1.f);
    // Projective matrices need the divide; w = 0 has no finite point, so xyz is returned
    // undivided.
    if (r.w != 0.f && r.w != 1.f) return Vec3(r) / r.w;
    return Vec3(r);
}

// With w = 0 the translation drops out.
Vec3 transformVector(const Mat4& m, const Vec3& v) { return Vec3(m * Vec4(v, 0.f)); }

Color toLinear(const Color& c) {
    auto ch = [](float v) {
        // The sRGB decoding curve, linear near black; alpha is already linear and is passed
        // through.
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Color fromHsv(float h, float s, float v) {
    s = clamp01(s);
    if (s == 0.f) return {v, v, v, 1.f};
    // Hue is in turns and wraps. For hue 0.5 at full saturation and value, hh = 3, sector is 3 and
    // f is 0, so p = 0 and q = 1 give (0, 1, 1), cyan.
    const float hh = repeat(h, 1.f) * 6.f;
    const int sector = std::min(5, static_cast<int>(hh));
    const float f = hh - static_cast<float>(sector);
    const float p = v * (1.f - s);
    const float q = v * (1.f - s * f);
    const float t = v * (1.f - s * (1.f - f));
    switch (sector) {
        case 0: return {v, t, p, 1.f};
        case 1: return {q, v, p, 1.f};
        case 2: return {p, v, t, 1.f};
        case 3: return {p, q, v, 1.f};
        case 4: return {t, p, v, 1.f};
        default: return {v, p, q, 1.f};
    }
}

}  // namespace pf
