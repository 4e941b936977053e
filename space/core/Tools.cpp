/*
 * Stateless helpers over the object tree, numbers and paths; they share no data and need no order
 * of calls. Body lookup and object paths climb parent links, while the bounds helper gathers child
 * colliders downward. The integer packers rest on one rounding helper: a position sends x and z
 * through EncodeFloatToInt and merges the two codes, and a colour is rounded channel by channel.
 */
#include "space/core/Tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Collider.h"
#include "platform/Files.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace space {

namespace {
// Rounded to the nearest integer, ties to even; saturated to 32 bits (NaN gives 0) so that
// no float reaches an integer conversion it does not fit.
int64_t roundSaturated(float v) {
    // NaN goes first because every comparison with it is false, so the clamp below would let it
    // through to the cast.
    if (std::isnan(v)) return 0;
    double r = std::nearbyint(double(v));
    r = std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int64_t(r);
}

pf::Bounds encapsulate(const pf::Bounds& a, const pf::Bounds& b) {
    // Centre and half size cannot be merged directly, so this works on corners: -1..1 with 2..4
    // gives lo -1 and hi 4, hence centre 1.5 and half size 2.5.
    pf::Vec3 lo = glm::min(a.min(), b.min()), hi = glm::max(a.max(), b.max());
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}
}  // namespace

std::vector<pf::Rigidbody*> Tools::GetRigidbodies(std::span<pf::Collider* const> cols) {
    std::vector<pf::Rigidbody*> out;
    for (pf::Collider* c : cols) {
        if (!c) continue;
        pf::Rigidbody* rb = FindInParents<pf::Rigidbody>(&c->transform());
        if (rb && std::find(out.begin(), out.end(), rb) == out.end()) out.push_back(rb);
    }
    return out;
}

std::string Tools::GetHierarchy(const pf::GameObject* obj) {
    if (!obj) return {};
    std::string path = "/" + obj->name;
    for (const pf::Transform* t = obj->transform().parent(); t; t = t->parent()) path = "/" + t->gameObject().name + path;
    return path;
}

void Tools::Broadcast(pf::World& world, std::string_view funcName) { world.broadcastAll(funcName); }

float Tools::Ramp(float val, float factor) {
    float s = val >= 0 ? 1.f : -1.f;
    // With factor 0.5, -0.5 gives -(0.5 + 0.25) / 2 = -0.375. Above 1 the square is the larger
    // value, so the curve then amplifies.
    return s * pf::lerp(std::abs(val), val * val, factor);
}

// Both loops stop on the limit itself, so 540 becomes 180 and -540 becomes -180.
float Tools::WrapAngle(float a) {
    if (!std::isfinite(a)) return a;  // no turn count brings these into range
    // Far out, adding 360 a step at a time takes long or, once 360 is below the float's
    // resolution, never ends; fmod is exact and gives what the steps would.
    if (std::abs(a) > 360.f * 64) a = std::fmod(a, 360.f);
    while (a < -180.f) a += 360.f;
    while (a > 180.f) a -= 360.f;
    return a;
}

int32_t Tools::EncodeFloatToInt(float val) {
    int64_t n = roundSaturated(val);
    // The lowest bit carries the sign: 3 gives 6 and -3 gives 7.
    uint32_t code = n >= 0 ? uint32_t(n) * 2u : uint32_t(-n) * 2u + 1u;  // wraps like 32-bit ints
    return int32_t(code);
}

int32_t Tools::GetPositionID(const pf::Vec3& pos) {
    uint32_t x = uint32_t(EncodeFloatToInt(pos.x)), z = uint32_t(EncodeFloatToInt(pos.z));
    // x = 1 and z = -1 have the codes 2 and 3, which give 2 * 65536 + 3 = 131075. The halves stay
    // apart only while z rounds to -32767..32767, whose codes fit 16 bits.
    return int32_t((x << 16) | z);
}

int32_t Tools::ColorToInt(const pf::Color& c) {
    auto channel = [](float v) { return uint32_t(int32_t(roundSaturated(v * 255.f))); };
    return int32_t(channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | channel(c.a) << 24);
}

pf::Color Tools::IntToColor(int32_t val) {
    auto u = uint32_t(val);
    auto byte = [u](int shift) { return float((u >> shift) & 0xffu) / 255.f; };
    return {byte(0), byte(8), byte(16), byte(24)};
}

std::string Tools::GetFullPath(std::string_view s) {
    std::string path = pf::dataFolder();
    if (path.empty() || path.back() != '/') path += '/';
    path += s;
    // Must come before the folding, which looks for forward slashes only.
    std::replace(path.begin(), path.end(), '\\', '/');
    for (size_t at = path.find("/../"); at != std::string::npos; at = path.find("/../")) {
        // The slash that opens the folder to drop: in "/data/a/../b" at is 7 and slash is 5, which
        // leaves "/data/b".
        size_t slash = path.rfind('/', at == 0 ? std::string::npos : at - 1);
        if (at == 0 || slash == std::string::npos) break;
        path = path.substr(0, slash) + "/" + path.substr(at + 4);
    }
    return path;
}

pf::Bounds Tools::CalculateWorldBounds(pf::Transform& transform) {
    pf::GameObject& o = transform.gameObject();
    pf::Collider* own = o.getComponent<pf::Collider>();
    // Without an own collider the position itself stays inside the result, even when all child
    // colliders lie far from it.
    pf::Bounds b = own ? own->bounds() : pf::Bounds{transform.position(), pf::vec::zero};
    for (pf::Collider* c : o.getComponentsInChildren<pf::Collider>()) b = encapsulate(b, c->bounds());
    return b;
}

}  // namespace space
