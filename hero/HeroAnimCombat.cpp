// The fighting half of the hero's animation state machine: drawing and holstering the sword,
// the sword stance, and the unarmed and sword attack chains. Attacks are motions only; the
// speed they dictate reaches the motor through AtKStateSpeedSender().
#include "hero/HeroAnim.h"
#include "hero/HeroMotor.h"
#include "platform/ClipPlayer.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace hero {

using pf::Vec3;

namespace {

// Chained presses count only once the current clip has played this long.
constexpr float kSecondHitAfter = 0.4f;
constexpr float kThirdHitAfter = 0.5f;
// An attack is over this close to the end of its clip.
constexpr float kAttackTail = 0.1f;

struct AttackClip {
    const char* clip;
    float fade;
};

const AttackClip* unarmedClip(anim::AttackState s) {
    using A = anim::AttackState;
    static const AttackClip l1{"unarmed_punch1", 0.2f}, l2{"unarmed_punch2", 0.1f},
        r1{"unarmed_kick1", 0.2f}, r2{"unarmed_kick2", 0.1f}, draw{"sword_holster", 0.3f},
        shuriken{"throw_shuriken", 0.3f};
    switch (s) {
        case A::Unarmed_L1: return &l1;
        case A::Unarmed_L2: return &l2;
        case A::Unarmed_R1: return &r1;
        case A::Unarmed_R2: return &r2;
        case A::DrawSword: return &draw;
        case A::ThrowShuriken: return &shuriken;
        default: return nullptr;
    }
}

const AttackClip* swordClip(anim::AttackState s) {
    using A = anim::AttackState;
    static const AttackClip l1{"sword_slash1", 0.1f}, l2{"sword_slash2", 0.2f}, l3{"sword_slash2.5", 0.1f},
        r1{"sword_slash3", 0.1f}, r2{"sword_slash4", 0.2f}, r3{"sword_slash5", 0.2f}, draw{"sword_draw", 0.3f};
    switch (s) {
        case A::Attack_L1: return &l1;
        case A::Attack_L2: return &l2;
        case A::Attack_L3: return &l3;
        case A::Attack_R1: return &r1;
        case A::Attack_R2: return &r2;
        case A::Attack_R3: return &r3;
        case A::DrawSword: return &draw;
        default: return nullptr;
    }
}

}  // namespace

// ---- the sword --------------------------------------------------------------------------------

void HeroAnim::DoCombat() {
    if (!grounded() || climbState != ClimbState::None || isSwordSwitch) return;
    if (mainState == MainState::Combat) {
        switchRoutine_ = startRoutine(SwordSwitch(sword_Holster, sword_Hand, 0.4f));
        mainState = MainState::Normal;
    } else {
        switchRoutine_ = startRoutine(SwordSwitch(sword_Hand, sword_Holster, 0.4f));
        mainState = MainState::Combat;
    }
}

pf::Routine HeroAnim::SwordSwitch(pf::Ref<pf::GameObject> go_On, pf::Ref<pf::GameObject> go_Off, float seconds) {
    isSwordSwitch = true;
    switchOn_ = go_On;
    switchOff_ = go_Off;
    switchSwapped_ = false;
    co_await pf::wait(seconds);
    if (pf::GameObject* o = go_On.get()) o->setActive(true);
    if (pf::GameObject* o = go_Off.get()) o->setActive(false);
    switchSwapped_ = true;
    co_await pf::wait(1.0);
    isSwordSwitch = false;
}

void HeroAnim::onDisable() {
    // Deactivating the hero stops its routines; a switch cut off half way is completed here,
    // or the sword would be stuck between hand and back and C would never work again.
    if (!isSwordSwitch || world().routineRunning(switchRoutine_)) return;
    if (!switchSwapped_) {
        if (pf::GameObject* o = switchOn_.get()) o->setActive(true);
        if (pf::GameObject* o = switchOff_.get()) o->setActive(false);
    }
    isSwordSwitch = false;
    switchSwapped_ = true;
}

void HeroAnim::beginAttack(AttackState s, bool sword) {
    if (attackState == s) return;
    attackState = s;
    // A clip of the same attack that ended moments ago is still fading out at its end; the
    // cross-fade would keep that time and end the new attack in the frame it starts.
    const AttackClip* c = sword ? swordClip(s) : unarmedClip(s);
    if (c) clip(c->clip).time = 0;
}

// ---- unarmed --------------------------------------------------------------------------------------

void HeroAnim::UnarmedLogic() {
    pf::Input& in = world().input();
    const float t = clip(aC).time;
    if (in.getButtonDown("Fire1")) {
        if (attackState != AttackState::Unarmed_L1)
            beginAttack(AttackState::Unarmed_L1, false);
        else if (t > kSecondHitAfter)
            beginAttack(AttackState::Unarmed_L2, false);
    } else if (in.getButtonDown("Fire2")) {
        if (attackState == AttackState::Unarmed_R1) {
            if (t > kSecondHitAfter) beginAttack(AttackState::Unarmed_R2, false);
        } else if (attackState != AttackState::Unarmed_R2) {
            beginAttack(AttackState::Unarmed_R1, false);
        }
    } else if (in.getKeyDown(pf::Key::C)) {
        beginAttack(AttackState::DrawSword, false);
    } else if (in.getKeyDown(pf::Key::T)) {
        beginAttack(AttackState::ThrowShuriken, false);
    }
}

void HeroAnim::UnarmedAttacks() {
    if (attackState == AttackState::None) return;
    if (const AttackClip* c = unarmedClip(attackState)) {
        crossFade(c->clip, c->fade);
        aC = c->clip;
    }
    pf::AnimationState& s = clip(aC);
    if (s.time > s.length() - kAttackTail) attackState = AttackState::None;
}

// ---- the sword stance -------------------------------------------------------------------------------

void HeroAnim::SwordMovement() {
    const Vec3 v = XZVelo();
    const float speed = pf::magnitude(v);
    pf::Input& in = world().input();
    if (attackState == AttackState::None && evadeState == EvadeState::None) {
        if (in.getKeyUp(pf::Key::W)) {
            stopMotionSword = speed > runSpeed * stopMotionModifier;
        } else if (stopMotionSword && axis("Horizontal") == 0) {
            crossFade("sword_stop", 0.3f);
            pf::AnimationState& st = clip("sword_stop");
            stopMotionSword = st.time < st.length() - 0.01f;
            st.speed = in.getKey(pf::Key::W) ? 100.f : 1.f;
        } else if (speed < walkSpeed) {
            turnOnSpot("sword_turn_L", "sword_turn_R", "sword_idle", 0.4f);
        } else {
            const Vec3 fwd = transform().forward();
            const float s = pf::angle(fwd, v) > 91.f ? -1.f : 1.f;
            clip("sword_jogging").speed = s;
            clip("sword_walk").speed = s;
            crossFade("sword_walk", 0.4f);
            if (speed >= runSpeed) crossFade("sword_jogging", 0.4f);
            if (speed >= sprintSpeed) clip("sword_jogging").speed = 1.5f;
            lastRootForward = fwd;
        }
    }
    if (!aC.empty()) {
        SwordLogic();
        SwordAttacks();
    }
}

void HeroAnim::SwordLogic() {
    // The slashes exist for the blade trail; without a listener they never start.
    if (doMeleeDel.empty()) return;
    pf::Input& in = world().input();
    const float t = clip(aC).time;
    // One chain: first, second and third state with their melee values.
    auto chain = [&](AttackState s1, AttackState s2, AttackState s3, const char* v1, const char* v2,
                     const char* v3) {
        if (attackState == s3) return;
        if (attackState == s2) {
            if (t > kThirdHitAfter) {
                beginAttack(s3, true);
                doMeleeDel.raise(v3);
            }
        } else if (attackState != s1) {
            beginAttack(s1, true);
            doMeleeDel.raise(v1);
        } else if (t > kSecondHitAfter) {
            beginAttack(s2, true);
            doMeleeDel.raise(v2);
        }
    };
    if (in.getButtonDown("Fire1"))
        chain(AttackState::Attack_L1, AttackState::Attack_L2, AttackState::Attack_L3, "Atk_L1", "Atk_L2", "Atk_L3");
    else if (in.getButtonDown("Fire2"))
        chain(AttackState::Attack_R1, AttackState::Attack_R2, AttackState::Attack_R3, "Atk_R1", "Atk_R2", "Atk_R3");
    else if (in.getKeyDown(pf::Key::C))
        beginAttack(AttackState::DrawSword, true);
}

void HeroAnim::SwordAttacks() {
    if (const AttackClip* c = swordClip(attackState)) {
        crossFade(c->clip, c->fade);
        aC = c->clip;
    }
    pf::AnimationState& s = clip(aC);
    if (s.time > s.length() - kAttackTail) {
        attackState = AttackState::None;
        if (!doMeleeDel.empty()) doMeleeDel.raise("None");
    }
}

}  // namespace hero
