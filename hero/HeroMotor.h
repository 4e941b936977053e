#pragma once
// Turns keys, axes and the mouse into the hero's movement. All motion comes from velocity
// changes added every physics step against a high ground drag: the speed fields are per-step
// increments, and the drag bounds the speed that results.
#include <string>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Collider.h"
#include "platform/Layers.h"
#include "platform/Ref.h"

namespace pf {
class Rigidbody;
}

namespace hero {

class HeroClimb;
class HeroAnim;
class HeroPhysic;

class HeroMotor : public pf::Component {
public:
    using MoveState = motor::MoveState;

    bool canMove = true;
    bool canStopFast = true;
    uint32_t groundLayers = pf::kAllLayers;
    float speed = 0.7f;
    float sideSpeed = 0.6f;
    float walkSpeed = 0.31f;
    float sprintSpeed = 1.2f;
    float mouseRotSpeed = 1;
    float jumpPower = 1;
    float groundDrag = 6.5f;
    float airDrag = 0;
    float groundedOffsetRay = -0.1f;
    JumpDelegate doJumpDel;
    BalanceDelegate doBalanceDel;
    CombatDelegate doCombatDel;
    EvadeDelegate doEvadeDel;
    SneakDelegate doSneakDel;
    MoveState moveState = MoveState::Normal;
    float tapSpeed = 0.3f;
    bool isAfterTap = true;

    static constexpr float groundedDistance = 0.5f;
    static constexpr float inputThreshold = 0.01f;
    // Physics layer that marks balance beams.
    static constexpr int balanceLayer = pf::layers::kClimb;

    void start() override;
    void update() override;
    void fixedUpdate() override;

    // Whether the last physics step's ground ray hit.
    bool Grounded() const { return grounded; }

    void DoSetSpeed(float f);
    void DoSwitch(bool b);
    void DoReset(std::string s);
    void DoubleTap();
    pf::Vec3 ForwardVec(const pf::RaycastHit& hit) const;

    // Read-only views of the private state, for tools and tests.
    const pf::Vec3& evadeDirection() const { return evadeDir; }
    const std::string& lastDodgeKey() const { return lastKey; }
    bool dodging() const { return isDoubleTap; }
    float currentSpeed() const { return curSpeed; }
    bool speedDictated() const { return getsSpeed; }
    bool afterStop() const { return isAfterStop; }
    bool jumpAllowed() const { return canJump; }
    float lastTap() const { return lastTapTime; }

    static void describe(pf::ClassBuilder<HeroMotor>& c);

private:
    pf::Routine DTapCoolDown(float sec);
    pf::Routine StopCoolDown(float sec);
    pf::Routine JumpCoolDown(float sec);

    pf::Ref<pf::Rigidbody> rb;
    pf::Ref<HeroClimb> hClimb;
    pf::Ref<HeroAnim> hMotion;
    pf::Ref<HeroPhysic> hPhys;
    bool grounded = false;
    pf::Vec3 evadeDir{0, 0, 0};
    float lastTapTime = 0;
    bool isDoubleTap = false;
    std::string lastKey = " ";
    float curSpeed = 0;
    bool getsSpeed = false;
    bool isAfterStop = true;
    bool canJump = true;
    bool reportedNoBody_ = false;
};

}  // namespace hero
