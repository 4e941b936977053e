#pragma once
// Rigid bodies, colliders, contacts, triggers and queries on top of Bullet.
//
// One fixed step (World calls step() after every component's fixedUpdate):
//   1. the world is brought up to date with the scene (moved transforms teleport their bodies
//      or colliders, changed fields and colliders rebuild shapes);
//   2. pending forces, gravity and the engine's drag change the velocities;
//   3. one Bullet step of dt, which runs the per-step actions (vehicles) after moving bodies;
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

class btActionInterface;
class btDiscreteDynamicsWorld;
class btVehicleRaycaster;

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

    // ---- per-step actions: Bullet-level hooks for engine code (vehicles) ----
    // An action is Bullet's per-step callback (btActionInterface; btRaycastVehicle is one).
    // Bullet calls updateAction once in every physics step, inside the simulation: after this
    // step's fixedUpdates and forces, after bodies have moved, before poses are written back
    // and contacts are reported; actions run in the order they were added.
    //   - The action object stays the caller's, usually a member of `owner`; physics only
    //     holds its address.
    //   - It runs while `owner` is enabled on an active object and, when `body` is given (a
    //     vehicle's chassis), while that body is in the simulation; such a body is kept awake.
    //   - It is dropped for good when `owner` or `body` is destroyed, and when the world goes:
    //     the object may be freed from then on without calling removeAction.
    //   - Adding it again changes its owner and body and keeps its place in the order.
    // Inside updateAction, use the Bullet world and bodies directly (or the raycaster below);
    // engine queries, transforms and components must wait for the step to end.
    //
    // A car on Bullet's own vehicle model (Bullet's headers in the .cpp only):
    //   raycaster_ = world().physics().makeVehicleRaycaster(mask, chassis);
    //   vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis->bulletBody(), raycaster_.get());
    //   vehicle_->setCoordinateSystem(0, 1, 2);  // right X, up Y, forward Z
    //   vehicle_->addWheel(...);  // points in the chassis body's frame (its centre of mass)
    //   world().physics().addAction(*vehicle_, *this, chassis);
    void addAction(btActionInterface& action, Component& owner, Rigidbody* body = nullptr);
    void removeAction(btActionInterface& action);
    // Whether the action is held (paused or running).
    bool hasAction(const btActionInterface& action) const;

    // Wheel rays for btRaycastVehicle through the engine's ray query: solid colliders on
    // layers in layerMask (never triggers, never `ignore`'s own colliders); the object it
    // returns is the Bullet body of what was hit (static colliders have one of zero mass).
    // Meant for use inside an action; it reads the world without bringing it up to date.
    std::unique_ptr<btVehicleRaycaster> makeVehicleRaycaster(uint32_t layerMask = kDefaultRaycastLayers,
                                                             const Rigidbody* ignore = nullptr);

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
