// The climbing moves (one per climbing state, run every frame while the body is kinematic) and
// the timed decisions that let the player confirm a climb by holding the climb key.
#include <cmath>

#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace hero {

using pf::Key;
using pf::Vec3;

namespace {
constexpr float kHangEnd = 0.44f;     // local x where the hang-end pose starts
constexpr float kLetGo = 0.5f;        // local x of an edge's ends
constexpr float kArrived = 0.1f;      // close enough to a target point
constexpr float kCornerProbeRadius = 0.2f;
constexpr float kCornerProbeLength = 0.3f;
}  // namespace

// ---- helpers -----------------------------------------------------------------------------------

float HeroClimb::frameTime() const { return world().time.dt(); }

// Works as the inverse of hangingSpot(): for an unchanged rotation, hangingSpot(handPoint()) gives
// back the hero's own position. Prepare() and PreShort() rely on this to return to the present
// spot.
Vec3 HeroClimb::handPoint() const {
    const pf::Transform& t = transform();
    return t.position() + t.up() * heightOffsetToEdge + t.forward() * offsetToWall;
}

// Uses the hero's current up and forward axes, so the result shifts if the hero turns. Callers
// recompute it each frame instead of storing it.
Vec3 HeroClimb::hangingSpot(const Vec3& hands) const {
    const pf::Transform& t = transform();
    return hands - t.up() * heightOffsetToEdge - t.forward() * offsetToWall;
}

// With nothing held this falls back to the world position, which means nothing as an edge offset.
// EdgeMovement() and CornerLerp() rule that case out before they call it.
Vec3 HeroClimb::localPos() const {
    const pf::GameObject* o = curT.get();
    const Vec3 p = transform().position();
    return o ? o->transform().inverseTransformPoint(p) : p;
}

// Covers the fraction frameTime() * rate of the remaining distance, so a fixed target is
// approached ever more slowly: at 0.02 s and rate 8 that is 16% per frame. Callers therefore test
// for a tolerance or a distance passed, not for equality.
void HeroClimb::easeTo(const Vec3& target, float rate) {
    pf::Transform& t = transform();
    t.setPosition(pf::lerp(t.position(), target, frameTime() * rate));
}

// Both distances are unsigned, and positive is the self-space direction that shrinks dist. Values
// equal to two decimals count as arrived, which stops the hero jittering around the spot. With
// smoothDistanceSpeed at 3, a gap over 0.1 closes at 6 steps per frame and a smaller one at half a
// step, while being too near is undone at 3 steps.
void HeroClimb::SmoothToSpot(float dist, float desiredDist, Vec3 positive, Vec3 negative) {
    if (pf::roundDecimals(dist, 2) == pf::roundDecimals(desiredDist, 2)) return;
    const float step = climbSpeed * frameTime();
    pf::Transform& t = transform();
    if (dist > desiredDist) {
        const float d = dist - desiredDist > 0.1f ? step * smoothDistanceSpeed * 2 : step / (smoothDistanceSpeed / 1.5f);
        t.translate(positive * d, pf::Space::Self);
    } else if (dist < desiredDist) {
        t.translate(negative * (step * smoothDistanceSpeed), pf::Space::Self);
    }
}

// ---- moves -------------------------------------------------------------------------------------

void HeroClimb::Climb() {
    const Vec3 spot = hangingSpot(nextPoint);
    easeTo(spot, climbSpeed * 8);
    if (pf::distance(transform().position(), spot) >= kArrived) return;
    // isOverhang chooses where the climb ends. On the overhang path the routine sets the next
    // state itself, so nothing is assigned here.
    if (isOverhang) {
        startOverhang();
    } else {
        doClimbDel.raise("Edge");
        climbState = ClimbState::Edge;
    }
}

void HeroClimb::EdgeMovement() {
    pf::GameObject* held = curT.get();
    if (!held) {  // the edge is gone: let go
        climbState = ClimbState::None;
        return;
    }
    pf::Input& in = world().input();
    // Taken once at the start of the frame, so the hang and let-go tests below judge the position
    // before this frame's moves.
    const Vec3 p = localPos();
    SmoothToSpot(std::abs(p.z), offsetToWall, pf::vec::forward, pf::vec::back);
    SmoothToSpot(std::abs(p.y), heightOffsetToEdge, pf::vec::up, pf::vec::down);

    if (in.getAxis("Vertical") < 0) {
        climbState = ClimbState::None;
    } else if (p.x >= kHangEnd) {
        // Two limits apply at each end: at x = 0.46 the hero only takes the hang pose, and from
        // 0.5 on the climb ends. The flag remembers the pose so that moving inwards can raise
        // "Edge" once.
        doClimbDel.raise("HangR");
        atHangR = true;
        if (p.x >= kLetGo) climbState = ClimbState::None;
    } else if (p.x <= -kHangEnd) {
        doClimbDel.raise("HangL");
        atHangL = true;
        if (p.x <= -kLetGo) climbState = ClimbState::None;
    }

    const float h = in.getAxis("Horizontal");
    if (h == 0) return;
    // Only the sign of the axis counts, so a half-pressed stick moves along the edge as fast as a
    // full one.
    const float s = h > 0 ? 1.f : -1.f;
    pf::Transform& t = transform();
    const Vec3 probe = handPoint();
    const Vec3 dir = t.right() * s;
    // CornerLerp() subtracts this offset along the right axis, so -0.4 when moving right puts the
    // target 0.4 further right than the hit point.
    cornerSideOffset = s > 0 ? -0.4f : 0.4f;
    if (auto hit = world().physics().sphereCast(probe, kCornerProbeRadius, dir, kCornerProbeLength, climbLayers);
        hit && hit->gameObject) {
        nextPoint = hit->point;
        // Save the old edge before curT is replaced; the cancelled paths of Prepare() and
        // PreShort() go back to lastT.
        lastT = curT;
        curT = hit->gameObject;
        inClimbRot = true;
        rot = t.rotation();
        doClimbDel.raise("Corner");
        climbState = ClimbState::Corner;
    }
    // The flag lets one speed ramp run at a time. Starting one per frame would keep putting
    // edgeSpeed back to its slow value.
    if (!speedInterval) startRoutine(SpeedInterval(0.2f, climbSpeed));
    // curT is read again because a corner hit above may just have replaced it.
    if (pf::GameObject* o = curT.get()) t.translate(o->transform().right() * (s * frameTime() * edgeSpeed), pf::Space::World);
    if (std::abs(p.x) < kHangEnd && (atHangR || atHangL)) {
        doClimbDel.raise("Edge");
        atHangR = atHangL = false;
    }
}

// Needs nextPoint, cornerSideOffset and curT as EdgeMovement() left them at the corner hit. The
// target is rebuilt from the hero's axes each frame, so it swings round as the hero turns.
void HeroClimb::CornerLerp(float speed) {
    pf::GameObject* next = curT.get();
    if (!next) {
        climbState = ClimbState::None;
        return;
    }
    pf::Transform& t = transform();
    const Vec3 target = nextPoint - t.right() * cornerSideOffset - t.forward() * offsetToWall -
                        t.up() * heightOffsetToEdge;
    // The angle between the two right axes is the turn still to make. In the last 15 degrees the
    // rate goes from 4 to 15 times speed, since easing would otherwise crawl towards the 0.01
    // degree finish.
    const float a = pf::angle(t.right(), next->transform().right());
    const float k = a <= 15.f ? speed * 15 : speed * 4;
    easeTo(target, k);
    t.setRotation(pf::lerp(t.rotation(), next->transform().rotation(), frameTime() * k));
    if (a <= 0.01f) {
        const Vec3 p = localPos();
        SmoothToSpot(std::abs(p.z), offsetToWall, pf::vec::forward, pf::vec::back);
        doClimbDel.raise("Edge");
        climbState = ClimbState::Edge;
    }
    // Cleared so that the new edge does not inherit a hang pose from the old one.
    atHangR = atHangL = false;
}

void HeroClimb::PullUp() {
    pf::Transform& t = transform();
    const Vec3 upper = lastHeroPos + t.up() * 2.3f;
    const Vec3 front = upper + t.forward() * 1.5f;
    if (pf::distance(t.position(), lastHeroPos) < 2.1f) {
        easeTo(upper, climbSpeed * 4.5f);
    } else {
        easeTo(front, climbSpeed * 4);
        if (pf::distance(t.position(), upper) >= 0.7f) climbState = ClimbState::None;
    }
    isPullUp = false;
}

// Rises above the ledge, glides forward, then drops until grounded. For a ledge at height 5 the
// rise aims at 5.3 and gives way to the glide once the hero is above 5. The glide aims 2 ahead, so
// the 1.8 limit is within reach; passing it latches isLedgeEnd, which keeps the rise and glide
// from starting again during the fall.
void HeroClimb::LedgeJump() {
    pf::GameObject* ledge = curT.get();
    if (!ledge) {
        climbState = ClimbState::None;
        return;
    }
    pf::Transform& t = transform();
    const float ledgeHeight = ledge->transform().position().y;
    const Vec3 jump{lastHeroPos.x, ledgeHeight + 0.3f, lastHeroPos.z};
    const Vec3 far = jump + t.forward() * 2.f;
    const bool above = t.position().y > ledgeHeight;
    if (!above) {
        if (!isLedgeEnd) {
            easeTo(jump, climbSpeed * 5);
            return;
        }
    } else if (!isLedgeEnd) {
        easeTo(far, climbSpeed * 9);
    }
    if (pf::distance(t.position(), jump) >= 1.8f) {
        isLedgeEnd = true;
        // The target stays 3 below the current position, so the drop keeps an even speed instead
        // of easing out.
        easeTo(t.position() - t.up() * 3.f, climbSpeed);
        if (grounded()) climbState = ClimbState::None;
    }
}

void HeroClimb::WallClimb() {
    pf::Input& in = world().input();
    pf::Transform& t = transform();
    const Vec3 p = localPos();
    // Compares the vertical distance to the held object's origin. With heightOffsetToEdge at 2,
    // wall climbing goes on down to 2.2, and any closer the hero takes the edge.
    if (std::abs(p.y) >= heightOffsetToEdge * 1.1f) {
        SmoothToSpot(std::abs(p.z), offsetToWall, pf::vec::forward, pf::vec::back);
        const float v = in.getAxis("Vertical");
        bool move = false;
        if (v == 0) {
            inputVec = t.position();
        } else if (v > 0) {
            // The target moves along with the hero, one unit ahead, so easing gives a steady
            // climbing speed.
            inputVec = t.position() + t.up();
            move = true;
        } else {
            inputVec = t.position() - t.up();
            // Climbing down needs wall in front and no ground below. If either test fails the
            // climb ends instead of moving the hero.
            const bool wallAhead = world().physics().raycast(t.position(), t.forward(), offsetToWall, climbLayers).has_value();
            if (!wallAhead || grounded())
                climbState = ClimbState::None;
            else
                move = true;
        }
        if (move) easeTo(inputVec, climbSpeed * 1.3f);
    } else {
        doClimbDel.raise("Edge");
        climbState = ClimbState::Edge;
    }
    // The press that caught the wall in the air is not also the one that lets go.
    if (in.getKeyDown(Key::E) && !grounded() && world().time.frameCount != holdFrame) climbState = ClimbState::None;
}

void HeroClimb::WallJump() {
    // Lift off first. The branches below run only once the ground ray misses, and the name of the
    // held object then picks the way to catch on.
    if (grounded()) {
        transform().translate(pf::vec::up * (frameTime() * climbSpeed * 8), pf::Space::Self);
    } else if (named(kArea)) {
        // An area is approached through nextPoint, whereas a plain wall is taken from wherever the
        // hero is.
        const Vec3 spot = hangingSpot(nextPoint);
        easeTo(spot, climbSpeed * 8);
        if (pf::distance(transform().position(), spot) < kArrived) {
            doClimbDel.raise("WallClimb");
            climbState = ClimbState::WallClimb;
        }
    } else if (named(kWall)) {
        doClimbDel.raise("WallClimb");
        climbState = ClimbState::WallClimb;
    } else {
        Climb();
    }
}

// Only corrects the position; the timer in Overhang() is what moves the state on to Edge.
void HeroClimb::HoldOverhang() {
    const Vec3 p = localPos();
    SmoothToSpot(std::abs(p.z), offsetToWall, pf::vec::forward, pf::vec::back);
    SmoothToSpot(std::abs(p.y), heightOffsetToEdge, pf::vec::up, pf::vec::down);
}

// ---- timed decisions ---------------------------------------------------------------------------

void HeroClimb::startPrepare() { prepareId = startRoutine(Prepare()); }
// PreShort() sets the stored id back to 0 on both of its ways out.
void HeroClimb::startPreShort(ClimbState cS) { preShortId = startRoutine(PreShort(cS)); }
void HeroClimb::startPreTop() { preTopId = startRoutine(PreTop()); }
void HeroClimb::startOverhang() { overhangId = startRoutine(Overhang()); }

pf::Routine HeroClimb::Prepare() {
    isPreparing = true;
    doClimbDel.raise("Prepare");
    climbState = ClimbState::Prepare;
    co_await pf::wait(0.9);
    // The key is sampled once, when the wait ends: letting go at 0.8 s cancels, while pressing at
    // 0.8 s and holding confirms. The state test drops the confirmation if something else changed
    // the move meanwhile.
    if (world().input().getKey(Key::E) && climbState == ClimbState::Prepare) {
        // The Climb move takes the hands to the ledge the sweep found.
        doClimbDel.raise("Climb");
        climbState = ClimbState::Climb;
        isPreparing = false;
        prepareId = 0;
        co_return;
    }
    // With isOverhang cleared, the Climb() that leads back ends in Edge and does not start an
    // overhang.
    isPullUp = false;
    isOverhang = false;
    co_await pf::wait(0.2);
    // Back to the spot already held.
    nextPoint = handPoint();
    // Since nextPoint now matches the hero's own hands, the next Climb() measures no distance and
    // goes straight on to Edge.
    curT = lastT;
    climbState = ClimbState::Climb;
    isPreparing = false;
    prepareId = 0;
}

pf::Routine HeroClimb::PreShort(ClimbState cS) {
    isPreShort = true;
    // Read before climbState is overwritten below. Coming from None there is no hold to wait out,
    // so the key is tested after a zero wait.
    const double first = climbState == ClimbState::None ? 0.0 : 0.75;
    doClimbDel.raise("PreShort");
    climbState = ClimbState::PreShort;
    co_await pf::wait(first);
    if (world().input().getKey(Key::E) && climbState == ClimbState::PreShort) {
        doClimbDel.raise("Short");
        climbState = cS;
        isPreShort = false;
        preShortId = 0;
        co_return;
    }
    isPullUp = false;
    isOverhang = false;
    co_await pf::wait(0.3);
    // A held edge is resumed through Climb(), as in Prepare(). With an area or nothing held there
    // is no edge to return to, so wall climbing takes over.
    if (curT && !named(kArea)) {
        nextPoint = handPoint();
        curT = lastT;
        climbState = ClimbState::Climb;
    } else {
        doClimbDel.raise("WallClimb");
        climbState = ClimbState::WallClimb;
    }
    isPreShort = false;
    preShortId = 0;
}

// Shares isPreparing and the Prepare state with Prepare(). It does not touch curT or nextPoint, so
// a cancel can go straight back to Edge after 1 s in all.
pf::Routine HeroClimb::PreTop() {
    isPreparing = true;
    doClimbDel.raise(named(kLedgeTopOh) ? "PreOh" : "Prepare");
    climbState = ClimbState::Prepare;
    co_await pf::wait(0.8);
    if (world().input().getKey(Key::E) && climbState == ClimbState::Prepare) {
        doClimbDel.raise("Top");
        climbState = ClimbState::Top;
        isPreparing = false;
        preTopId = 0;
        co_return;
    }
    co_await pf::wait(0.2);
    doClimbDel.raise("Edge");
    climbState = ClimbState::Edge;
    isPreparing = false;
    preTopId = 0;
}

pf::Routine HeroClimb::Overhang() {
    doClimbDel.raise("Overhang");
    climbState = ClimbState::Overhang;
    co_await pf::wait(2.2);
    doClimbDel.raise("Edge");
    climbState = ClimbState::Edge;
    // Cleared only now, so that a later Climb() does not begin another overhang.
    isOverhang = false;
    overhangId = 0;
}

// Slow for 0.35 s, then fast for 1.4 s with the flag still set. Continued movement along an edge
// thus starts a new slow phase about every 1.75 s, which gives a hand-over-hand rhythm.
pf::Routine HeroClimb::SpeedInterval(float min, float max) {
    speedInterval = true;
    edgeSpeed = min;
    co_await pf::wait(0.35);
    edgeSpeed = max;
    co_await pf::wait(1.4);
    speedInterval = false;
}

}  // namespace hero
