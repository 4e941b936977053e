/*
 * Turns input into velocity changes on the hero's rigid body. The per-frame update handles
 * turning, mode keys and double taps and leaves its result in moveState, which the physics step
 * reads to choose a speed after probing the ground. A double tap starts a roll that shuts out
 * normal input in both until the animation side signals its end through DoSwitch. Signals from
 * animation, climbing and physics can also dictate a speed or put the mode back to normal, and
 * short timed routines restore the flags that hold back stopping and jumping.
 */
#include "hero/HeroMotor.h"

#include "hero/HeroAnim.h"
#include "hero/HeroClimb.h"
#include "hero/HeroPhysic.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace hero {

using pf::Key;
using pf::Vec3;

void HeroMotor::start() {
    rb = getComponent<pf::Rigidbody>();
    // Without a body the rest of the setup still runs, but fixedUpdate() returns at once, so
    // grounded stays false.
    if (pf::Rigidbody* body = rb.get()) {
        body->constraints = pf::constraints::FreezeRotation;  // only the components turn the hero
    } else {
        reportedNoBody_ = true;
        pf::log::error("HeroMotor on \"" + gameObject().name + "\": no rigid body on the object; the hero cannot move");
    }
    hClimb = getComponent<HeroClimb>();
    hMotion = getComponent<HeroAnim>();
    hPhys = getComponent<HeroPhysic>();
    // Each sibling component is optional; a missing one just means its signals do not arrive.
    if (HeroAnim* a = hMotion.get()) {
        a->doSpeedDel.subscribe(this, &HeroMotor::DoSetSpeed);
        a->doSwitchDel.subscribe(this, &HeroMotor::DoSwitch);
    }
    if (HeroPhysic* p = hPhys.get()) p->doPhysDel.subscribe(this, &HeroMotor::DoReset);
    if (HeroClimb* c = hClimb.get()) c->doClimbDel.subscribe(this, &HeroMotor::DoReset);
}

// ---- signal handlers ---------------------------------------------------------------------------

void HeroMotor::DoSetSpeed(float f) {
    // Holds for one physics step: fixedUpdate() skips its own choice of speed, and the jump with
    // it, while getsSpeed is set, then clears the flag. A sender that wants to keep control must
    // signal again for each step.
    curSpeed = f;
    getsSpeed = true;
}

// False ends the roll and gives control back to update() and fixedUpdate(). isAfterTap stays false
// for another 0.2 s, which keeps the instant stop from cutting off the roll's momentum.
void HeroMotor::DoSwitch(bool b) {
    isDoubleTap = b;
    isAfterTap = false;
    startRoutine(DTapCoolDown(0.2f));
}

void HeroMotor::DoReset(std::string s) {
    // Signals from two components arrive here, and other strings leave the mode alone. A "Land"
    // from HeroPhysic, for instance, does not break off a sprint, while the "End" of a ragdoll
    // does.
    if (s == "End" || s == "None" || s == "Edge" || s == "Ledge") moveState = MoveState::Normal;
}

// ---- every frame -------------------------------------------------------------------------------

void HeroMotor::update() {
    if (!canMove || isDoubleTap) return;
    pf::Input& in = world().input();
    pf::Transform& t = transform();
    // Holding the key suspends both mouse turning and double taps; the mode keys below still work.
    if (!in.getKey(Key::LeftShift)) {
        // Axis 0.5 at mouseRotSpeed 1 over 0.02 s gives 0.01 radians, turned into about 0.57
        // degrees for rotateAround().
        const float turn = in.getAxis("Mouse X") * mouseRotSpeed * world().time.dt();  // radians
        if (turn != 0) t.rotateAround(t.position(), t.up(), turn * pf::kRad2Deg);
        DoubleTap();
    }
    if (moveState == MoveState::Balancing) return;  // no mode key works on a beam

    // The chain handles at most one mode key per frame. Pressing a mode's own key again returns to
    // Normal, and another mode's key switches directly. Sprinting can only be toggled on the
    // ground and not out of sneaking.
    if (in.getKeyDown(Key::LeftShift) && moveState != MoveState::Sneaking && grounded) {
        moveState = moveState == MoveState::Sprinting ? MoveState::Normal : MoveState::Sprinting;
    } else if (in.getKeyDown(Key::X)) {
        moveState = moveState == MoveState::Walking ? MoveState::Normal : MoveState::Walking;
    } else if (in.getKeyDown(Key::V)) {
        // Remembered before moveState changes, because the signal has to report the new sneaking
        // state.
        const bool wasSneaking = moveState == MoveState::Sneaking;
        moveState = wasSneaking ? MoveState::Normal : MoveState::Sneaking;
        doSneakDel.raise(!wasSneaking);
    } else if (in.getKeyDown(Key::C)) {
        moveState = moveState == MoveState::CombatStance ? MoveState::Normal : MoveState::CombatStance;
        doCombatDel.raise();
    }
}

void HeroMotor::DoubleTap() {
    pf::Input& in = world().input();
    if (!(in.getKeyDown(Key::W) || in.getKeyDown(Key::S) || in.getKeyDown(Key::A) || in.getKeyDown(Key::D)))
        return;
    const float now = float(world().time.time);
    // With tapSpeed 0.3, presses at 10.0 and 10.2 s make a double tap and presses at 10.0 and 10.4
    // s do not. The axes at the second press decide the direction, and forward or back wins over
    // sideways.
    if (now - lastTapTime < tapSpeed) {
        const pf::Transform& t = transform();
        const float v = in.getAxis("Vertical"), h = in.getAxis("Horizontal");
        bool resolved = true;
        if (v < 0) {
            evadeDir = -t.forward();
            lastKey = "S";
        } else if (v > 0) {
            evadeDir = t.forward();
            lastKey = "W";
        } else if (h < 0) {
            evadeDir = -t.right();
            lastKey = "A";
        } else if (h > 0) {
            evadeDir = t.right();
            lastKey = "D";
        } else {
            resolved = false;
        }
        // Without a direction there is nothing to roll towards, and nothing would end the roll.
        if (resolved) {
            doEvadeDel.raise(lastKey);
            // Stays set until DoSwitch(false). Meanwhile update() returns early and fixedUpdate()
            // pushes along evadeDir.
            isDoubleTap = true;
            moveState = MoveState::Evade;
            isAfterTap = false;
        }
    }
    // Stored on each direction press, whether or not it rolled, so every press can be the first of
    // the next pair.
    lastTapTime = now;
}

// On flat ground the angle between forward and the normal is 90 degrees; on a 30 degree descent it
// is 60, so the downward direction is used. That vector is longer than one unit, and fixedUpdate()
// normalises the combined input afterwards.
Vec3 HeroMotor::ForwardVec(const pf::RaycastHit& hit) const {
    const pf::Transform& t = transform();
    // Ground falling away ahead by more than 22 degrees: follow it down.
    if (pf::angle(t.forward(), hit.normal) < 68.f) return t.forward() - t.up();
    return t.forward();
}

// ---- every physics step ------------------------------------------------------------------------

void HeroMotor::fixedUpdate() {
    pf::Rigidbody* body = rb.get();
    if (!body) return;
    pf::Input& in = world().input();
    pf::Transform& t = transform();
    const Vec3 up = t.up();

    // The offset is negative, so -0.1 starts the ray 0.1 above the hero's position, and its length
    // of 0.5 reaches 0.4 below. Starting higher keeps the origin out of the ground the hero stands
    // on.
    const Vec3 origin = t.position() + up * -groundedOffsetRay;
    const std::optional<pf::RaycastHit> ray = world().physics().raycast(origin, -up, groundedDistance, groundLayers);
    grounded = ray.has_value();
    // A miss leaves an empty hit, which is read only inside the grounded branch.
    const pf::RaycastHit hit = ray.value_or(pf::RaycastHit{});

    // Air drag also applies on the ground while canMove is false.
    float drag = airDrag;
    if (grounded && canMove) {
        if (isDoubleTap) {
            body->addForce(pf::normalize(evadeDir) * 0.7f, pf::ForceMode::VelocityChange);
        } else {
            const float v = in.getAxis("Vertical"), h = in.getAxis("Horizontal");
            const Vec3 input = ForwardVec(hit) * v + t.right() * h;
            if (!getsSpeed) {
                if (in.getButton("Jump") && canJump) {
                    // Adds a push of 0.4 along the present motion, whatever its speed, so a moving
                    // hero jumps further than a standing one.
                    body->addForce(up * jumpPower + pf::normalize(body->velocity()) / 2.5f,
                                   pf::ForceMode::VelocityChange);
                    doJumpDel.raise();
                    startRoutine(JumpCoolDown(0.7f));
                } else {
                    switch (moveState) {
                        case MoveState::Walking:
                        case MoveState::Sneaking: curSpeed = walkSpeed; break;
                        case MoveState::Sprinting: curSpeed = sprintSpeed; break;
                        default: curSpeed = speed; break;
                    }
                }
                // Direction overrides the mode: back uses walkSpeed, and any sideways input uses
                // sideSpeed, so sprinting diagonally forward runs at 0.6 instead of 1.2.
                if (v < 0)
                    curSpeed = walkSpeed;
                else if (h != 0)
                    curSpeed = sideSpeed;
            }
            // The threshold keeps a near-zero vector away from normalize(). Normalising also means
            // that diagonal input adds no extra speed.
            if (pf::magnitude(input) > inputThreshold) {
                body->addForce(pf::normalize(input) * curSpeed, pf::ForceMode::VelocityChange);
                if (in.getKeyUp(Key::W) && canStopFast) {
                    // While this is false the instant stop below is off, so for 0.7 s after W is
                    // released the hero is slowed by drag alone.
                    isAfterStop = false;
                    startRoutine(StopCoolDown(0.7f));
                }
            } else if (!in.getButton("Jump") && isAfterTap && isAfterStop) {
                // Only the horizontal part is cleared, so gravity keeps its effect. A running roll
                // or stop cooldown, or a held jump button, keeps this branch from being reached.
                const Vec3 vel = body->velocity();
                body->setVelocity({0, vel.y, 0});  // stop at once on the ground
            }
            pf::GameObject* ground = hit.gameObject.get();
            // moveState remembers the beam, so each signal is raised once per change. Leaving
            // needs ground on another layer: in the air this block does not run and the hero stays
            // Balancing.
            if (moveState == MoveState::Balancing) {
                if (ground && ground->layer() != balanceLayer) {
                    doBalanceDel.raise(false);
                    moveState = MoveState::Normal;
                }
            } else if (ground && ground->layer() == balanceLayer) {
                doBalanceDel.raise(true);
                moveState = MoveState::Balancing;
            }
        }
        drag = groundDrag;
    }
    body->drag = drag;
    // Cleared every step, so a dictated speed does not outlive its sender.
    getsSpeed = false;
}

// ---- timed sequences ---------------------------------------------------------------------------

pf::Routine HeroMotor::DTapCoolDown(float sec) {
    co_await pf::wait(sec);
    moveState = MoveState::Normal;
    isAfterTap = true;
}

pf::Routine HeroMotor::StopCoolDown(float sec) {
    // Overlapping calls run separately, so the first one to finish sets the flag.
    co_await pf::wait(sec);
    isAfterStop = true;
}

pf::Routine HeroMotor::JumpCoolDown(float sec) {
    canJump = true;
    co_await pf::wait(sec);
    canJump = false;
    co_await pf::wait(sec);
    canJump = true;
}

// ---- description -------------------------------------------------------------------------------

void HeroMotor::describe(pf::ClassBuilder<HeroMotor>& c) {
    c.field("canMove", &HeroMotor::canMove)
        .field("canStopFast", &HeroMotor::canStopFast)
        .field("groundLayers", &HeroMotor::groundLayers)
        .field("speed", &HeroMotor::speed)
        .field("sideSpeed", &HeroMotor::sideSpeed)
        .field("walkSpeed", &HeroMotor::walkSpeed)
        .field("sprintSpeed", &HeroMotor::sprintSpeed)
        .field("mouseRotSpeed", &HeroMotor::mouseRotSpeed)
        .field("jumpPower", &HeroMotor::jumpPower)
        .field("groundDrag", &HeroMotor::groundDrag)
        .field("airDrag", &HeroMotor::airDrag)
        .field("groundedOffsetRay", &HeroMotor::groundedOffsetRay)
        .field("moveState", &HeroMotor::moveState)
        .field("tapSpeed", &HeroMotor::tapSpeed)
        .field("isAfterTap", &HeroMotor::isAfterTap);
    c.message("DoSetSpeed", &HeroMotor::DoSetSpeed)
        .message("DoSwitch", &HeroMotor::DoSwitch)
        .message("DoReset", &HeroMotor::DoReset);
}

}  // namespace hero
