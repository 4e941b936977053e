// Climb detection: the per-frame dispatch, the climb key's sweep and the gap-ledge ray, and the
// exit from a climb. The moves and the timed decisions live in HeroClimbRoutines.cpp.
#include "hero/HeroClimb.h"

#include "hero/HeroMotor.h"
#include "hero/HeroSwim.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace hero {

using pf::Key;
using pf::Vec3;

void HeroClimb::start() {
    rb = getComponent<pf::Rigidbody>();
    climbState = ClimbState::None;
    world().physics().ignoreLayerCollision(kNoClimbContactLayer, kClimbLayer);
    hMove = getComponent<HeroMotor>();
    hSwim = getComponent<HeroSwim>();
    // Check() overwrites checkDistance, so the configured reach is kept here for restoring it.
    cacheDist = checkDistance;
}

// Detection runs before the moves, so a press can start a climb and take its first step in the
// same frame. Turning canClimb off skips both but does not leave a climb; that takes ExitClimb().
void HeroClimb::update() {
    if (!canClimb) return;
    Check();
    if (!isClimbing) return;
    switch (climbState) {
        case ClimbState::WallClimb: WallClimb(); break;
        case ClimbState::LedgeJump: LedgeJump(); break;
        case ClimbState::WallJump: WallJump(); break;
        case ClimbState::Climb: Climb(); break;
        case ClimbState::Edge: EdgeMovement(); break;
        case ClimbState::Top: PullUp(); break;
        case ClimbState::Corner: CornerLerp(climbSpeed); break;
        case ClimbState::Overhang: HoldOverhang(); return;
        case ClimbState::None:
            // A move ended the climb: leave it once.
            if (!reset) ExitClimb();
            return;
        case ClimbState::Prepare:
        case ClimbState::PreShort: return;  // a decision is running
    }
    // Re-arms the one-time exit above after a frame that ran a move.
    reset = false;
}

// ---- detection ---------------------------------------------------------------------------------

bool HeroClimb::grounded() const {
    const HeroMotor* m = hMove.get();
    return m && m->Grounded();
}

bool HeroClimb::swimming() const {
    const HeroSwim* s = hSwim.get();
    return s && s->isSwimming;
}

bool HeroClimb::named(const char* name) const {
    const pf::GameObject* o = curT.get();
    return o && o->name == name;
}

void HeroClimb::Check() {
    const HeroMotor* m = hMove.get();
    if (!world().input().getKeyDown(Key::E)) return;
    // A press counts only outside a climb or while hanging at an edge; in the other states a move
    // or decision is already in charge.
    if (climbState != ClimbState::None && climbState != ClimbState::Edge) return;
    if (!m || !m->isAfterTap) return;  // no climbing out of a dodge

    pf::Transform& t = transform();
    const Vec3 hands = t.position() + t.up() * heightOffsetToEdge;
    // The capsule lies level, reaching one metre ahead of and behind the hands, and is swept
    // upwards.
    const Vec3 p1 = hands + t.forward();
    const Vec3 p2 = hands - t.forward();

    // The result is not used: the sweep still runs, and a hold it finds replaces the gap jump.
    CheckLedge();

    // Falling or jumping, a ledge is caught only right at the hands.
    checkDistance = (!grounded() && climbState == ClimbState::None && !swimming()) ? 0.3f : cacheDist;
    const std::optional<pf::RaycastHit> hit =
        world().physics().capsuleCast(p1, p2, checkRadius, t.up(), checkDistance, climbLayers);
    pf::GameObject* obj = hit ? hit->gameObject.get() : nullptr;

    // Without a hit only a hanging hero goes on, since topCase() needs no object above him.
    if (!hit && climbState != ClimbState::Edge) return;
    if (hit && !isPullUp) {
        if (!obj) return;
        const std::string& name = obj->name;
        const bool ledge = name == kLedge || name == kLedgeTop || name == kLedgeTopOh || name == kLedgeOh;
        // The sweep may also hit the ledge already held; comparing with curT keeps the hero from
        // grabbing it again.
        if (ledge && obj != curT.get()) {
            ledgeCase(*hit, name);
        } else if (name == kWall || name == kArea) {
            wallCase(*hit, name);
        }
        return;
    }
    // With isPullUp set, even a hit on another ledge leads here, so the pull-up goes first.
    // Hanging from a plain ledge with nothing above, the press has no effect.
    if (hit || isPullUp || isWall) topCase();
}

// Bypasses takeHold(), so the hero keeps his own facing and no hand target is set.
bool HeroClimb::CheckLedge() {
    if (!grounded()) return false;
    pf::Transform& t = transform();
    const std::optional<pf::RaycastHit> hit =
        world().physics().raycast(t.position() + t.up() * 1.f, t.forward(), 1.f, climbLayers);
    pf::GameObject* obj = hit ? hit->gameObject.get() : nullptr;
    if (!obj || obj->name != kGapLedge) return false;
    isClimbing = true;
    if (pf::Rigidbody* body = rb.get()) body->isKinematic = true;
    if (HeroMotor* mv = hMove.get()) mv->canMove = false;
    isLedgeEnd = false;
    curT = obj;
    lastHeroPos = t.position();
    doClimbDel.raise("Ledge");
    climbState = ClimbState::LedgeJump;
    return true;
}

void HeroClimb::takeHold(const pf::RaycastHit& hit) {
    isClimbing = true;
    if (pf::Rigidbody* body = rb.get()) body->isKinematic = true;
    if (HeroMotor* m = hMove.get()) m->canMove = false;
    nextPoint = hit.point;
    lastT = curT;
    curT = hit.gameObject;
    if (pf::GameObject* o = curT.get()) transform().setRotation(o->transform().rotation());
    // ExitClimb() uses this flag and rot to stand the hero upright again.
    inClimbRot = true;
    rot = transform().rotation();
    holdFrame = world().time.frameCount;
}

// Airborne, the hero catches the ledge at once; from an edge a timed decision comes first; from
// the ground he jumps. Check() calls this only while isPullUp is false, so the flag needs only
// setting here. From the ground, climbObjectTopOh sets both flags and climbObjectOh only
// isOverhang.
void HeroClimb::ledgeCase(const pf::RaycastHit& hit, const std::string& name) {
    takeHold(hit);
    const bool top = name == kLedgeTop || name == kLedgeTopOh;
    const bool topOh = name == kLedgeTopOh;
    if (!grounded()) {
        if (climbState == ClimbState::None) {
            doClimbDel.raise("Catch");
            climbState = ClimbState::Climb;
            if (top) isPullUp = true;
            if (topOh) isOverhang = true;
        } else if (climbState == ClimbState::Edge) {
            // The swept distance picks the decision: a ledge 0.8 m up takes the short one, a ledge
            // 1.5 m up the longer Prepare().
            if (hit.distance <= 1.f) {
                if (!isPreShort) startPreShort(ClimbState::Climb);
            } else {
                if (!isPreparing) startPrepare();
                if (name == kLedgeOh) isOverhang = true;
            }
            if (top) isPullUp = true;
            if (topOh) isOverhang = true;
        }
        return;
    }
    doClimbDel.raise("WallJump");
    climbState = ClimbState::WallJump;
    if (top) isPullUp = true;
    if (topOh || name == kLedgeOh) isOverhang = true;
}

void HeroClimb::wallCase(const pf::RaycastHit& hit, const std::string& name) {
    takeHold(hit);
    if (name == kWall) {
        // Lets a later press while hanging reach topCase() even when the sweep finds nothing;
        // climbArea does not set it.
        isWall = true;
        if (!grounded() && !swimming()) {
            doClimbDel.raise("WallClimb");
            climbState = ClimbState::WallClimb;
        } else {
            doClimbDel.raise("WallJump");
            climbState = ClimbState::WallJump;
        }
        return;
    }
    if (!grounded() && !isPreShort) {
        startPreShort(ClimbState::WallJump);
    } else {
        // The wall-climbing pose shows while the hero first rises from the ground.
        doClimbDel.raise("WallClimb");
        climbState = ClimbState::WallJump;
    }
}

void HeroClimb::topCase() {
    isClimbing = true;
    lastHeroPos = transform().position();
    if (!isPreparing) startPreTop();
}

// ---- leaving -----------------------------------------------------------------------------------

void HeroClimb::cancelDecisions() {
    // A stopped routine cannot clear its own flag, and one left set would make ledgeCase(),
    // wallCase() or topCase() refuse the next decision.
    for (pf::RoutineId* id : {&prepareId, &preShortId, &preTopId, &overhangId}) {
        if (*id) stopRoutine(*id);
        *id = 0;
    }
    isPreparing = false;
    isPreShort = false;
    isOverhang = false;
}

bool HeroClimb::decisionPending() const {
    return prepareId != 0 || preShortId != 0 || preTopId != 0 || overhangId != 0;
}

void HeroClimb::ExitClimb() {
    // A decision still waiting would otherwise set a climbing state after the exit.
    cancelDecisions();
    if (!isClimbing && climbState == ClimbState::None) return;  // nothing to leave

    pf::Rigidbody* body = rb.get();
    // Must come before the push below, because a kinematic body does not respond to forces.
    if (body) body->isKinematic = false;
    if (HeroMotor* m = hMove.get()) m->canMove = true;
    atHangR = atHangL = isWall = isPullUp = false;
    // Forgetting the held object lets a later press grab the same ledge again.
    curT.reset();
    lastT.reset();
    if (body) body->addForce(pf::vec::down * 2.f, pf::ForceMode::VelocityChange);
    if (inClimbRot) {
        // Only the yaw survives: a hold pitched 20 degrees and facing 90 leaves the hero upright,
        // still facing 90.
        transform().setRotation(pf::euler(0, pf::eulerAngles(rot).y, 0));
        inClimbRot = false;
    }
    isClimbing = false;
    // Raised while climbState still has its old value, so listeners should go by the string or
    // isClimbing. HeroCamera::DoClimb() answers by restoring the chosen camera mode.
    doClimbDel.raise("None");
    climbState = ClimbState::None;
    reset = true;
}

void HeroClimb::describe(pf::ClassBuilder<HeroClimb>& c) {
    // After a sweep checkDistance holds the reach last used, 0.3 or the one saved in start(), so a
    // value set later is overwritten by the next sweep.
    c.field("canClimb", &HeroClimb::canClimb)
        .field("climbLayers", &HeroClimb::climbLayers)
        .field("climbSpeed", &HeroClimb::climbSpeed)
        .field("checkRadius", &HeroClimb::checkRadius)
        .field("checkDistance", &HeroClimb::checkDistance)
        .field("offsetToWall", &HeroClimb::offsetToWall)
        .field("heightOffsetToEdge", &HeroClimb::heightOffsetToEdge)
        .field("smoothDistanceSpeed", &HeroClimb::smoothDistanceSpeed)
        .field("cornerSideOffset", &HeroClimb::cornerSideOffset)
        .field("climbState", &HeroClimb::climbState)
        .field("edgeSpeed", &HeroClimb::edgeSpeed)
        .field("isClimbing", &HeroClimb::isClimbing);
    c.message("ExitClimb", &HeroClimb::ExitClimb);
}

}  // namespace hero
