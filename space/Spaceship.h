#pragma once
// The flight model: a movement input and a turning input become forces and torques on the
// ship's rigid body once per physics step. It caps the speed (km/h), smooths the movement
// input, cancels sideways drift while thrusting (inertia dampeners), brakes on a negative
// forward input, builds turning torque up and lets it fade, and scales all of it by the
// ship's navigation health and its generator's effectiveness. Missiles are ships too.
//
//   ship->moveInput = {0, 0, 1};    // x right, y up, z forward (negative z brakes), each -1..1
//   ship->turningInput = {0.2f, -0.5f, 0};   // x pitch (+ noses up), y yaw (+ right), z roll
//   speedo.text = std::to_string(ship->currentSpeed());   // km/h
//   flame.intensity = ship->appliedThrust();
//
// Remote copies are kept in step by the ship's state stream (its network view observes this
// component): a flags value (bit 0 movement, bit 1 turning; never 0), then the blocks whose
// bits are set, then rotation and angular velocity. Only changes are sent, plus a full update
// at least once a second and after collisions. A reader takes an update only when it is whole
// and sound (known flags, exact length, finite numbers in range, a time stamp newer than the
// last and not from the future); anything else is refused as a bad state.
//
// Collisions reach every transform of the ship as "OnSpaceshipCollision" (the collision
// record as its argument).
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/net/NetworkCallbacks.h"

namespace pf {
template <class T>
class ClassBuilder;
class Rigidbody;
namespace net {
class NetworkView;
}
}  // namespace pf

namespace space {

class PowerGenerator;

class Spaceship : public pf::Component, public pf::net::NetworkCallbacks {
public:
    // Flag bits of a state update.
    static constexpr char16_t kMoveBit = 1;
    static constexpr char16_t kTurnBit = 2;
    // Navigation is never disturbed further ahead than this (seconds).
    static constexpr float kMaxNavigationOutage = 4;
    // Bounds on what a state update may carry.
    static constexpr float kMaxStreamCoordinate = 1e6f;
    static constexpr float kMaxStreamSpeed = 1e4f;        // m/s
    static constexpr float kMaxStreamAngularSpeed = 1e3f;  // rad/s
    static constexpr double kMaxStreamLead = 5;            // s a time stamp may run ahead

    // ---- configuration ----
    pf::Ref<PowerGenerator> powerGenerator;  // none: the first one in the children at start
    float maximumSpeed = 150;  // km/h
    float mainThruster = 1;
    float maneuveringThrusters = 1;
    float turnThrusters = 1;
    float inertiaDampeners = 1;

    // ---- state ----
    pf::Ref<pf::Rigidbody> mRb;
    pf::Ref<pf::net::NetworkView> mView;
    bool mControlled = true;  // this peer flies the ship
    float mNavigation = 1;    // 0..1
    float mFullNavTime = 0;   // game time until which navigation is disturbed
    float mAppliedThrust = 0;
    float mVelocity = 0;      // km/h, whole number
    pf::Vec3 mTurn{0, 0, 0};
    pf::Vec3 mMove{0, 0, 0};
    pf::Vec3 mSmoothMove{0, 0, 0};
    pf::Vec3 mTorque{0, 0, 0};
    std::vector<pf::Ref<pf::GameObject>> mChildren;  // the ship's active objects, itself first
    pf::Vec3 mLastMove{0, 0, 0};
    pf::Vec3 mLastTurn{0, 0, 0};
    double mLastPacketTime = 0;
    bool mForceSync = false;

    // ---- properties ----
    const pf::Vec3& movement() const { return mSmoothMove; }
    const pf::Vec3& moveInput() const { return mMove; }
    void setMoveInput(const pf::Vec3& m) { mMove = m; }
    const pf::Vec3& turningInput() const { return mTurn; }
    void setTurningInput(const pf::Vec3& t) { mTurn = t; }
    float appliedThrust() const { return mAppliedThrust; }
    float navigation() const { return mNavigation; }
    float currentSpeed() const { return mVelocity; }
    PowerGenerator* generator() const;

    // Disturbs navigation for that many more seconds (at most four ahead); on every peer.
    void DamageNavigation(float seconds);
    // Remote (owner or server only), and the local path: NaN, negative or endless durations
    // are refused.
    void DamageNavigationRPC(float seconds);

    void start() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onCollisionEnter(const pf::Collision& c) override;
    void onCollisionExit(const pf::Collision& c) override;
    void onSerializeState(pf::net::StateStream& stream, const pf::MessageSource& info) override;

    static void describe(pf::ClassBuilder<Spaceship>& c);

private:
    void steer(pf::Rigidbody& rb, float dt);
    void turn(pf::Rigidbody& rb, float dt);
    // Dampening and turning strength from the generator: effectiveness x 0.75 + 0.25, or 0.
    float powerFactor() const;
    void writeState(pf::net::StateStream& s);
    void readState(pf::net::StateStream& s, const pf::MessageSource& info);
};

}  // namespace space
