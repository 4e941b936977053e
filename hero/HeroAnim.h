#pragma once
// The hero's animation state machine: follows the motor, physics, climbing and swimming
// signals and grounding, cross-fades the clip player to the motion that fits the state and the
// measured velocity, adds a procedural lean after posing, and dictates the motor's speed while
// attacking or landing.
#include <array>
#include <string>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class ClipPlayer;
class AnimationState;
class Rigidbody;
}  // namespace pf

namespace hero {

class HeroMotor;
class HeroClimb;
class HeroPhysic;
class HeroSwim;

class HeroAnim : public pf::Component {
public:
    using MainState = anim::MainState;
    using AttackState = anim::AttackState;
    using EvadeState = anim::EvadeState;
    using ClimbState = anim::ClimbState;

    bool useMotions = true;
    float walkSpeed = 0.5f;
    float runSpeed = 2.7f;
    float sprintSpeed = 6;
    float rotateSpeed = 3;
    float shuffleSpeed = 7;
    float stopMotionModifier = 1.56f;
    MainState mainState = MainState::Falling;
    AttackState attackState = AttackState::None;
    EvadeState evadeState = EvadeState::None;
    ClimbState climbState = ClimbState::None;
    pf::Ref<pf::GameObject> sword_Hand;
    pf::Ref<pf::GameObject> sword_Holster;
    bool useProceduralMotions = true;
    // Bones moved by the lean; an empty one is looked up by its usual name under the hero.
    pf::Ref<pf::GameObject> rootBone;
    pf::Ref<pf::GameObject> spine;
    pf::Ref<pf::GameObject> spine2;
    pf::Ref<pf::GameObject> head;
    MotionSendSpeedDelegate doSpeedDel;
    EvadeSwitchDelegate doSwitchDel;
    MeleeDelegate doMeleeDel;

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void lateUpdate() override;

    // The hero's rigid-body velocity without its vertical part.
    pf::Vec3 XZVelo() const;

    // ---- signal handlers ----
    void DoJump();
    void DoBalance(bool b);
    void DoSwim();
    void DoSneak(bool b);
    void DoPhysx(std::string s);
    void DoClimb(std::string s);
    void DoEvade(std::string s);
    void DoCombat();

    // ---- operations (also reachable by name from clip events) ----
    void Fall();
    void Land();
    void DoLand();
    void ResetEvade();
    void MotionSettings();
    void AtKStateSpeedSender();
    // Swaps the sword objects after `seconds`; another switch is refused until 1 s later.
    pf::Routine SwordSwitch(pf::Ref<pf::GameObject> go_On, pf::Ref<pf::GameObject> go_Off, float seconds);
    void onDisable() override;

    // Read-only views of the private state, for tools and tests.
    const std::string& standUpMotion() const { return standUpM; }
    const std::string& impactMotion() const { return impactM; }
    const std::string& actionClip() const { return aC; }
    bool mayLand() const { return canLand; }
    bool sprintJump() const { return inSprintJump; }
    bool stopMotionPlaying() const { return stopMotion; }
    bool impactRollPlaying() const { return impactRoll; }
    bool shortLedge() const { return isShort; }
    bool swordSwitching() const { return isSwordSwitch; }
    bool swordStopPlaying() const { return stopMotionSword; }
    int lastMainStateValue() const { return lastMainState; }
    float twist() const { return currRot; }
    float bank() const { return leanRot; }
    const pf::Vec3& rememberedForward() const { return lastRootForward; }

    static void describe(pf::ClassBuilder<HeroAnim>& c);

private:
    void Movement();
    void Sneak();
    void JumpOff();
    void FreeFall();
    void Dash();
    void ClimbMovement();
    void SwimMovement();
    void BalanceMovement();
    void EvadeMotions();
    // Sword stance and attacks (HeroAnimCombat.cpp).
    void SwordMovement();
    void SwordLogic();
    void SwordAttacks();
    void UnarmedLogic();
    void UnarmedAttacks();
    // Enters an attack: its clip starts from the beginning even if it is still fading out.
    void beginAttack(AttackState s, bool sword);

    // Turning on the spot with the given clips while standing.
    void turnOnSpot(const char* left, const char* right, const char* idle, float idleFade);
    void finishToGround();
    bool grounded() const;
    bool swimming() const;
    bool swordDrawn() const;
    float axis(const char* name) const;
    pf::AnimationState& clip(const std::string& name);
    void crossFade(const std::string& name, float fade);
    bool playing(const std::string& name);

    enum class RandomGroup { Climb, Prepare, PreShort, Short, Overhang };
    pf::Routine RandomClip(RandomGroup group, std::string a1, std::string a2, std::string a3);
    bool& groupFlag(RandomGroup group);

    // Lean bookkeeping: the last lean comes off before the next one, and when the lean is
    // switched off, from every bone nothing has re-posed since.
    struct LeanBone {
        pf::Ref<pf::GameObject> bone;
        pf::Quat base{1, 0, 0, 0};
        pf::Quat left{1, 0, 0, 0};
        bool applied = false;
    };
    void resolveBones();
    void takeOffLean();

    pf::Ref<pf::GameObject> hero;
    pf::Ref<pf::ClipPlayer> a;
    pf::Ref<pf::Rigidbody> rb;
    float currRot = 0;
    float leanRot = 0;
    pf::Vec3 lastRootForward{0, 0, 1};
    pf::Ref<HeroMotor> hMove;
    pf::Ref<HeroClimb> hClimb;
    pf::Ref<HeroPhysic> hPhys;
    pf::Ref<HeroSwim> hSwim;
    bool canLand = true;
    bool inSprintJump = false;
    bool stopMotion = false;
    bool stopMotionSword = false;
    bool impactRoll = false;
    std::string impactM;
    std::string aC;
    bool climbMotion = false;
    bool prepareMotion = false;
    bool preShortMotion = false;
    bool shortMotion = false;
    bool overhangMotion = false;
    std::string standUpM = " ";
    bool isShort = false;
    bool isSwordSwitch = false;
    int lastMainState = 0;
    // The switch under way, so it can be completed if its routine is cut off.
    pf::RoutineId switchRoutine_ = 0;
    pf::Ref<pf::GameObject> switchOn_, switchOff_;
    bool switchSwapped_ = false;
    std::array<LeanBone, 4> lean_;
    bool reportedNoPlayer_ = false;
    bool reportedBones_ = false;
};

}  // namespace hero
