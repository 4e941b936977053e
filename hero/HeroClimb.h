#pragma once
// Climbing level geometry found by sweeps against the climbing layers and told apart by the
// name of the hit object. While a climb is under way the body is kinematic, the motor is off,
// and this component moves the hero itself every frame until the climb ends.
//
// Climbed objects lay out their edge along local x (ends at +-0.5, scaled to the edge's
// length); local y and z measure metres from the edge line and carry no scale.
#include <cstdint>
#include <string>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/Math.h"

namespace pf {
class Rigidbody;
}

namespace hero {

class HeroMotor;
class HeroSwim;

class HeroClimb : public pf::Component {
public:
    using ClimbState = climb::ClimbState;

    // The names the detection knows, by kind.
    static constexpr const char* kLedge = "climbObject";
    static constexpr const char* kLedgeTop = "climbObjectTop";
    static constexpr const char* kLedgeOh = "climbObjectOh";
    static constexpr const char* kLedgeTopOh = "climbObjectTopOh";
    static constexpr const char* kWall = "climbWall";
    static constexpr const char* kArea = "climbArea";
    static constexpr const char* kGapLedge = "climbLedge";
    // Climbable objects never collide with what lies on this layer.
    static constexpr int kNoClimbContactLayer = pf::layers::kNoClimbContact;
    static constexpr int kClimbLayer = pf::layers::kClimb;

    bool canClimb = true;
    uint32_t climbLayers = pf::LayerMask::bit(kClimbLayer);
    float climbSpeed = 0.7f;
    float checkRadius = 0.4f;
    float checkDistance = 3;
    float offsetToWall = 0.4f;
    float heightOffsetToEdge = 2.12f;
    float smoothDistanceSpeed = 2;
    float cornerSideOffset = 0.4f;
    ClimbState climbState = ClimbState::None;
    ClimbDelegate doClimbDel;
    float edgeSpeed = 0.7f;
    bool isClimbing = false;

    void start() override;
    void update() override;

    // ---- detection ----
    // The climb key: starts a climb, or a decision while hanging.
    void Check();
    // Gap jumps: a "climbLedge" straight ahead at 1 m height while grounded.
    bool CheckLedge();

    // ---- moves, one per climbing state, run once per frame ----
    // Keeps a measured distance at a wanted one by nudging the hero along its own axes.
    void SmoothToSpot(float dist, float desiredDist, pf::Vec3 positive, pf::Vec3 negative);
    void Climb();
    void EdgeMovement();
    void CornerLerp(float speed);
    void PullUp();
    void LedgeJump();
    void WallClimb();
    void WallJump();
    void HoldOverhang();

    // Leaves any climb: the body is dynamic again, the motor moves it, the hero stands upright,
    // and every pending decision and overhang hold is called off so none can climb again.
    // Without a climb to leave it only calls those off.
    void ExitClimb();

    // Read-only views of the private state, for tools and tests.
    pf::GameObject* current() const { return curT.get(); }
    pf::GameObject* previous() const { return lastT.get(); }
    const pf::Vec3& handTarget() const { return nextPoint; }
    // Where the hands are now, and where the feet go to hang from a hand point.
    pf::Vec3 handPoint() const;
    pf::Vec3 hangingSpot(const pf::Vec3& hands) const;
    bool hangingRight() const { return atHangR; }
    bool hangingLeft() const { return atHangL; }
    bool preparing() const { return isPreparing; }
    bool preparingShort() const { return isPreShort; }
    bool pullUpPossible() const { return isPullUp; }
    bool overhang() const { return isOverhang; }
    bool onWall() const { return isWall; }
    bool ledgeEnd() const { return isLedgeEnd; }
    bool speedPulse() const { return speedInterval; }
    bool exitDone() const { return reset; }
    bool decisionPending() const;

    static void describe(pf::ClassBuilder<HeroClimb>& c);

private:
    // Timed decisions: whether E is still held when a wait ends decides.
    pf::Routine Prepare();
    pf::Routine PreShort(ClimbState cS);
    pf::Routine PreTop();
    pf::Routine Overhang();
    pf::Routine SpeedInterval(float min, float max);

    void startPrepare();
    void startPreShort(ClimbState cS);
    void startPreTop();
    void startOverhang();
    void cancelDecisions();

    void takeHold(const pf::RaycastHit& hit);
    void ledgeCase(const pf::RaycastHit& hit, const std::string& name);
    void wallCase(const pf::RaycastHit& hit, const std::string& name);
    void topCase();
    void easeTo(const pf::Vec3& target, float rate);
    pf::Vec3 localPos() const;
    bool grounded() const;
    bool swimming() const;
    bool named(const char* name) const;
    float frameTime() const;

    pf::Ref<pf::Rigidbody> rb;
    pf::Ref<HeroMotor> hMove;
    pf::Ref<HeroSwim> hSwim;
    pf::Ref<pf::GameObject> curT, lastT;
    pf::Quat rot{1, 0, 0, 0};
    bool atHangR = false, atHangL = false;
    bool isPreparing = false;
    bool isPreShort = false;
    bool inClimbRot = false;
    bool reset = false;
    bool isWall = false;
    bool isPullUp = false;
    bool isOverhang = false;
    bool isLedgeEnd = false;
    bool speedInterval = false;
    pf::Vec3 nextPoint{0, 0, 0};
    pf::Vec3 lastHeroPos{0, 0, 0};
    pf::Vec3 inputVec{0, 0, 0};
    float cacheDist = 3;
    // Frame in which the climb key took hold of a wall: that press must not also let go of it.
    uint64_t holdFrame = UINT64_MAX;
    // Running decision and overhang routines (0: none), so that leaving a climb can stop them.
    pf::RoutineId prepareId = 0, preShortId = 0, preTopId = 0, overhangId = 0;
};

}  // namespace hero
