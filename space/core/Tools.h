#pragma once
// The kit's small utility functions: component lookup up the hierarchy, object paths, the
// scene-wide broadcast, tolerance tests, response curves, angle wrapping, packing of colours
// and positions into integers, and data-folder paths.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Object.h"

namespace pf {
class Collider;
class Rigidbody;
class World;
}  // namespace pf

namespace space {

class Tools {
public:
    Tools() = delete;

    // The first T on trans, then on its parent, and so on up to the root; null if none.
    template <class T>
    static T* FindInParents(pf::Transform* trans) {
        for (pf::Transform* t = trans; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    // The bodies of the colliders (found up from each collider), each once, in order of first
    // appearance; missing colliders are skipped.
    static std::vector<pf::Rigidbody*> GetRigidbodies(std::span<pf::Collider* const> cols);
    // "/A/B/C" for C under B under the root A; "" for no object.
    static std::string GetHierarchy(const pf::GameObject* obj);
    // The message to every active object; objects without a handler are skipped.
    static void Broadcast(pf::World& world, std::string_view funcName);

    static bool Deviates(float a, float b, float units) { return std::abs(a - b) > units; }
    static bool Deviates(const pf::Vec3& a, const pf::Vec3& b, float units) {
        return Deviates(a.x, b.x, units) || Deviates(a.y, b.y, units) || Deviates(a.z, b.z, units);
    }
    // Keeps the sign and bends |val| towards val^2 by factor (0..1).
    static float Ramp(float val, float factor);
    // Degrees into -180..180; -180 and 180 themselves are kept.
    static float WrapAngle(float a);

    // Rounded (ties to even), then 2n for n >= 0 and -2n + 1 below.
    static int32_t EncodeFloatToInt(float val);
    // code(x) << 16 | code(z); y is ignored.
    static int32_t GetPositionID(const pf::Vec3& pos);
    // Channels times 255, rounded, red in the lowest byte; not clamped.
    static int32_t ColorToInt(const pf::Color& c);
    static pf::Color IntToColor(int32_t val);

    // The data folder joined with s, backslashes made forward and "dir/../" pairs folded.
    static std::string GetFullPath(std::string_view s);

    // The bounds of the transform's own collider (or an empty box at its position), grown
    // round every collider on its object and its active descendants.
    static pf::Bounds CalculateWorldBounds(pf::Transform& transform);
};

}  // namespace space
