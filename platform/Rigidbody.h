#pragma once
// A simulated body. Its shape is the compound of the enabled colliders on its object and on
// descendants that have no body of their own.
#include <cstdint>
#include <memory>

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/detail/SlabPool.h"

class btRigidBody;

namespace pf {

namespace detail {
struct BodyState;
struct PhysicsImpl;
}  // namespace detail

// Force: dv = F/m*dt; Acceleration: dv = a*dt; Impulse: dv = I/m; VelocityChange: dv as given.
// Torques alike, through the inertia tensor for Force and Impulse.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
template <>
inline constexpr std::array enumNames<ForceMode> = {"Force", "Acceleration", "Impulse", "VelocityChange"};

// Constraint bits (world axes), combinable.
namespace constraints {
constexpr uint32_t None = 0;
constexpr uint32_t FreezePositionX = 1u << 1;
constexpr uint32_t FreezePositionY = 1u << 2;
constexpr uint32_t FreezePositionZ = 1u << 3;
constexpr uint32_t FreezeRotationX = 1u << 4;
constexpr uint32_t FreezeRotationY = 1u << 5;
constexpr uint32_t FreezeRotationZ = 1u << 6;
constexpr uint32_t FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
constexpr uint32_t FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
constexpr uint32_t FreezeAll = FreezePosition | FreezeRotation;
}  // namespace constraints

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
template <>
inline constexpr std::array enumNames<RigidbodyInterpolation> = {"None", "Interpolate", "Extrapolate"};

// Aligned to a cache line: the fields every physics step reads share one line, the one
// after the component's own.
class alignas(64) Rigidbody : public Component {
public:
    PF_SLAB_ALLOCATED

public:
    Rigidbody();
    ~Rigidbody() override;

    // Plain fields: read by the physics at the next step (or query), so game code may set
    // them at any time. Unchanged values cost nothing.
    float mass = 1.f;
    float drag = 0.f;          // per step: v *= max(0, 1 - drag*dt)
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool detectCollisions = true;
    uint32_t constraints = constraints::None;
    float maxAngularVelocity = 7.f;  // rad/s
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;  // stored only

    // Velocities in world space; angular in rad/s. Setting wakes the body and keeps any
    // force still pending for the next step.
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    // Velocity of a world point rigidly attached to the body.
    Vec3 getPointVelocity(const Vec3& worldPoint) const;
    Vec3 getRelativePointVelocity(const Vec3& localPoint) const;

    // The body's pose (its object's origin). Setting teleports body and transform now.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    // Pose at the next step: kinematic bodies sweep there (pushing what they meet), dynamic
    // bodies are placed there keeping their velocity.
    void movePosition(const Vec3& p);
    void moveRotation(const Quat& q);

    // Centre of mass in the object's local axes (unscaled). Computed from the colliders
    // unless set; resetCenterOfMass returns to the computed one.
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    // Diagonal inertia in the body's axes; computed from colliders and mass unless set.
    Vec3 inertiaTensor() const;
    void setInertiaTensor(const Vec3& diagonal);
    void resetInertiaTensor();

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode = ForceMode::Force);
    // Nothing beyond radius (radius 0: any distance, full force). Direction from the centre
    // (lowered by upwardsModifier) to the closest point of the body's bounds; magnitude
    // force * (1 - d/radius) with d the distance to that point. Acts at the centre of mass.
    void addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    // World bounds of all the body's colliders (zero-sized at the position without any).
    Bounds bounds() const;
    Vec3 closestPointOnBounds(const Vec3& p) const;

    // The Bullet body (engine code only: vehicles). Its pose is the centre-of-mass frame.
    btRigidBody* bulletBody() const;

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<Rigidbody>& c);

private:
    friend struct detail::PhysicsImpl;
    friend struct detail::BodyState;
    detail::BodyState& state() const { return state_ ? *state_ : makeState(); }
    detail::BodyState& makeState() const;
    mutable std::unique_ptr<detail::BodyState> state_;
};

}  // namespace pf
