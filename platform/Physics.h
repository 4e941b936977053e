#pragma once
// Rigid bodies, colliders, contacts, triggers and queries on top of Bullet.
//
// One fixed step (World calls step() after every component's fixedUpdate):
//   1. the world is brought up to date with the scene (moved transforms teleport their bodies
//      or colliders, changed fields and colliders rebuild shapes);
//   2. pending forces, gravity and the engine's drag change the velocities;
//   3. one Bullet step of dt;
//   4. poses are written back to the transforms;
//   5. trigger events (enter, stay, exit), then collision events (enter, stay, exit).
//
// Trigger membership is an overlap test of the trigger's shape against each collider of its
// broadphase partners at their poses after the step, so an enter or exit comes in the first
// step in which the shapes overlap or no longer do. Contact callbacks go only to components
// whose class has them; collisions are reported only where one side's object listens, so a
// component added to an object that is already touching hears an enter first.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CharacterController.h"
#include "platform/Collider.h"
#include "platform/Layers.h"
#include "platform/Math.h"
#include "platform/Rigidbody.h"

class btDiscreteDynamicsWorld;

namespace pf {
class World;

namespace detail {
struct PhysicsImpl;
}

class Physics {
public:
    explicit Physics(World& w);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // One fixed step of dt seconds.
    void step(double dt);
    // Applies collider and body field edits (sizes, trigger flags, mass, kinematic, ...) made
    // since the last step; steps do this themselves, and queries do it for components added
    // since the last step. Moves of transforms need no call: queries always see them.
    void sync();

    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    // What QueryTriggers::UseGlobal means.
    bool queriesHitTriggers = false;

    // ---- layer matrix (contacts and trigger events only; queries ignore it) ----
    void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool getIgnoreLayerCollision(int layerA, int layerB) const;
    // Per pair of colliders; on bodies with several colliders the pair is skipped only in
    // contacts between exactly these two.
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool getIgnoreCollision(const Collider& a, const Collider& b) const;

    // ---- queries (they see transforms as they are now) ----
    // A ray ignores colliders its origin is inside of, and back faces of meshes.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = INFINITY,
                                      uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseGlobal);
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = INFINITY,
                                      uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseGlobal) {
        return raycast(ray.origin, ray.direction, maxDistance, layerMask, triggers);
    }
    // Every hit, nearest first.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = INFINITY,
                                       uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
    std::optional<RaycastHit> linecast(const Vec3& start, const Vec3& end, uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Sweeps: distance is how far the shape travels before touching; shapes already
    // overlapping at the start are not reported.
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance = INFINITY, uint32_t layerMask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::UseGlobal);
    std::vector<RaycastHit> sphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                          float maxDistance = INFINITY, uint32_t layerMask = kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Capsule between the centres of its two end spheres.
    std::optional<RaycastHit> capsuleCast(const Vec3& point1, const Vec3& point2, float radius,
                                          const Vec3& direction, float maxDistance = INFINITY,
                                          uint32_t layerMask = kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::UseGlobal);
    std::vector<RaycastHit> capsuleCastAll(const Vec3& point1, const Vec3& point2, float radius,
                                           const Vec3& direction, float maxDistance = INFINITY,
                                           uint32_t layerMask = kDefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Colliders touching or inside the sphere (pointers valid until objects are destroyed at
    // the end of the frame).
    std::vector<Collider*> overlapSphere(const Vec3& centre, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::UseGlobal);
    bool checkSphere(const Vec3& centre, float radius, uint32_t layerMask = kDefaultRaycastLayers,
                     QueryTriggers triggers = QueryTriggers::UseGlobal);
    bool checkCapsule(const Vec3& point1, const Vec3& point2, float radius,
                      uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);

    // Counters for tests and profiling.
    struct Stats {
        uint64_t steps = 0;
        uint64_t shapeRebuilds = 0;
        uint64_t broadphaseReadds = 0;
        size_t bodies = 0;
        size_t colliders = 0;
    };
    Stats stats() const;

    // The Bullet world, for engine code with its own Bullet-level work (constraints, actions).
    // Bodies are owned by Rigidbody components (Rigidbody::bulletBody()); do not add or remove
    // them here.
    btDiscreteDynamicsWorld& bulletWorld();

    detail::PhysicsImpl& impl() { return *impl_; }

private:
    [[maybe_unused]] World& world_;
    std::unique_ptr<detail::PhysicsImpl> impl_;
};
}  // namespace pf
