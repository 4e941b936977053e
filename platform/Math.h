#pragma once
// Value types and the engine's math conventions: +X right, +Y up, +Z forward
// (left-handed), Euler degrees applied Z, then X, then Y.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <cmath>
#include <cstdint>

namespace pf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Vec4 vec4() const { return {r, g, b, a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;
constexpr float kEpsilon = 1e-5f;

namespace vec {
inline const Vec3 zero{0, 0, 0};
inline const Vec3 one{1, 1, 1};
inline const Vec3 up{0, 1, 0};
inline const Vec3 down{0, -1, 0};
inline const Vec3 right{1, 0, 0};
inline const Vec3 left{-1, 0, 0};
inline const Vec3 forward{0, 0, 1};
inline const Vec3 back{0, 0, -1};
}  // namespace vec

inline Quat identity() { return Quat(1, 0, 0, 0); }

// Approximate equality the way the engine compares vectors.
bool approx(const Vec3& a, const Vec3& b, float eps = kEpsilon);
bool approx(float a, float b, float eps = kEpsilon);

float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to 0..1
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);
Vec2 lerp(const Vec2& a, const Vec2& b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t);
Color lerp(const Color& a, const Color& b, float t);
Quat slerp(const Quat& a, const Quat& b, float t);
Quat slerpUnclamped(const Quat& a, const Quat& b, float t);
Quat lerp(const Quat& a, const Quat& b, float t);  // normalised lerp
float lerpAngle(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
float deltaAngle(float current, float target);  // shortest signed difference, -180..180
float repeat(float t, float length);
float pingPong(float t, float length);
float smoothStep(float from, float to, float t);
float sign(float v);  // 1 for v >= 0, as the engine does
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = INFINITY);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = INFINITY);

// Vectors shorter than 1e-5 normalise to zero, never to NaN.
Vec3 normalize(const Vec3& v);
Vec2 normalize(const Vec2& v);
float magnitude(const Vec3& v);
float sqrMagnitude(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
float dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
Vec3 project(const Vec3& v, const Vec3& onNormal);
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 reflect(const Vec3& v, const Vec3& normal);
Vec3 clampMagnitude(const Vec3& v, float maxLength);
float angle(const Vec3& from, const Vec3& to);  // unsigned degrees
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 scale(const Vec3& a, const Vec3& b);

// Rounds to the given number of decimals, ties to even (nearbyint), never std::round.
float roundDecimals(float v, int decimals);
double roundDecimals(double v, int decimals);

// Euler degrees, applied about Z, then X, then Y (q = qy * qx * qz).
Quat euler(float x, float y, float z);
Quat euler(const Vec3& degrees);
// Read back in 0..360.
Vec3 eulerAngles(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose +Z looks along forward with +Y as close to up as possible; identity for zero.
Quat lookRotation(const Vec3& forward, const Vec3& up = vec::up);
Quat fromToRotation(const Vec3& from, const Vec3& to);
float angle(const Quat& a, const Quat& b);  // degrees
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Quat inverse(const Quat& q);
inline Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }

// Wraps degrees into -180..180.
float wrapAngle180(float degrees);
// Wraps degrees into 0..360.
float wrapAngle360(float degrees);

Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
Vec3 transformPoint(const Mat4& m, const Vec3& p);
Vec3 transformVector(const Mat4& m, const Vec3& v);

// Axis-aligned rectangle (x, y = min corner). Which way y grows depends on the user:
// screen pixels are bottom-left, immediate-mode GUI rectangles top-left.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    bool operator==(const Rect&) const = default;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    // Min edges inclusive, max edges exclusive; negative sizes are treated as flipped.
    bool contains(const Vec2& p) const {
        float x0 = std::fmin(x, x + width), x1 = std::fmax(x, x + width);
        float y0 = std::fmin(y, y + height), y1 = std::fmax(y, y + height);
        return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
    }
};

// sRGB to linear, per channel (alpha kept).
Color toLinear(const Color& c);
Color fromHsv(float h, float s, float v);

}  // namespace pf
