/*
 * Keeps the hero's clips in step with one current state, mainState. The signal handlers mostly
 * just write the state fields; update() then picks the motion routine for mainState and
 * cross-fades clips, while fixedUpdate() makes the transitions that depend on touching the ground,
 * such as jump to landing. lateUpdate() twists the bones after the clips have posed them. awake()
 * has to fetch the clip player before MotionSettings() can set wrap modes and speeds, and start()
 * subscribes to the sibling components and finds the bones. Sneaking and dodging share
 * lastMainState as the state to return to.
 */
#include "hero/HeroAnim.h"

#include <cmath>
#include <optional>

#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/HeroPhysic.h"
#include "hero/HeroSwim.h"
#include "platform/ClipPlayer.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace hero {

using pf::Vec3;
using Wrap = pf::AnimationWrapMode;

namespace {

// Turns a unit vector towards another along the shorter arc.
Vec3 slerpDirection(const Vec3& from, const Vec3& to, float t) {
    // A zero vector has no direction, so the other one is the answer. Turning a by part of the
    // rotation towards b keeps the result at unit length, which mixing the components would not.
    Vec3 a = pf::normalize(from), b = pf::normalize(to);
    if (a == pf::vec::zero) return b;
    if (b == pf::vec::zero) return a;
    pf::Quat q = pf::fromToRotation(a, b);
    return pf::rotate(pf::slerp(pf::identity(), q, t), a);
}

constexpr const char* kLoopClips[] = {
    "balance_idle", "balance_jogging", "balance_turn_L", "balance_turn_R", "balance_walk",
    "climb_corner", "climb_edge", "climb_edgeShort", "climb_hang", "climb_hangL", "climb_hangR",
    "climb_hangShort", "climb_idle", "climb_wallclimb", "climb_walljump", "fall", "idle", "jogging",
    "walk", "run2", "shuffle", "sneak", "sneak_idle", "sneak_turn_L", "sneak_turn_R", "swim",
    "swim_backwards", "swim_forwards", "swim_left", "swim_right", "sword_idle", "sword_jogging",
    "sword_turn", "sword_turn_L", "sword_turn_R", "sword_walk", "turn", "turn_L", "turn_R"};
constexpr const char* kOnceClips[] = {
    "climb_1", "climb_2", "climb_3", "climb_preOh", "climb_prepare", "climb_prepare2",
    "climb_prepare3", "climb_preShort", "climb_preShort2", "climb_preShort3", "roll", "roll_back",
    "stand_up", "stand_up_back"};
constexpr const char* kClampClips[] = {
    "cliff_jump", "climb_catch", "climb_ledge", "climb_ledge2", "climb_ledge3", "climb_lift",
    "climb_overhang", "climb_overhang2", "climb_overhang3", "climb_short", "climb_short2",
    "climb_short3", "jump", "jump2", "land", "roll_impact", "roll_side_L", "roll_side_R", "stop",
    "sword_draw", "sword_holster", "sword_slash1", "sword_slash2", "sword_slash2.5", "sword_slash3",
    "sword_slash4", "sword_slash5", "sword_stop", "unarmed_kick1", "unarmed_kick2",
    "unarmed_punch1", "unarmed_punch2", "throw_shuriken"};
// These six are listed in kLoopClips too, so they loop as well as run 10 % faster.
constexpr const char* kQuickTurnClips[] = {"sneak_turn_L", "sneak_turn_R", "sword_turn_L",
                                           "sword_turn_R", "turn_L", "turn_R"};

}  // namespace

// ---- wiring -----------------------------------------------------------------------------------

void HeroAnim::awake() {
    a = getComponent<pf::ClipPlayer>();
    MotionSettings();
}

void HeroAnim::MotionSettings() {
    pf::ClipPlayer* p = a.get();
    if (!p) {
        // MotionSettings() is public and may run again, so the flag keeps the error to one report
        // per component.
        if (!reportedNoPlayer_) {
            reportedNoPlayer_ = true;
            pf::log::error("HeroAnim on \"" + gameObject().name +
                           "\": no clip player on the object; the hero shows no motions");
        }
        return;
    }
    for (const char* n : kQuickTurnClips) (*p)[n].speed = 1.1f;
    for (const char* n : kLoopClips) (*p)[n].wrapMode = Wrap::Loop;
    for (const char* n : kOnceClips) (*p)[n].wrapMode = Wrap::Once;
    for (const char* n : kClampClips) (*p)[n].wrapMode = Wrap::ClampForever;
}

void HeroAnim::start() {
    hero = &gameObject();
    rb = getComponent<pf::Rigidbody>();
    if (!a) a = getComponent<pf::ClipPlayer>();
    // aC names the clip whose time decides when an attack or roll is over. Without a player it
    // stays empty, and Movement() then skips the attack code.
    if (pf::ClipPlayer* p = a.get()) aC = p->defaultState() ? p->defaultClip : std::string("idle");
    impactM = "land";
    hMove = getComponent<HeroMotor>();
    hClimb = getComponent<HeroClimb>();
    hPhys = getComponent<HeroPhysic>();
    hSwim = getComponent<HeroSwim>();
    if (HeroMotor* m = hMove.get()) {
        m->doJumpDel.subscribe(this, &HeroAnim::DoJump);
        m->doBalanceDel.subscribe(this, &HeroAnim::DoBalance);
        m->doCombatDel.subscribe(this, &HeroAnim::DoCombat);
        m->doEvadeDel.subscribe(this, &HeroAnim::DoEvade);
        m->doSneakDel.subscribe(this, &HeroAnim::DoSneak);
    }
    if (HeroClimb* c = hClimb.get()) c->doClimbDel.subscribe(this, &HeroAnim::DoClimb);
    if (HeroSwim* s = hSwim.get()) s->doSwimDel.subscribe(this, &HeroAnim::DoSwim);
    if (HeroPhysic* ph = hPhys.get()) ph->doPhysDel.subscribe(this, &HeroAnim::DoPhysx);
    currRot = leanRot = 0;
    lastRootForward = transform().forward();
    // swordDrawn() reads the active flag of sword_Hand, so the sword has to start on the back for
    // the first finishToGround() to choose Normal.
    if (pf::GameObject* s = sword_Hand.get()) s->setActive(false);
    if (pf::GameObject* s = sword_Holster.get()) s->setActive(true);
    // mainState is left as configured. From its default, Falling, a hero that starts on the ground
    // passes through Landing to Normal.
    attackState = AttackState::None;
    evadeState = EvadeState::None;
    climbState = ClimbState::None;
    resolveBones();
}

void HeroAnim::resolveBones() {
    pf::Ref<pf::GameObject>* fields[4] = {&rootBone, &spine, &spine2, &head};
    const char* names[4] = {"root", "spine", "spine2", "head"};
    std::vector<pf::GameObject*> all;
    transform().descendants(all, false);
    std::string missing;
    // A bone assigned beforehand is kept and the search fills only the empty fields. The order of
    // names matters: lateUpdate() treats lean_[0] as the root and the rest as the upper body.
    for (int i = 0; i < 4; ++i) {
        if (!*fields[i])
            for (pf::GameObject* o : all)
                if (o->name == names[i]) *fields[i] = o;  // the last one in hierarchy order wins
        if (!*fields[i]) missing += missing.empty() ? names[i] : std::string(", ") + names[i];
        lean_[size_t(i)].bone = *fields[i];
    }
    if (!missing.empty() && !reportedBones_) {
        reportedBones_ = true;
        pf::log::warning("HeroAnim on \"" + gameObject().name + "\": no bone for " + missing +
                         "; the lean leaves it out");
    }
}

// ---- helpers ----------------------------------------------------------------------------------

bool HeroAnim::grounded() const {
    // Without a motor the hero counts as airborne, so fixedUpdate() never gets to its landing
    // code.
    HeroMotor* m = hMove.get();
    return m && m->Grounded();
}
bool HeroAnim::swimming() const {
    HeroSwim* s = hSwim.get();
    return s && s->isSwimming;
}
bool HeroAnim::swordDrawn() const {
    pf::GameObject* s = sword_Hand.get();
    return s && s->activeSelf();
}
float HeroAnim::axis(const char* name) const { return world().input().getAxis(name); }

pf::AnimationState& HeroAnim::clip(const std::string& name) {
    // Callers need a reference even when there is no player. It is reset on each request so that a
    // speed or time written by one caller does not reach the next.
    static pf::AnimationState detached;
    pf::ClipPlayer* p = a.get();
    if (!p) {
        detached = pf::AnimationState();
        return detached;
    }
    return (*p)[name];
}
void HeroAnim::crossFade(const std::string& name, float fade) {
    if (pf::ClipPlayer* p = a.get()) p->crossFade(name, fade);
}
bool HeroAnim::playing(const std::string& name) {
    pf::ClipPlayer* p = a.get();
    return p && p->isPlaying(name);
}

Vec3 HeroAnim::XZVelo() const {
    pf::Rigidbody* body = rb.get();
    // No body reads as standing still, which selects the idle and turning clips.
    if (!body) return pf::vec::zero;
    Vec3 v = body->velocity();
    v.y = 0;
    return v;
}

// The sword object in the hand decides the stance here, not the state the hero had before leaving
// the ground.
void HeroAnim::finishToGround() { mainState = swordDrawn() ? MainState::Combat : MainState::Normal; }

// ---- signal handlers ----------------------------------------------------------------------------

void HeroAnim::DoJump() {
    // The first physics steps after take-off may still report ground contact. Clearing canLand
    // makes fixedUpdate() let one such step pass instead of landing at once.
    canLand = false;
    mainState = MainState::Jumping;
    // Fall() checks its conditions when the timer fires, so a hero who is back on the ground by
    // then is left alone.
    invoke("Fall", clip("jump").length());
}

void HeroAnim::DoBalance(bool b) {
    if (b)
        mainState = MainState::Balance;
    else
        finishToGround();
}

void HeroAnim::DoSwim() {
    // Wading with ground contact is not swimming; fixedUpdate() likewise leaves Swimming on the
    // first grounded step.
    if (!grounded()) mainState = MainState::Swimming;
}

void HeroAnim::DoSneak(bool b) {
    if (b) {
        // Only the two standing stances are remembered. Combat, sneak on, sneak off ends in Combat
        // again, and a repeated sneak-on finds Sneak here and keeps the stored Combat.
        if (mainState == MainState::Normal || mainState == MainState::Combat) lastMainState = int(mainState);
        mainState = MainState::Sneak;
    } else if (lastMainState == int(MainState::Normal) || lastMainState == int(MainState::Combat)) {
        mainState = MainState(lastMainState);
    }
}

void HeroAnim::DoPhysx(std::string s) {
    if (s == "Start") {
        // ResetEvade() writes mainState from lastMainState, so it must run before Physic is set or
        // it would overwrite it.
        ResetEvade();
        mainState = MainState::Physic;
    } else if (s == "End") {
        finishToGround();
    } else if (s == "Front" || s == "Back") {
        // This selects the clip that update() plays while the state is Physic; the state itself
        // does not change.
        standUpM = s;
    } else if (s == "Roll_Impact") {
        // impactM stays in force until another signal replaces it. Dash() plays it, and
        // fixedUpdate() measures the end of the landing by it.
        impactM = "roll_impact";
    } else if (s == "Land") {
        impactM = "land";
    }
}

void HeroAnim::DoClimb(std::string s) {
    // An unknown name leaves climbState alone, but the hero still enters Climbing below. After
    // "None" that lasts until the next physics step, which moves on to a ground stance or, in the
    // air and not swimming, to Falling.
    if (std::optional<ClimbState> c = pf::enumFromName<ClimbState>(s)) {
        climbState = *c;
        switch (*c) {
            case ClimbState::None:
            case ClimbState::Overhang:
            case ClimbState::Climb: isShort = false; break;
            // Edge does not say what kind of ledge it is, so the last Short, Climb, Overhang or
            // None is remembered for it. Short followed by Edge hangs with climb_hangShort.
            case ClimbState::Short: isShort = true; break;
            // Releasing the flag lets the next Climb or Ledge pick a clip at once, even if an
            // earlier routine is still waiting.
            case ClimbState::Edge: climbMotion = false; break;
            default: break;
        }
    }
    mainState = MainState::Climbing;
}

void HeroAnim::DoEvade(std::string s) {
    // Another string is ignored unless a dodge is under way; then it keeps the current direction.
    if (s == "W")
        evadeState = EvadeState::Forward;
    else if (s == "S")
        evadeState = EvadeState::Backward;
    else if (s == "A")
        evadeState = EvadeState::Left;
    else if (s == "D")
        evadeState = EvadeState::Right;
    else if (evadeState == EvadeState::None)
        return;
    // A second dodge signal during a roll keeps the way back; remembering Evade itself would
    // leave the hero rolling in no direction for good.
    if (mainState != MainState::Evade) lastMainState = int(mainState);
    mainState = MainState::Evade;
}

void HeroAnim::ResetEvade() {
    doSwitchDel.raise(false);
    // Relies on lastMainState holding the state from before the dodge, which DoEvade() stores.
    // Zeroing both angles makes the next lean build up from an upright pose.
    mainState = MainState(lastMainState);
    currRot = leanRot = 0;
    evadeState = EvadeState::None;
}

void HeroAnim::Fall() {
    // Climbing, swimming, physics and dodging may all leave the ground without being a fall.
    // Jumping is not excluded, because the timer from DoJump() uses this very path to turn a jump
    // into a fall.
    if (!grounded() && climbState == ClimbState::None && !swimming() && mainState != MainState::Physic &&
        mainState != MainState::Evade)
        mainState = MainState::Falling;
}

void HeroAnim::DoLand() {
    canLand = false;
    mainState = MainState::Landing;
}

void HeroAnim::Land() {
    // Ends a landing early in the Normal stance; from any other state it acts as the end of a
    // dodge.
    if (mainState == MainState::Landing)
        mainState = MainState::Normal;
    else
        ResetEvade();
}

// ---- every frame ----------------------------------------------------------------------------------

void HeroAnim::update() {
    // The signal handlers keep changing the states while motions are off; just the clips and the
    // ground transitions pause.
    if (!useMotions) return;
    // The chosen routine asks for its clip again each frame. The end tests on clip time rely on a
    // repeated cross-fade carrying on with the clip rather than restarting it.
    switch (mainState) {
        case MainState::Normal: Movement(); break;
        case MainState::Jumping: JumpOff(); break;
        case MainState::Falling: FreeFall(); break;
        case MainState::Landing: Dash(); break;
        case MainState::Climbing: ClimbMovement(); break;
        case MainState::Swimming: SwimMovement(); break;
        case MainState::Balance: BalanceMovement(); break;
        case MainState::Physic:
            if (standUpM == "Front")
                crossFade("stand_up", 0.2f);
            else if (standUpM == "Back")
                crossFade("stand_up_back", 0.2f);
            break;
        case MainState::Sneak: Sneak(); break;
        case MainState::Evade: EvadeMotions(); break;
        case MainState::Combat: SwordMovement(); break;
    }
}

void HeroAnim::turnOnSpot(const char* left, const char* right, const char* idle, float idleFade) {
    const Vec3 fwd = transform().forward();
    // lastRootForward trails behind the real facing, and the gap tells that the hero is turning.
    // The turn clip is requested until the gap is down to 1 degree.
    if (pf::angle(lastRootForward, fwd) > 1.f) {
        const float mx = axis("Mouse X");
        if (mx < 0)
            crossFade(left, 0.4f);
        else if (mx > 0)
            crossFade(right, 0.4f);
        // The step is a share of the gap, so the catch-up slows as it closes. With shuffleSpeed 7
        // and a frame of 1/60 s the share is about 0.117, and a 20 degree gap shrinks to about
        // 17.7.
        lastRootForward = slerpDirection(lastRootForward, fwd, world().time.dt() * shuffleSpeed);
    } else {
        crossFade(idle, idleFade);
    }
}

void HeroAnim::Movement() {
    const Vec3 v = XZVelo();
    const float speed = pf::magnitude(v);
    pf::Input& in = world().input();
    if (attackState == AttackState::None && evadeState == EvadeState::None) {
        if (in.getKeyUp(pf::Key::W)) {
            // With the defaults the limit is 2.7 * 1.56, about 4.2: letting go of W at speed 5
            // plays the stop clip from the next frame, at speed 4 it does not.
            stopMotion = speed > runSpeed * stopMotionModifier;
        } else if (stopMotion && axis("Horizontal") == 0) {
            crossFade("stop", 0.3f);
            pf::AnimationState& st = clip("stop");
            stopMotion = st.time < st.length() - 0.01f;
            // Pressing W again races through the rest of the stop clip, so the hero is soon free
            // to run.
            st.speed = in.getKey(pf::Key::W) ? 100.f : 1.f;
        } else if (speed < walkSpeed) {
            turnOnSpot("turn_L", "turn_R", "idle", 0.4f);
        } else {
            const Vec3 fwd = transform().forward();
            // Without backward input, steps to the side and slightly back still play forwards. A
            // velocity 120 degrees off the facing gives 1.05, but with Vertical below 0 it gives
            // -1.05 and the clip runs in reverse.
            const float limit = axis("Vertical") < 0 ? 91.f : 140.f;
            const float s = pf::angle(fwd, v) > limit ? -1.05f : 1.05f;
            clip("jogging").speed = s;
            clip("walk").speed = s;
            crossFade("walk", 0.4f);
            // The later request takes over from the walk. With the defaults, speed 2 walks, 3 jogs
            // and 7 jogs at 1.5, which has to be set after the 1.05 above or it would be lost.
            if (speed >= runSpeed) crossFade("jogging", 0.4f);
            if (speed >= sprintSpeed) clip("jogging").speed = 1.5f;
            // Keeping the trail up to date while moving stops turnOnSpot() from replaying, at the
            // next halt, the turns made on the way.
            lastRootForward = fwd;
        }
    }
    if (!aC.empty()) {
        // Input comes first, so a press starts its clip in the same frame. beginAttack() has then
        // rewound that clip before UnarmedAttacks() tests whether it has ended.
        UnarmedLogic();
        UnarmedAttacks();
    }
}

void HeroAnim::Sneak() {
    const Vec3 v = XZVelo();
    const float speed = pf::magnitude(v);
    if (speed < walkSpeed) {
        turnOnSpot("sneak_turn_L", "sneak_turn_R", "sneak_idle", 0.3f);
    } else {
        const Vec3 fwd = transform().forward();
        clip("sneak").speed = pf::angle(fwd, v) > 91.f ? -1.f : 1.f;
        crossFade("sneak", 0.3f);
        lastRootForward = fwd;
    }
}

void HeroAnim::BalanceMovement() {
    if (attackState != AttackState::None || evadeState != EvadeState::None) return;
    const Vec3 v = XZVelo();
    const float speed = pf::magnitude(v);
    if (speed < walkSpeed) {
        turnOnSpot("balance_turn_L", "balance_turn_R", "balance_idle", 0.2f);
    } else {
        const Vec3 fwd = transform().forward();
        const float s = pf::angle(fwd, v) > 91.f ? -1.f : 1.f;
        clip("balance_jogging").speed = s;
        clip("balance_walk").speed = s;
        crossFade("balance_walk", 0.6f);
        if (speed >= runSpeed) crossFade("balance_jogging", 0.3f);
        lastRootForward = fwd;
    }
}

void HeroAnim::JumpOff() {
    // Pressing shift at any point of the jump switches to jump2, and releasing it does not switch
    // back; a grounded physics step clears the flag.
    if (world().input().getKey(pf::Key::LeftShift)) inSprintJump = true;
    const char* j = inSprintJump ? "jump2" : "jump";
    if (!playing(j)) crossFade(j, 0.2f);
}

void HeroAnim::FreeFall() { crossFade("fall", 0.4f); }

void HeroAnim::Dash() {
    // impactRoll makes fixedUpdate() hold the Landing state. A roll of 1.2 s holds it until 1.1 s;
    // the general test there, met from 0.9 s on, then ends the landing.
    if (playing("roll_impact")) {
        pf::AnimationState& im = clip(impactM);
        impactRoll = im.time < im.length() - 0.1f;
    } else {
        impactRoll = false;
    }
    crossFade(impactM, 0.3f);
}

void HeroAnim::SwimMovement() {
    const float h = axis("Horizontal"), v = axis("Vertical");
    // Forward and backward input win over sideways input, so a diagonal stroke uses the forward or
    // backward clip.
    if (h == 0 && v == 0)
        crossFade("swim", 0.5f);
    else if (v > 0)
        crossFade("swim_forwards", 0.5f);
    else if (v < 0)
        crossFade("swim_backwards", 0.5f);
    else if (h < 0)
        crossFade("swim_left", 0.5f);
    else
        crossFade("swim_right", 0.5f);
    if (evadeState != EvadeState::None) ResetEvade();
}

void HeroAnim::ClimbMovement() {
    const float h = axis("Horizontal");
    switch (climbState) {
        case ClimbState::WallClimb: {
            const float v = axis("Vertical");
            // Speed 0 freezes the climber in mid-pose when there is no input, and -1 plays the
            // climb in reverse for going down.
            clip("climb_wallclimb").speed = v == 0 ? 0.f : (v > 0 ? 1.f : -1.f);
            crossFade("climb_wallclimb", 0.4f);
            break;
        }
        case ClimbState::WallJump: crossFade("climb_walljump", 0.4f); break;
        case ClimbState::Overhang:
            // The flag stays set while a picked clip runs. Without this test a new random clip
            // would be started each frame; with it, another is drawn once the last has finished.
            if (!overhangMotion)
                startRoutine(RandomClip(RandomGroup::Overhang, "climb_overhang", "climb_overhang2", "climb_overhang3"));
            break;
        case ClimbState::Prepare:
            if (!prepareMotion)
                startRoutine(RandomClip(RandomGroup::Prepare, "climb_prepare", "climb_prepare2", "climb_prepare3"));
            break;
        case ClimbState::PreShort:
            if (!preShortMotion)
                startRoutine(RandomClip(RandomGroup::PreShort, "climb_preShort", "climb_preShort2", "climb_preShort3"));
            break;
        case ClimbState::PreOh: crossFade("climb_preOh", 0.3f); break;
        case ClimbState::Ledge:
            if (!climbMotion) {
                startRoutine(RandomClip(RandomGroup::Climb, "climb_ledge", "climb_ledge2", "climb_ledge3"));
                for (const char* n : {"climb_ledge", "climb_ledge2", "climb_ledge3"}) clip(n).speed = 1.1f;
            }
            break;
        case ClimbState::Catch: crossFade("climb_catch", 0.f); break;
        case ClimbState::Climb:
            // Climb and Ledge share climbMotion, so one waits for a clip of the other to finish
            // unless Edge has cleared the flag in between.
            if (!climbMotion) startRoutine(RandomClip(RandomGroup::Climb, "climb_1", "climb_2", "climb_3"));
            break;
        case ClimbState::Short:
            if (!shortMotion)
                startRoutine(RandomClip(RandomGroup::Short, "climb_short", "climb_short2", "climb_short3"));
            break;
        case ClimbState::Edge:
            if (h == 0) {
                crossFade(isShort ? "climb_hangShort" : "climb_hang", 0.15f);
            } else {
                crossFade(isShort ? "climb_edgeShort" : "climb_edge", 0.2f);
                // The corner clip gets the direction here as well, because the Corner state sets
                // no speed and plays in the direction last used along the edge.
                const float s = h > 0 ? 1.f : -1.f;
                for (const char* n : {"climb_corner", "climb_edgeShort", "climb_edge"}) clip(n).speed = s;
            }
            break;
        case ClimbState::Corner: crossFade("climb_corner", 0.4f); break;
        case ClimbState::HangL: crossFade("climb_hangL", 0.3f); break;
        case ClimbState::HangR: crossFade("climb_hangR", 0.3f); break;
        case ClimbState::Top: crossFade("climb_lift", 0.2f); break;
        case ClimbState::None: break;
    }
}

bool& HeroAnim::groupFlag(RandomGroup group) {
    switch (group) {
        case RandomGroup::Climb: return climbMotion;
        case RandomGroup::Prepare: return prepareMotion;
        case RandomGroup::PreShort: return preShortMotion;
        case RandomGroup::Short: return shortMotion;
        case RandomGroup::Overhang: break;
    }
    return overhangMotion;
}

// The names are taken by value because the routine outlives the call: references to the caller's
// temporary strings would dangle after the wait.
pf::Routine HeroAnim::RandomClip(RandomGroup group, std::string a1, std::string a2, std::string a3) {
    groupFlag(group) = true;
    const int pick = world().random().range(1, 4);  // 1..3
    const std::string& chosen = pick == 1 ? a1 : pick == 2 ? a2 : a3;
    crossFade(chosen, 0.1f);
    co_await pf::wait(clip(chosen).length());
    groupFlag(group) = false;
}

void HeroAnim::EvadeMotions() {
    switch (evadeState) {
        case EvadeState::Forward:
            if (grounded()) {
                crossFade("roll", 0.2f);
                // Storing the name lets the shared test below read the time of the roll being
                // played.
                aC = "roll";
            } else if (!playing("roll")) {
                crossFade("cliff_jump", 0.4f);
            }
            break;
        case EvadeState::Backward:
            crossFade("roll_back", 0.1f);
            aC = "roll_back";
            break;
        case EvadeState::Left:
            crossFade("roll_side_L", 0.2f);
            aC = "roll_side_L";
            break;
        case EvadeState::Right:
            crossFade("roll_side_R", 0.1f);
            aC = "roll_side_R";
            break;
        case EvadeState::None: return;
    }
    if (aC.empty()) return;
    pf::AnimationState& c = clip(aC);
    // Ending 0.1 s early catches the roll before a play-once clip runs out: a 0.9 s roll hands
    // back control at 0.8 s.
    if (c.time >= c.length() - 0.1f) ResetEvade();
}

// ---- every physics step ---------------------------------------------------------------------------

void HeroAnim::fixedUpdate() {
    if (!useMotions) return;
    if (!grounded()) {
        // A step in the air proves the take-off, so the next ground contact may land. The change
        // to Falling is left to the timer; other states try Fall() right away, as when walking off
        // a ledge.
        if (mainState == MainState::Jumping)
            canLand = true;
        else
            Fall();
        return;
    }
    inSprintJump = false;
    // Runs before the transitions below, so the step that enters Landing does not yet send the
    // landing speed; the next grounded step does.
    AtKStateSpeedSender();
    switch (mainState) {
        case MainState::Jumping:
            // One grounded step is forgiven after DoJump(). If the hero has not left the ground by
            // the following step, the jump falls through to Landing.
            if (!canLand) {
                canLand = true;
                break;
            }
            [[fallthrough]];
        case MainState::Falling:
            canLand = false;
            mainState = MainState::Landing;
            break;
        case MainState::Landing: {
            if (impactRoll) break;
            pf::AnimationState& im = clip(impactM);
            // A fast arrival cuts the impact clip short: with walkSpeed 0.5 the limit is 5.
            // Otherwise the state ends 0.3 s before the clip does.
            if (pf::magnitude(XZVelo()) > walkSpeed * 10 || im.time >= im.length() - 0.3f) finishToGround();
            break;
        }
        case MainState::Climbing:
            if (climbState == ClimbState::None) finishToGround();
            break;
        case MainState::Swimming: finishToGround(); break;
        default: break;
    }
}

void HeroAnim::AtKStateSpeedSender() {
    if (doSpeedDel.empty()) return;
    switch (attackState) {
        case AttackState::Attack_L1:
        case AttackState::Attack_L3: doSpeedDel.raise(0.2f); break;
        case AttackState::Attack_L2:
        case AttackState::Unarmed_L1:
        case AttackState::Unarmed_L2: doSpeedDel.raise(0.3f); break;
        case AttackState::Attack_R2: doSpeedDel.raise(0.5f); break;
        case AttackState::Unarmed_R2: doSpeedDel.raise(0.f); break;
        case AttackState::Attack_R1:
        case AttackState::Attack_R3:
        case AttackState::Unarmed_R1:
        case AttackState::DrawSword:
        case AttackState::ThrowShuriken: doSpeedDel.raise(0.1f); break;
        case AttackState::None:
            // Outside attacks a speed is sent just for the landing, where 0 holds the hero in
            // place; other states send nothing.
            if (mainState == MainState::Landing) doSpeedDel.raise(0.f);
            break;
    }
}

// ---- after posing: the procedural lean ------------------------------------------------------------

void HeroAnim::takeOffLean() {
    // Only from a bone that still holds exactly what the lean left: a clip that re-posed it, or
    // a ragdoll body that has moved it since, owns the bone now.
    for (LeanBone& b : lean_) {
        pf::GameObject* o = b.bone.get();
        // Exact comparison works because left was read back from the transform after turning it,
        // so an untouched bone returns the same value.
        if (o && b.applied && o->transform().localRotation() == b.left) o->transform().setLocalRotation(b.base);
        b.applied = false;
    }
}

void HeroAnim::lateUpdate() {
    // Must come before the bases are stored again. On a bone that no clip re-poses, a 10 degree
    // twist would otherwise become 20 in the next frame and 30 in the one after.
    takeOffLean();
    if (!useMotions || !useProceduralMotions) return;

    const pf::Transform& h = transform();
    const Vec3 v = XZVelo();
    const float speed = pf::magnitude(v);
    Vec3 flatFwd = h.forward();
    flatFwd.y = 0;
    float ang = pf::angle(v, flatFwd);
    const float dt = world().time.dt();
    if (speed >= 1) {
        // The angle has no sign by itself; nearer to the left side than to the right makes it
        // negative.
        if (pf::angle(v, -h.right()) < pf::angle(v, h.right())) ang = -ang;
        if (std::abs(ang) > 91) {
            if (axis("Vertical") < 0)
                ang += ang > 0 ? -180.f : 180.f;
            else if (v.z < 0 && axis("Horizontal") == 0)
                ang = 0;
        }
        // The bank follows the angle only when running without sideways input; at other times at
        // speed 1 or above it keeps its last value.
        if (speed >= runSpeed && axis("Horizontal") == 0) leanRot = pf::lerp(leanRot, ang, dt * rotateSpeed);
    } else {
        currRot = leanRot = ang = 0;
    }

    // The old lean is already off at this point, so a jumping or dodging hero shows the pure clip
    // pose.
    if (!grounded() || evadeState != EvadeState::None) return;
    currRot = pf::lerp(currRot, ang, dt * rotateSpeed);
    for (LeanBone& b : lean_)
        if (pf::GameObject* o = b.bone.get()) b.base = o->transform().localRotation();
    const Vec3 up = h.up(), fwd = h.forward();
    if (pf::GameObject* r = lean_[0].bone.get()) {
        pf::Transform& t = r->transform();
        // The root banks by 0.3 of leanRot, so 20 gives 6 degrees, and then takes the whole twist
        // about the hero's own up axis.
        t.rotateAround(t.position(), fwd, leanRot * 0.3f);
        t.rotateAround(t.position(), up, currRot);
    }
    // The upper body turns back against the root. If the bones form one chain, a twist of 30
    // degrees leaves 21 at the spine, 12 at spine2 and 3 at the head, which keeps looking nearly
    // ahead.
    for (size_t i = 1; i < lean_.size(); ++i)
        if (pf::GameObject* o = lean_[i].bone.get()) {
            pf::Transform& t = o->transform();
            t.rotateAround(t.position(), up, currRot * -0.3f);
        }
    for (LeanBone& b : lean_)
        if (pf::GameObject* o = b.bone.get()) {
            // Read back after the turning is done, as takeOffLean() needs the stored value to
            // match the transform exactly.
            b.left = o->transform().localRotation();
            b.applied = true;
        }
}

// ---- description ----------------------------------------------------------------------------------

void HeroAnim::describe(pf::ClassBuilder<HeroAnim>& c) {
    c.field("useMotions", &HeroAnim::useMotions)
        .field("walkSpeed", &HeroAnim::walkSpeed)
        .field("runSpeed", &HeroAnim::runSpeed)
        .field("sprintSpeed", &HeroAnim::sprintSpeed)
        .field("rotateSpeed", &HeroAnim::rotateSpeed)
        .field("shuffleSpeed", &HeroAnim::shuffleSpeed)
        .field("stopMotionModifier", &HeroAnim::stopMotionModifier)
        .field("mainState", &HeroAnim::mainState)
        .field("attackState", &HeroAnim::attackState)
        .field("evadeState", &HeroAnim::evadeState)
        .field("climbState", &HeroAnim::climbState)
        .field("sword_Hand", &HeroAnim::sword_Hand)
        .field("sword_Holster", &HeroAnim::sword_Holster)
        .field("useProceduralMotions", &HeroAnim::useProceduralMotions)
        .field("rootBone", &HeroAnim::rootBone)
        .field("spine", &HeroAnim::spine)
        .field("spine2", &HeroAnim::spine2)
        .field("head", &HeroAnim::head);
    // Callers find these handlers by string, so a renamed method needs its old string kept or the
    // callers changed; DoJump() itself passes "Fall" to invoke().
    c.message("DoJump", &HeroAnim::DoJump)
        .message("DoBalance", &HeroAnim::DoBalance)
        .message("DoSwim", &HeroAnim::DoSwim)
        .message("DoSneak", &HeroAnim::DoSneak)
        .message("DoPhysx", &HeroAnim::DoPhysx)
        .message("DoClimb", &HeroAnim::DoClimb)
        .message("DoEvade", &HeroAnim::DoEvade)
        .message("DoCombat", &HeroAnim::DoCombat)
        .message("Fall", &HeroAnim::Fall)
        .message("Land", &HeroAnim::Land)
        .message("DoLand", &HeroAnim::DoLand)
        .message("ResetEvade", &HeroAnim::ResetEvade);
}

}  // namespace hero
