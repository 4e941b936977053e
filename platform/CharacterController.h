#pragma once
// A capsule moved by game code with collide-and-slide; other bodies meet it as kinematic
// geometry, queries hit it, and it counts as a body for triggers.
#include <cstdint>
#include <functional>

#include "platform/Collider.h"

namespace pf {

// Bits returned by move().
namespace collisionFlags {
constexpr uint32_t None = 0;
constexpr uint32_t Sides = 1;
constexpr uint32_t Above = 2;
constexpr uint32_t Below = 4;
}  // namespace collisionFlags

struct ControllerColliderHit {
    Ref<Collider> collider;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    Vec3 moveDirection{0, 0, 0};
    float moveLength = 0;
};

class CharacterController : public Collider {
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2.f;
    float slopeLimit = 45.f;   // degrees; steeper ground is a wall
    float stepOffset = 0.3f;   // highest step climbed without jumping
    float skinWidth = 0.08f;   // kept between the capsule and what it touches
    float minMoveDistance = 0.001f;

    // Moves by motion (world units), sliding along what it meets; returns collisionFlags bits.
    uint32_t move(const Vec3& motion);
    // Moves horizontally at speed (units/s, y ignored) over the frame time, with the
    // controller's own gravity; returns whether it is grounded afterwards.
    bool simpleMove(const Vec3& speed);

    bool isGrounded() const { return (flags_ & collisionFlags::Below) != 0; }
    uint32_t collisionFlags() const { return flags_; }
    // Velocity of the last move (actual displacement over the frame time).
    Vec3 velocity() const { return velocity_; }

    // Called for every surface hit during move().
    std::function<void(const ControllerColliderHit&)> onControllerColliderHit;

    static void describe(ClassBuilder<CharacterController>& c);
    Kind kind() const override { return Kind::Controller; }

private:
    uint32_t flags_ = 0;
    Vec3 velocity_{0, 0, 0};
    float fallSpeed_ = 0;  // simpleMove's own gravity
};

}  // namespace pf
