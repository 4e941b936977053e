#pragma once
// Colliders: box, sphere, capsule and triangle mesh, with their physic material, plus the
// records physics hands to game code (contacts, collisions, query hits).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Ref.h"
#include "platform/detail/SlabPool.h"

namespace pf {

class Rigidbody;
class Collider;
class Physics;

namespace detail {
struct ColliderState;
struct PhysicsImpl;
}  // namespace detail

// How two materials' values combine for a contact (the larger rank wins when they differ:
// Average < Minimum < Multiply < Maximum).
enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };
template <>
inline constexpr std::array enumNames<PhysicMaterialCombine> = {"Average", "Minimum", "Multiply", "Maximum"};

struct PhysicMaterial {
    std::string name = "Default";
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};
using PhysicMaterialPtr = std::shared_ptr<PhysicMaterial>;

// Scene files give a material inline: {"name": "Ice", "dynamicFriction": 0.05, ...}, or null.
template <>
struct FieldCodec<PhysicMaterialPtr> {
    static constexpr const char* name = "PhysicMaterial";
    static void read(PhysicMaterialPtr& v, const Json& j, ReadContext&);
    static void write(const PhysicMaterialPtr& v, Json& out);
};

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

// Which queries see trigger colliders. UseGlobal reads Physics::queriesHitTriggers (false).
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;   // the body the collider belongs to, if any
    Ref<GameObject> gameObject;  // the collider's object
    Vec2 textureCoord{0, 0};     // mesh hits: interpolated from the mesh's uvs
    Vec3 barycentricCoordinate{0, 0, 0};
    int triangleIndex = -1;      // mesh hits: index of the triangle (triangles[3*i ...])
    Transform* transform() const;
};

struct ContactPoint {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // points from the other collider towards this one
    float separation = 0;  // negative while penetrating
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// One side's view of a contact between two bodies (or a body and a static collider).
struct Collision {
    Vec3 relativeVelocity{0, 0, 0};  // other's velocity minus this one's, before the solver
    Vec3 impulse{0, 0, 0};           // total impulse the solver applied to this side
    std::vector<ContactPoint> contacts;
    Ref<Collider> collider;    // the other side's collider (of the first contact)
    Ref<Rigidbody> rigidbody;  // the other side's body, if any
    Ref<GameObject> gameObject;  // the other side's object (its body's object when it has one)
    Transform* transform() const;
};

// Aligned to a cache line: the fields every physics step compares share one line, the one
// after the component's own.
class alignas(64) Collider : public Component {
public:
    PF_SLAB_ALLOCATED

    Collider();
    ~Collider() override;

    bool isTrigger = false;
    PhysicMaterialPtr material;  // null: the default material

    // The body this collider is part of: the nearest enabled Rigidbody on its object or an
    // ancestor. Null for static colliders.
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned bounds; zero-sized at the object's position while disabled.
    Bounds bounds() const;
    Vec3 closestPointOnBounds(const Vec3& p) const;
    // This collider alone (triggers included, start-inside ignored as for world rays).
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance) const;

    enum class Kind { Box, Sphere, Capsule, Mesh, Controller };
    virtual Kind kind() const = 0;

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<Collider>& c);

protected:
    friend struct detail::PhysicsImpl;
    friend struct detail::ColliderState;
    detail::ColliderState& state() const;
    mutable std::unique_ptr<detail::ColliderState> state_;
};

class BoxCollider : public Collider {
public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
    static void describe(ClassBuilder<BoxCollider>& c);
    Kind kind() const override { return Kind::Box; }
};

class SphereCollider : public Collider {
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    static void describe(ClassBuilder<SphereCollider>& c);
    Kind kind() const override { return Kind::Sphere; }
};

class CapsuleCollider : public Collider {
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2.f;  // end to end, caps included
    int direction = 1;   // axis: 0 = X, 1 = Y, 2 = Z
    static void describe(ClassBuilder<CapsuleCollider>& c);
    Kind kind() const override { return Kind::Capsule; }
};

// A triangle mesh. Concave meshes collide as static or kinematic geometry only; on a dynamic
// body (or with convex set) the mesh's convex hull is used. Ray hits report the triangle and
// its texture coordinate.
class MeshCollider : public Collider {
public:
    MeshPtr mesh;  // the collider rebuilds when the pointer or the mesh's version changes
    bool convex = false;
    static void describe(ClassBuilder<MeshCollider>& c);
    Kind kind() const override { return Kind::Mesh; }
};

}  // namespace pf
