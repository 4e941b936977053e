/*
 * Makes the hero's animation clips out of formulas: a clip is a number of keys and a function that
 * turns progress u, from 0 to 1, into a Pose. Small curve and limb builders feed base poses; other
 * functions change such a pose or ease through a row of key poses. makeTable ties these functions
 * to clip names, and findMotion looks a name up in that table, which is built once at the first
 * call. The pose functions keep no state, so a pose depends on progress and fixed parameters
 * alone.
 */
#include "tools/HeroMotions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace heroclips {

namespace {

// One full turn in radians. Progress and phase are both counted in turns, so a phase of 0.25 is a
// quarter cycle, and a motion built from whole multiples of u ends where it began.
constexpr float kTau = 6.2831853f;

// ---- small curve helpers -------------------------------------------------------------------

float sine(float u, float phase = 0) { return std::sin(kTau * (u + phase)); }
float cosine(float u, float phase = 0) { return std::cos(kTau * (u + phase)); }
// The clamp holds the value outside the range, and the curve has zero slope at both ends, so moves
// start and stop softly: 0.25 gives 0.156, 0.5 gives 0.5.
float smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}
// 0 before a, 1 after b, an eased step between.
float ramp(float u, float a, float b) { return smooth((u - a) / (b - a)); }
// Plain linear blend without a clamp; a t outside 0 to 1 would overshoot.
Vec3 mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

Limb mix(const Limb& a, const Limb& b, float t) {
    // Starting from a copy keeps a's frame flag, which cannot be blended. The points of b are
    // therefore read in a's frame, whatever b's own flag says.
    Limb l = a;
    l.end = mix(a.end, b.end, t);
    l.bend = mix(a.bend, b.bend, t);
    l.twist = mix(a.twist, b.twist, t);
    return l;
}

// Angles are blended as plain numbers, so going from 0 to 360 is a full turn and not a standstill.
// A field added to Pose has to be added here too, or it falls back to its default between two
// keys.
Pose mix(const Pose& a, const Pose& b, float t) {
    Pose p;
    p.pelvisShift = mix(a.pelvisShift, b.pelvisShift, t);
    p.pelvis = mix(a.pelvis, b.pelvis, t);
    p.spine = mix(a.spine, b.spine, t);
    p.chest = mix(a.chest, b.chest, t);
    p.head = mix(a.head, b.head, t);
    p.armL = mix(a.armL, b.armL, t);
    p.armR = mix(a.armR, b.armR, t);
    p.legL = mix(a.legL, b.legL, t);
    p.legR = mix(a.legR, b.legR, t);
    return p;
}

// Key poses at progress marks, eased from one to the next.
Pose keyed(float u, const std::vector<std::pair<float, Pose>>& keys) {
    // Needs at least one key, with the marks in rising order. At or before the first mark the
    // first pose is returned unblended.
    if (u <= keys.front().first) return keys.front().second;
    // Finds the first mark at or after u and eases from the key before it. Two neighbouring keys
    // with the same pose make a hold. Two equal marks make a jump: u has already passed the first,
    // so that empty stretch is not picked and its zero length is not divided by.
    for (size_t i = 1; i < keys.size(); ++i)
        if (u <= keys[i].first) return mix(keys[i - 1].second, keys[i].second, ramp(u, keys[i - 1].first, keys[i].first));
    // Past the last mark the pose stands still, so a clip may finish its motion before progress
    // reaches 1.
    return keys.back().second;
}

// ---- limbs ---------------------------------------------------------------------------------

// A hand relative to its shoulder in the chest's frame; the elbow points back and out.
Limb hand(float x, float y, float z, bool left) { return {{x, y, z}, {left ? -0.35f : 0.35f, -0.3f, -1}, {0, 0, 0}, false}; }
// Left is negative x throughout, and the flag only chooses the side the elbow points to; the
// caller gives x its sign.
Limb handL(float x, float y, float z) { return hand(x, y, z, true); }
Limb handR(float x, float y, float z) { return hand(x, y, z, false); }
// A hand on a point of the hero's space (a ledge, the ground).
Limb handAt(float x, float y, float z, Vec3 elbow = {0, -0.3f, -1}) { return {{x, y, z}, elbow, {0, 0, 0}, true}; }
// An ankle on a point of the hero's space; the knee points forward unless told otherwise.
Limb footAt(float x, float y, float z, Vec3 knee = {0, 0, 1}) { return {{x, y, z}, knee, {0, 0, 0}, true}; }
// A foot relative to its hip in the pelvis's frame (hanging, swimming, lying).
Limb foot(float x, float y, float z, Vec3 knee = {0, 0, 1}) { return {{x, y, z}, knee, {0, 0, 0}, false}; }
// The sword hand: where it is and where the blade points, both in the chest's frame.
Limb swordHand(float x, float y, float z, Vec3 blade) {
    Limb l = handR(x, y, z);
    // The other limb builders leave twist at zero; a sword hand carries the blade's direction
    // there.
    l.twist = blade;
    return l;
}

constexpr float kAnkle = 0.07f;  // ankle height of a foot flat on the ground
// Half the distance between the feet, which stand 0.22 apart.
constexpr float kFootX = 0.11f;
// The two grip points of the hanging poses, 2.12 up and 0.38 in front of the hero.
const Vec3 kLedgeL{-0.22f, 2.12f, 0.38f}, kLedgeR{0.22f, 2.12f, 0.38f};

// The start of most upright poses. The feet are pinned to ground points while the hands hang from
// the chest, so a pose that lowers or tilts the body keeps its soles in place and takes the arms
// along.
Pose base() {
    Pose p;
    p.armL = handL(-0.07f, -0.53f, 0.05f);
    p.armR = handR(0.07f, -0.53f, 0.05f);
    p.legL = footAt(-kFootX, kAnkle, 0.02f);
    p.legR = footAt(kFootX, kAnkle, 0.02f);
    return p;
}

// Standing on both feet, the body breathing.
Pose breathing(float u, float depth = 1) {
    Pose p = base();
    p.chest.x = -1.5f * depth * sine(u);
    // With depth 1 the pelvis moves between -0.016 and -0.004. The offset keeps it below the
    // standing height, so the pinned feet are not pulled on.
    p.pelvisShift.y = -0.01f + 0.006f * depth * sine(u);
    // The hands swing a quarter cycle ahead of the chest, so the body does not move as one block.
    p.armL.end.z += 0.02f * depth * sine(u, 0.25f);
    p.armR.end.z += 0.02f * depth * sine(u, 0.25f);
    return p;
}

// A foot of a stepping cycle: on the ground moving back for the first half of its phase, then
// lifted and carried forward. stride is the reach in front of and behind the hip.
Vec3 stepFoot(float phase, float x, float stride, float lift, float z0 = 0) {
    const float c = cosine(phase), s = sine(phase);
    // With stride 0.3 and lift 0.12, phase 0 puts the foot at z 0.3, phase 0.5 at -0.3, both on
    // the ground; at 0.75 it passes under the hip at its highest, y 0.19. The max keeps the foot
    // from sinking below the ground in the first half.
    return {x, kAnkle + lift * std::max(0.f, -s), z0 + stride * c};
}

// The defaults are the walk. The other gaits are filled in by position, so a field put in the
// middle shifts their numbers.
struct Gait {
    float stride = 0.3f;
    float lift = 0.12f;
    float footX = kFootX;
    float drop = 0.03f;    // how far the pelvis sinks at the widest step
    float bob = 0.02f;     // and how far it rises between steps
    float lean = 3;        // forward bend of the spine
    float hipYaw = 6;
    float armSwing = 28;   // degrees each way
    float elbow = 0;       // forearm bend while swinging, 0 straight .. 1 square
};

// A walking or running cycle: the left foot in front at the start, the right half a cycle later;
// arms swing against the legs.
Pose gait(float u, const Gait& g) {
    Pose p = base();
    const Vec3 l = stepFoot(u, -g.footX, g.stride, g.lift), r = stepFoot(u + 0.5f, g.footX, g.stride, g.lift);
    p.legL = footAt(l.x, l.y, l.z);
    p.legR = footAt(r.x, r.y, r.z);
    // Runs at twice the step rate, because one cycle has two wide steps. For the walk the pelvis
    // is at -0.05 with the legs apart (u = 0 and 0.5) and at -0.01 when they pass (u = 0.25 and
    // 0.75).
    p.pelvisShift.y = -g.drop - g.bob * cosine(2 * u);
    p.pelvis.y = g.hipYaw * cosine(u);
    p.pelvis.z = -2.5f * sine(u);
    p.spine.x = g.lean;
    // The yaws of pelvis, chest and head cancel out: for the walk at u = 0 they are 6, -9.6 and
    // 3.6. Changing one factor alone breaks that balance.
    p.chest.y = -1.6f * g.hipYaw * cosine(u);
    p.head.x = -g.lean * 0.8f;
    p.head.y = 0.6f * g.hipYaw * cosine(u);
    // The arm forward while the foot on its side is back.
    auto arm = [&](bool left, float swing) {
        const float a = swing * 3.14159f / 180;
        // A bent elbow brings the hand nearer to the shoulder and moves it forward and a little
        // up. For the jog, elbow 0.85 gives a reach of 0.353 and a forward shift of 0.238.
        const float reach = 0.54f - 0.22f * g.elbow;
        const float bent = 0.28f * g.elbow;
        const float x = left ? -0.07f : 0.07f;
        return hand(x, -reach * std::cos(a) + bent * 0.35f, reach * std::sin(a) + bent, left);
    };
    // At u = 0 the left foot is in front, so the left arm gets the negative swing and is at its
    // furthest back.
    p.armL = arm(true, -g.armSwing * cosine(u));
    p.armR = arm(false, g.armSwing * cosine(u));
    return p;
}

const Gait kWalk{};
// In the order of the struct: stride, lift, footX, drop, bob, lean, hipYaw, armSwing, elbow.
const Gait kJog{0.42f, 0.28f, 0.1f, 0.07f, 0.03f, 9, 8, 38, 0.85f};
const Gait kSprint{0.5f, 0.34f, 0.1f, 0.09f, 0.035f, 14, 9, 48, 0.9f};

// Stepping on the spot while the body turns (the mouse turns the hero).
Pose turning(float u, float side, const Pose& stance) {
    // Adds steps to any stance with ground feet, so sword, beam and idle turns share it. The side
    // is -1 or 1; with 0 the feet still step but chest and head stay as the stance has them.
    Pose p = stance;
    // The left foot is up in the first half of the cycle, the right in the second, so one foot is
    // on the ground at any time.
    const float lifted = std::max(0.f, sine(u)), other = std::max(0.f, -sine(u));
    p.legL.end.y += 0.09f * lifted;
    p.legR.end.y += 0.09f * other;
    p.legL.end.x -= 0.03f * side * lifted;
    p.legR.end.x -= 0.03f * side * other;
    p.pelvis.y += side * 6 * sine(u, 0.25f);
    p.chest.y += side * 4;
    p.head.y += side * 8;
    return p;
}

// ---- sneaking and balancing ---------------------------------------------------------------

Pose crouched(Pose p, float depth = 1) {
    // Works on top of the given pose, so breathing and steps go on underneath. The arms are the
    // exception: they are replaced, and any swing they had is lost.
    p.pelvisShift.y -= 0.3f * depth;
    p.pelvis.x += 12 * depth;
    p.spine.x += 14 * depth;
    p.chest.x += 8 * depth;
    // The three bends above add up to 34 degrees forward; the head takes back 30 of them to keep
    // looking ahead.
    p.head.x -= 30 * depth;
    p.armL = handL(-0.02f, -0.32f, 0.32f);
    p.armR = handR(0.02f, -0.32f, 0.32f);
    return p;
}

Pose sneaking(float u) {
    Gait g;
    g.stride = 0.26f;
    g.lift = 0.12f;
    g.footX = 0.14f;
    // crouched lowers the pelvis by 0.3 anyway, so the gait adds no drop of its own.
    g.drop = 0.0f;
    g.bob = 0.015f;
    g.lean = 0;
    g.hipYaw = 4;
    g.armSwing = 0;
    Pose p = crouched(gait(u, g));
    // The hands get their sway after crouched has set them; an arm swing in the gait would have
    // been overwritten.
    p.armL.end.z += 0.05f * cosine(u);
    p.armR.end.z -= 0.05f * cosine(u);
    return p;
}

Pose armsOut(Pose p, float sway) {
    // A sway of 1 puts the left hand at -0.20 and the right at -0.04, like a tilting pole. The
    // chest and pelvis tilts are set, not added, so the pelvis roll of a gait is replaced.
    p.armL = handL(-0.54f, -0.12f - 0.08f * sway, 0.05f);
    p.armR = handR(0.54f, -0.12f + 0.08f * sway, 0.05f);
    p.chest.z = 4 * sway;
    p.pelvis.z = -2 * sway;
    return p;
}

Pose balancing(float u, float stride, float lift) {
    Gait g;
    g.stride = stride;
    g.lift = lift;
    // The feet run almost on one line, 0.06 apart instead of 0.22.
    g.footX = 0.03f;
    g.armSwing = 0;
    g.hipYaw = 3;
    g.lean = 6;
    return armsOut(gait(u, g), sine(u));
}

Pose beamStance(float u) {
    Pose p = breathing(u);
    // One foot in front of the other on the beam.
    p.legL = footAt(-0.04f, kAnkle, 0.12f);
    p.legR = footAt(0.04f, kAnkle, -0.1f);
    p.pelvisShift.y -= 0.04f;
    return armsOut(p, sine(u));
}

// ---- in the air, landing, rolls, getting up -------------------------------------------------

Pose crouchPose(float depth) {
    Pose p = base();
    // Pelvis, spine and head bends and the reach of the hands scale with depth, but the feet do
    // not. A depth of 0 is therefore not the same as base.
    p.pelvisShift = {0, -0.42f * depth, -0.05f * depth};
    p.pelvis.x = 20 * depth;
    p.spine.x = 15 * depth;
    p.head.x = -25 * depth;
    p.legL = footAt(-0.13f, kAnkle, 0.08f);
    p.legR = footAt(0.13f, kAnkle, 0.08f);
    p.armL = handL(0.02f, -0.35f, 0.38f * depth + 0.05f);
    p.armR = handR(-0.02f, -0.35f, 0.38f * depth + 0.05f);
    return p;
}

Pose airborne(float tuck) {
    Pose p = base();
    // No ground to stand on, so the feet hang from the hips. A tuck of 0 leaves the legs nearly
    // straight, 1 draws the left foot up to -0.51 and the right to -0.6; the difference keeps the
    // legs from looking like one.
    p.legL = foot(-0.02f, -0.86f + 0.35f * tuck, 0.15f * tuck);
    p.legR = foot(0.02f, -0.8f + 0.2f * tuck, 0.1f * tuck);
    p.armL = handL(-0.25f, 0.1f, 0.25f);
    p.armR = handR(0.25f, 0.1f, 0.25f);
    p.head.x = 10;
    return p;
}

Pose jumping(float u) {
    Pose up = airborne(1);
    up.armL = handL(-0.15f, 0.3f, 0.3f);
    up.armR = handR(0.15f, 0.3f, 0.3f);
    Pose push = base();
    push.pelvisShift.y = 0.02f;
    push.legL = foot(-0.02f, -0.88f, -0.05f);
    push.legR = foot(0.02f, -0.88f, -0.05f);
    push.armL = handL(-0.1f, 0.2f, 0.4f);
    push.armR = handR(0.1f, 0.2f, 0.4f);
    Pose dip = crouchPose(0.45f);
    // The feet of crouchPose are ground points. Here they are given relative to the hips, as in
    // push and up, so that the keys can be blended.
    dip.legL = foot(-0.02f, -0.62f, 0.1f);
    dip.legR = foot(0.02f, -0.62f, 0.1f);
    dip.pelvisShift.y = -0.12f;
    dip.armL = handL(-0.08f, -0.45f, -0.25f);
    dip.armR = handR(0.08f, -0.45f, -0.25f);
    // Both first marks are 0: base shows at exactly u = 0 and dip right after it, without a blend
    // between ground feet and hanging feet.
    return keyed(u, {{0, base()}, {0.0f, dip}, {0.2f, dip}, {0.38f, push}, {0.7f, up}});
}

Pose longJump(float u) {
    Pose stride = base();
    stride.spine.x = 15;
    stride.head.x = -12;
    stride.legL = foot(-0.03f, -0.45f, 0.5f);
    stride.legR = foot(0.03f, -0.78f, -0.35f, {0, 0, 1});
    stride.armL = handL(-0.15f, -0.3f, -0.35f);
    stride.armR = handR(0.1f, 0.15f, 0.45f);
    Pose flight = stride;
    // A copy of stride, so the forward lean and the head stay the same and just the limbs change.
    flight.legL = foot(-0.03f, -0.55f, 0.45f);
    flight.legR = foot(0.03f, -0.55f, 0.3f);
    flight.armL = handL(-0.2f, 0.2f, 0.4f);
    flight.armR = handR(0.2f, 0.2f, 0.4f);
    return keyed(u, {{0, stride}, {0.55f, stride}, {1, flight}});
}

Pose falling(float u) {
    Pose p = base();
    // The right arm runs half a cycle behind the left in both directions (phases 0.5 and 0.8
    // against 0 and 0.3), and the feet circle opposite each other.
    p.armL = handL(-0.42f, 0.25f + 0.1f * sine(u), 0.1f + 0.08f * sine(u, 0.3f));
    p.armR = handR(0.42f, 0.25f + 0.1f * sine(u, 0.5f), 0.1f + 0.08f * sine(u, 0.8f));
    p.legL = foot(-0.04f, -0.72f + 0.1f * sine(u), 0.15f + 0.1f * cosine(u));
    p.legR = foot(0.04f, -0.72f - 0.1f * sine(u), 0.15f - 0.1f * cosine(u));
    p.spine.x = -6;
    p.head.x = 12;
    return p;
}

Pose landing(float u) {
    // The airborne pose stands at u = 0 alone; the crouch follows at once, since its feet are on
    // ground points and those of airborne are not. It is deepest at 0.22 and the hero stands from
    // 0.75 on.
    return keyed(u, {{0, airborne(0.6f)}, {0.0f, crouchPose(0.2f)}, {0.22f, crouchPose(0.75f)}, {0.75f, base()}});
}

// The body tucked up, turned about the hero's right axis (forward roll, pitch > 0) or its
// forward axis (side roll, roll angle).
Pose tuck(float pitch, float roll) {
    Pose p;
    // The limbs are given relative to the body, so they go round with it when the pelvis turns.
    p.pelvisShift = {0, -0.55f, 0};
    p.pelvis = {pitch, 0, roll};
    p.spine.x = 25;
    p.chest.x = 15;
    p.head.x = 25;
    p.legL = foot(-0.07f, -0.25f, 0.35f);
    p.legR = foot(0.07f, -0.25f, 0.35f);
    p.armL = handL(0.05f, -0.3f, 0.4f);
    p.armR = handR(-0.05f, -0.3f, 0.4f);
    return p;
}

Pose rolling(float u, float direction, bool sideways) {
    // Crouching fills the time up to 0.12, the turn lasts until 0.78, and standing up takes the
    // rest.
    const float start = 0.12f, end = 0.78f;
    if (u < start) return mix(base(), crouchPose(0.9f), ramp(u, 0, start));
    if (u > end) return mix(crouchPose(0.6f), base(), ramp(u, end, 1));
    // Eased, so the turn is fastest in the middle: at u = 0.45 the body is upside down at 180
    // degrees.
    const float a = 360 * direction * ramp(u, start, end);
    // The tuck itself rises and falls on the way round: lowest with the back on the ground.
    Pose p = sideways ? tuck(0, a) : tuck(a, 0);
    // At u = 0.45 the sine is 1 and the pelvis is at -0.58; at both ends of the turn it is at
    // -0.5.
    p.pelvisShift.y = -0.5f - 0.08f * std::sin(3.14159f * ramp(u, start, end));
    if (u < start + 0.06f) p = mix(crouchPose(0.9f), p, ramp(u, start, start + 0.06f));
    if (u > end - 0.06f) p = mix(p, crouchPose(0.6f), ramp(u, end - 0.06f, end));
    return p;
}

Pose diveJump(float u) {
    Pose p = base();
    p.pelvis.x = 55;
    // Body tipped 55 degrees forward, arms stretched past the head, which is bent back by 40.
    p.pelvisShift = {0, 0.05f, 0};
    p.spine.x = 5;
    p.head.x = -40;
    p.armL = handL(0.05f, 0.5f, 0.3f);
    p.armR = handR(-0.05f, 0.5f, 0.3f);
    p.legL = foot(-0.04f, -0.88f, -0.05f);
    p.legR = foot(0.04f, -0.88f, -0.05f);
    return keyed(u, {{0, crouchPose(0.3f)}, {0.3f, p}});
}

Pose lyingFront() {
    Pose p;
    // Hands and feet are pinned near ground height, with the feet behind the hero at z -0.86. The
    // height of the pelvis and the pitch of 88 degrees have to fit these points when one of them
    // is changed.
    p.pelvisShift = {0, -0.82f, 0};
    p.pelvis.x = 88;
    p.head.x = -25;
    p.armL = handAt(-0.3f, 0.08f, 0.45f, {-1, 0.5f, 0});
    p.armR = handAt(0.3f, 0.08f, 0.45f, {1, 0.5f, 0});
    p.legL = footAt(-0.13f, 0.08f, -0.86f, {0, -1, 0});
    p.legR = footAt(0.13f, 0.08f, -0.86f, {0, -1, 0});
    return p;
}

Pose lyingBack() {
    Pose p;
    p.pelvisShift = {0, -0.85f, 0};
    // The counterpart of lyingFront: pitched the other way, the feet in front at z 0.86 and the
    // knees pointing up.
    p.pelvis.x = -88;
    p.head.x = 20;
    p.armL = handAt(-0.45f, 0.07f, -0.45f, {-1, 0.3f, 0});
    p.armR = handAt(0.45f, 0.07f, -0.45f, {1, 0.3f, 0});
    p.legL = footAt(-0.14f, 0.08f, 0.86f, {0, 1, 0});
    p.legR = footAt(0.14f, 0.08f, 0.86f, {0, 1, 0});
    return p;
}

// Arms at ease as points of the hero's space, for clips whose other keys put hands on the ground.
Pose withWorldHands(Pose p) {
    // A blend keeps the frame of its first limb, so hands relative to the chest would be misread
    // next to hands on the ground. These points stand in for the hanging arms of base.
    p.armL = handAt(-0.27f, 1.09f, 0.07f, {0, 0, -1});
    p.armR = handAt(0.27f, 1.09f, 0.07f, {0, 0, -1});
    return p;
}

Pose standUpFront(float u) {
    // Copies the lying pose, so the head stays raised while the hands press the chest up.
    Pose pushUp = lyingFront();
    pushUp.pelvisShift = {0, -0.62f, -0.2f};
    pushUp.pelvis.x = 55;
    pushUp.armL = handAt(-0.28f, 0.08f, 0.35f, {-1, 0, -0.5f});
    pushUp.armR = handAt(0.28f, 0.08f, 0.35f, {1, 0, -0.5f});
    pushUp.legL = footAt(-0.13f, 0.08f, -0.6f, {0, -1, 0.3f});
    pushUp.legR = footAt(0.13f, 0.08f, -0.6f, {0, -1, 0.3f});
    Pose kneel;
    kneel.pelvisShift = {0, -0.45f, -0.1f};
    kneel.pelvis.x = 15;
    kneel.spine.x = 10;
    kneel.head.x = -15;
    kneel.armL = handAt(-0.25f, 0.55f, 0.3f);
    kneel.armR = handAt(0.25f, 0.55f, 0.3f);
    kneel.legL = footAt(-0.13f, kAnkle, 0.3f);
    // The left foot is flat in front while the right ankle stays back at z -0.45 with its knee
    // turned down, a kneel on one leg.
    kneel.legR = footAt(0.13f, 0.1f, -0.45f, {0, -0.6f, 1});
    Pose up = withWorldHands(base());
    // All four keys have hands and feet in the hero's space, so each blend is between like points.
    // The hero stands from 0.92 on.
    return keyed(u, {{0, lyingFront()}, {0.3f, pushUp}, {0.6f, kneel}, {0.92f, up}});
}

Pose standUpBack(float u) {
    Pose sit;
    sit.pelvisShift = {0, -0.8f, -0.1f};
    sit.pelvis.x = -15;
    sit.spine.x = 15;
    sit.head.x = -5;
    // The hands prop the body up from behind before the weight moves over the feet in the squat.
    sit.armL = handAt(-0.3f, 0.07f, -0.35f, {-1, 0, 0.3f});
    sit.armR = handAt(0.3f, 0.07f, -0.35f, {1, 0, 0.3f});
    sit.legL = footAt(-0.14f, kAnkle, 0.5f, {0, 1, 0.3f});
    sit.legR = footAt(0.14f, kAnkle, 0.35f, {0, 1, 0.3f});
    Pose squat;
    squat.pelvisShift = {0, -0.5f, -0.08f};
    squat.pelvis.x = 25;
    squat.spine.x = 15;
    squat.head.x = -25;
    squat.armL = handAt(-0.2f, 0.6f, 0.4f);
    squat.armR = handAt(0.2f, 0.6f, 0.4f);
    squat.legL = footAt(-0.15f, kAnkle, 0.08f);
    squat.legR = footAt(0.15f, kAnkle, 0.08f);
    Pose up = withWorldHands(base());
    return keyed(u, {{0, lyingBack()}, {0.3f, sit}, {0.62f, squat}, {0.92f, up}});
}

// ---- swimming --------------------------------------------------------------------------------

// Arms turning like mill sails about the shoulders: over the head, forward, down, back.
Limb stroke(float angle, bool left, float reach = 0.52f) {
    // The angle is in turns: 0 is over the head, 0.25 in front, 0.5 down and 0.75 behind. Counting
    // down turns the arm the other way.
    const float a = angle * kTau;
    return hand(left ? 0.04f : -0.04f, reach * std::cos(a), reach * std::sin(a), left);
}

Pose treading(float u) {
    Pose p;
    p.pelvis.x = 8;
    p.head.x = -8;
    // The arms scull at twice the rate of the legs, outwards together, while the feet circle
    // opposite each other.
    p.armL = handL(-0.3f - 0.15f * sine(u * 2), -0.3f, 0.25f + 0.05f * cosine(u * 2));
    p.armR = handR(0.3f + 0.15f * sine(u * 2), -0.3f, 0.25f + 0.05f * cosine(u * 2));
    p.legL = foot(-0.08f, -0.72f + 0.12f * sine(u), 0.1f * cosine(u));
    p.legR = foot(0.08f, -0.72f - 0.12f * sine(u), -0.1f * cosine(u));
    return p;
}

Pose crawl(float u, float pitch, float direction) {
    Pose p;
    // The lift follows the pitch: 50 gives 0.28 up, -35 gives 0.196 down.
    p.pelvisShift = {0, 0.28f * pitch / 50, -0.1f};
    p.pelvis.x = pitch;
    p.head.x = -0.8f * pitch;
    p.chest.y = 10 * sine(u);
    p.armL = stroke(direction * u, true);
    // Half a turn behind the other arm, so one is over the head while the other is down. A
    // direction of -1 runs both circles backwards for swimming on the back.
    p.armR = stroke(direction * u + 0.5f, false);
    p.legL = foot(-0.06f, -0.86f, 0.1f * sine(2 * u));
    p.legR = foot(0.06f, -0.86f, -0.1f * sine(2 * u));
    return p;
}

Pose sideStroke(float u, float side) {
    Pose p = treading(u);
    p.pelvis.z = -25 * side;
    p.head.z = 20 * side;
    // A reference into p, so the assignment below replaces the arm on the side the hero swims to;
    // its hand moves between 0.08 and 0.52 out from the shoulder.
    Limb& lead = side > 0 ? p.armR : p.armL;
    lead = hand(side * (0.3f + 0.22f * cosine(u)), -0.2f + 0.15f * sine(u), 0.1f, side < 0);
    return p;
}

// ---- climbing --------------------------------------------------------------------------------

Pose hanging(float u) {
    // The base of the climbing poses. The hands stay on the ledge points while the body sways
    // under them and the legs dangle from the hips. hanging(0) is the still pose from which the
    // one-off climbs start or to which they return.
    Pose p;
    p.pelvisShift = {0, 0.02f, 0.1f};
    p.pelvis.x = -4 + 3 * sine(u);
    p.head.x = -10;
    p.armL = handAt(kLedgeL.x, kLedgeL.y, kLedgeL.z);
    p.armR = handAt(kLedgeR.x, kLedgeR.y, kLedgeR.z);
    p.legL = foot(-0.03f, -0.84f, 0.05f + 0.05f * sine(u));
    p.legR = foot(0.03f, -0.82f, 0.08f + 0.05f * sine(u, 0.2f));
    return p;
}

// Feet braced on the wall under a short ledge.
Pose braced(Pose p) {
    // Sets pelvis shift and pitch anew, so the sway of hanging is gone; the feet go to points on
    // the wall instead of dangling.
    p.pelvisShift = {0, 0.15f, -0.05f};
    p.pelvis.x = -15;
    p.legL = footAt(-0.14f, 0.8f, 0.33f, {0, 0.3f, -1});
    p.legR = footAt(0.14f, 0.75f, 0.33f, {0, 0.3f, -1});
    return p;
}

Pose shimmy(float u, Pose p) {
    p.armL.end.x += 0.1f * sine(u);
    // A hand comes 0.06 off the ledge in its half of the cycle, the left while the cosine is
    // positive and the right while it is negative, so the other one keeps its grip.
    p.armL.end.z -= 0.06f * std::max(0.f, cosine(u));
    p.armR.end.x += 0.1f * sine(u, 0.25f);
    p.armR.end.z -= 0.06f * std::max(0.f, -cosine(u));
    p.pelvisShift.x = 0.05f * sine(u, 0.1f);
    p.pelvis.z = 4 * sine(u, 0.1f);
    return p;
}

Pose hangOneSide(float u, float side) {
    Pose p = hanging(u);
    p.pelvisShift.x = 0.12f * side;
    p.pelvis.z = -10 * side;
    p.head.y = 25 * side;
    Limb& reach = side > 0 ? p.armR : p.armL;
    // Adds to the ledge point: for side 1 the right hand goes from x 0.22 to 0.37, and the other
    // hand stays.
    reach.end.x += 0.15f * side;
    return p;
}

Pose wallClimbing(float u) {
    Pose p;
    p.pelvisShift = {0, 0.05f, 0.12f};
    p.pelvis.x = -8;
    p.head.x = -25;
    // Opposite limbs climb together. At u = 0.25 the left hand is at 2.17 and the right foot at
    // 0.75, while the right hand is at 1.73 and the left foot at 0.35.
    p.armL = handAt(-0.22f, 1.95f + 0.22f * sine(u), 0.37f);
    p.armR = handAt(0.22f, 1.95f - 0.22f * sine(u), 0.37f);
    p.legL = footAt(-0.13f, 0.55f - 0.2f * sine(u), 0.33f, {0, 0.3f, 1});
    p.legR = footAt(0.13f, 0.55f + 0.2f * sine(u), 0.33f, {0, 0.3f, 1});
    return p;
}

Pose reachingUp(float u, float kick) {
    Pose p = hanging(u);
    p.armL = handAt(-0.2f, 2.2f + 0.06f * sine(u), 0.36f);
    p.armR = handAt(0.2f, 2.2f - 0.06f * sine(u), 0.36f);
    p.head.x = -30;
    // kick scales how far the legs tread; with 0 they would hang still with bent knees.
    p.legL = foot(-0.04f, -0.6f - 0.2f * kick * sine(u), 0.25f * kick * cosine(u));
    p.legR = foot(0.04f, -0.6f + 0.2f * kick * sine(u), -0.25f * kick * cosine(u));
    return p;
}

// A pull towards the ledge while hanging, getting ready to go higher.
Pose preparing(float u, int variant) {
    Pose ready = hanging(0);
    ready.pelvisShift.y = 0.25f;
    ready.head.x = -35;
    // Variant 2 already stretches the right hand up to 2.55 while the left stays on the ledge.
    if (variant == 2) ready.armR = handAt(0.25f, 2.55f, 0.36f);
    if (variant == 3) ready = braced(ready);
    return keyed(u, {{0, hanging(0)}, {0.45f, ready}, {0.8f, ready}, {1, hanging(0)}});
}

Pose catching(float u) {
    Pose swing = hanging(0);
    // The body arrives swinging forward under the ledge, legs ahead, then settles into the hang.
    swing.pelvis.x = -18;
    swing.legL.end.z = 0.3f;
    swing.legR.end.z = 0.32f;
    return keyed(u, {{0, swing}, {0.6f, hanging(0)}, {1, hanging(0.25f)}});
}

Pose climbingTo(float u, int variant) {
    // A quarter cycle is the widest reach: left hand at 2.26, right at 2.14.
    Pose high = reachingUp(0.25f, 1);
    Pose knee = hanging(0);
    knee.pelvisShift.y = 0.2f;
    if (variant == 1) knee.legR = foot(0.05f, -0.4f, 0.45f);
    if (variant == 2) knee.legL = foot(-0.05f, -0.4f, 0.45f);
    if (variant == 3) knee = braced(knee);
    return keyed(u, {{0, hanging(0)}, {0.35f, high}, {0.7f, knee}, {1, hanging(0)}});
}

Pose shortHop(float u, int variant) {
    Pose low = braced(hanging(0));
    low.pelvisShift.y = 0.0f;
    // At half a cycle both hands are level at 2.2 and the legs are furthest apart, 0.25 each way
    // with kick 1 and 0.1 with 0.4.
    Pose up = reachingUp(0.5f, variant == 2 ? 1.f : 0.4f);
    if (variant == 3) up.armL = handAt(-0.3f, 2.5f, 0.35f);
    return keyed(u, {{0, hanging(0)}, {0.3f, low}, {0.6f, up}, {1, hanging(0)}});
}

Pose ledgeJump(float u, int variant) {
    // Progress 1 picks the flight key of longJump.
    Pose leap = longJump(1);
    leap.armL = handL(-0.15f, 0.45f, 0.3f);
    leap.armR = handR(0.15f, 0.45f, 0.3f);
    if (variant == 2) leap.legR = foot(0.04f, -0.5f, 0.45f);
    if (variant == 3) leap.pelvis.z = 10;
    return keyed(u, {{0, crouchPose(0.5f)}, {0.3f, leap}, {0.8f, airborne(0.8f)}});
}

Pose overhanging(float u, int variant) {
    Pose p = hanging(0);
    p.armL.end.z = 0.5f;
    p.armR.end.z = 0.5f;
    const float swing = variant == 2 ? 28.f : variant == 3 ? 12.f : 20.f;
    // Variant 3 swings twice as fast and with the smallest angle. The sine starts at zero, so the
    // clip begins without a swing.
    const float w = std::sin(kTau * u * (variant == 3 ? 2 : 1));
    p.pelvis.x = -swing * w;
    p.legL.end.z = 0.1f + 0.25f * w;
    p.legR.end.z = 0.1f + 0.25f * w;
    if (variant == 3) p.legL.end.y = -0.6f;
    // The last 15 percent lead back to the plain hang, which also brings the hands from z 0.5 to
    // the ledge depth of 0.38.
    return mix(p, hanging(0), ramp(u, 0.85f, 1));
}

// Up over the top: the hero rises about 2.3 m in the first 0.8 s, so the hands stay on the
// ledge while it passes them, then a knee comes up and the hero stands.
Pose pullingUp(float u) {
    Pose hang = hanging(0);
    // The dangling legs of hanging are replaced by ground points, because the feet of the later
    // keys are ground points too.
    hang.legL = footAt(-0.1f, kAnkle, 0.08f);
    hang.legR = footAt(0.1f, kAnkle, 0.1f);
    Pose press = hang;
    press.pelvisShift = {0, 0, 0.15f};
    press.spine.x = 30;
    press.head.x = -20;
    // Points of the hero's space sink as the hero rises, so hands that stay on the ledge go from
    // 2.12 down to 0.6.
    press.armL = handAt(-0.25f, 0.6f, 0.42f, {-0.5f, 0, -1});
    press.armR = handAt(0.25f, 0.6f, 0.42f, {0.5f, 0, -1});
    press.legR = footAt(0.1f, 0.62f, 0.42f);
    Pose step = crouchPose(0.6f);
    step.pelvisShift.z = 0.1f;
    step.legR = footAt(0.13f, kAnkle, 0.35f);
    return keyed(u, {{0, hang}, {0.22f, press}, {0.42f, step}, {0.62f, withWorldHands(base())}});
}

// ---- fighting ------------------------------------------------------------------------------

Pose fightStance(float u = 0) {
    Pose p = breathing(u, 0.6f);
    p.pelvisShift.y -= 0.06f;
    // Left foot in front, hips turned by 15; chest -10 and head -5 take that back, so the face
    // points forward.
    p.pelvis.y = 15;
    p.chest.y = -10;
    p.head.y = -5;
    p.legL = footAt(-0.15f, kAnkle, 0.2f);
    p.legR = footAt(0.17f, kAnkle, -0.16f);
    p.armL = handL(0.12f, -0.02f, 0.3f);
    p.armR = handR(-0.12f, -0.05f, 0.25f);
    // The elbows point down to guard the body, instead of back as hand sets them.
    p.armL.bend = {-0.2f, -1, -0.4f};
    p.armR.bend = {0.2f, -1, -0.4f};
    return p;
}

// A strike: from the stance to the hit at `hit` (progress), held briefly, back to the stance.
Pose strike(float u, const Pose& windUp, const Pose& hit, float at = 0.35f) {
    // With the default mark of 0.35 the wind-up is at 0.175 and the hit lasts from 0.35 to 0.55.
    // The mark has to stay below 0.8 to keep the keys in order.
    return keyed(u, {{0, fightStance()}, {at * 0.5f, windUp}, {at, hit}, {at + 0.2f, hit}, {1, fightStance()}});
}

Pose punch(float u, bool left) {
    // Both keys start as the stance, so what is not changed below holds still through the blow.
    Pose wind = fightStance(), hit = fightStance();
    if (left) {
        wind.armL = handL(0.1f, 0.0f, 0.15f);
        hit.armL = handL(0.15f, 0.06f, 0.57f);
        hit.chest.y = 10;
        hit.pelvis.y = 20;
    } else {
        wind.armR = handR(-0.05f, -0.05f, 0.1f);
        wind.chest.y = -20;
        hit.armR = handR(-0.2f, 0.06f, 0.56f);
        // The chest turns from -10 in the stance over -20 to -30, putting the shoulder behind the
        // right fist, and the rear heel lifts.
        hit.chest.y = -30;
        hit.pelvis.y = -5;
        hit.legR = footAt(0.15f, kAnkle + 0.03f, -0.2f);
    }
    return strike(u, wind, hit);
}

Pose kick(float u, bool front) {
    Pose chamber = fightStance(), hit = fightStance();
    if (front) {
        // The foot comes up with a bent knee first and shoots out from there; without this key it
        // would rise in a straight sweep.
        chamber.legR = footAt(0.12f, 0.55f, 0.2f);
        chamber.pelvis.x = -5;
        hit.legR = footAt(0.12f, 0.9f, 0.8f);
        hit.pelvis.x = -12;
        hit.spine.x = -5;
    } else {
        chamber.legL = footAt(-0.35f, 0.6f, 0.2f, {-1, 0, 0.3f});
        hit.legL = footAt(-0.5f, 1.0f, 0.55f, {-1, 0.2f, 0});
        // Pelvis and chest tilt opposite ways to balance the raised left leg.
        hit.pelvis.z = 18;
        hit.pelvis.y = 35;
        hit.chest.z = -12;
    }
    return strike(u, chamber, hit, 0.4f);
}

Pose throwing(float u) {
    Pose back = fightStance(), release = fightStance();
    back.armR = handR(0.1f, 0.42f, -0.18f);
    back.chest.y = -25;
    back.spine.x = -8;
    release.armR = handR(-0.05f, 0.1f, 0.55f);
    release.chest.y = 20;
    release.spine.x = 10;
    // Copies the release, so the body stays turned forward while the arm drops. This extra key is
    // why the throw does not go through strike.
    Pose follow = release;
    follow.armR = handR(-0.15f, -0.35f, 0.35f);
    return keyed(u, {{0, fightStance()}, {0.3f, back}, {0.5f, release}, {0.65f, follow}, {1, fightStance()}});
}

// The sword stance: the blade held forward and up at waist height.
// The blade stands at right angles to the forearm, so the stance holds the fist in front of the
// belly with the elbow out: the forearm crosses the body and the blade points forward and up.
Limb swordGuard() {
    Limb l = swordHand(-0.17f, -0.33f, 0.3f, {0, 0.6f, 1});
    // Points the elbow out, in place of the back-and-out direction that handR gives.
    l.bend = {1, -0.5f, -0.3f};
    return l;
}

Pose swordStance(float u = 0) {
    Pose p = fightStance(u);
    p.armR = swordGuard();
    p.armL = handL(-0.12f, -0.35f, 0.1f);
    return p;
}

Pose swordOn(Pose p) {
    // Replaces the right arm alone; legs, body and left arm keep the motion they have.
    p.armR = swordGuard();
    return p;
}

// The sword hanging from a relaxed hand, the blade forward.
Pose withRelaxedSword(Pose p) {
    p.armR = swordHand(0.07f, -0.5f, 0.1f, {0, 0.3f, 1});
    return p;
}

Pose overShoulder(Pose p) {
    p.armR = swordHand(-0.05f, 0.36f, -0.12f, {0, 1, 0});
    p.chest.y = -15;
    p.head.y = 15;
    return p;
}

// Reaching over the shoulder to the hilt at 0.4 s (the moment the sword objects swap).
Pose drawing(float u, bool out) {
    const Pose from = out ? withRelaxedSword(base()) : swordStance();
    const Pose to = out ? swordStance() : withRelaxedSword(base());
    // The moment of the swap as progress, 0.4 of 0.8 seconds, which is 0.5. A clip played at
    // another length would reach the shoulder at another time.
    const float atShoulder = 0.4f / 0.8f;
    // The body at the shoulder key is halfway between both ends, so legs and left arm move on
    // while the right hand reaches back.
    return keyed(u, {{0, from}, {atShoulder, overShoulder(mix(from, to, 0.5f))}, {0.85f, to}});
}

// Where the fist is and where the blade points at the start and at the end of a swing, in the
// chest's frame.
struct Slash {
    Vec3 from, fromBlade, to, toBlade;
    float turn = 0;  // chest yaw at the hit
    float spin = 0;  // whole-body turn over the swing
};

Pose slashing(float u, const Slash& s) {
    Pose wind = swordStance(), hit = swordStance();
    wind.armR = swordHand(s.from.x, s.from.y, s.from.z, s.fromBlade);
    wind.armR.bend = {1, -0.5f, -0.3f};
    // Winds up against the swing: a turn of 35 starts from -21 degrees and ends at 35.
    wind.chest.y = -s.turn * 0.6f;
    hit.armR = swordHand(s.to.x, s.to.y, s.to.z, s.toBlade);
    hit.armR.bend = {1, -0.5f, -0.3f};
    hit.chest.y = s.turn;
    hit.spine.x = 8;
    // The front foot steps from z 0.2 to 0.32 into the blow.
    hit.legL = footAt(-0.15f, kAnkle, 0.32f);
    Pose p = keyed(u, {{0, swordStance()}, {0.22f, wind}, {0.42f, hit}, {0.6f, hit}, {1, swordStance()}});
    // Added after the keys, as the first and last pose are the same and a blend would not turn. A
    // spin of 360 ends facing the same way as it began; 0 changes nothing.
    p.pelvis.y += s.spin * ramp(u, 0.15f, 0.6f);
    return p;
}

// The order has to match slashNames in makeTable, where 2.5 is the third entry.
const Slash kSlashes[] = {
    {{0.25f, 0.35f, 0.05f}, {0.3f, 1, -0.6f}, {-0.35f, -0.3f, 0.42f}, {-0.7f, -0.5f, 0.6f}, 35},     // 1: down across
    {{-0.38f, 0.0f, 0.3f}, {-1, 0.2f, 0.2f}, {0.42f, 0.02f, 0.32f}, {1, 0.1f, 0.3f}, -40},          // 2: flat back-hand
    {{0.0f, 0.48f, 0.05f}, {0, 0.5f, -1}, {0.0f, -0.2f, 0.52f}, {0, -0.6f, 1}, 10},                  // 2.5: overhead chop
    {{0.0f, -0.3f, 0.1f}, {0, 0.3f, 1}, {-0.3f, -0.1f, 0.42f}, {0, 0.1f, 1}, 25},              // 3: thrust
    {{-0.3f, -0.35f, 0.35f}, {-0.6f, -0.5f, 0.6f}, {0.3f, 0.4f, 0.3f}, {0.5f, 1, 0.2f}, -30},      // 4: rising
    {{0.45f, 0.0f, 0.1f}, {1, 0.1f, -0.2f}, {0.45f, 0.02f, 0.2f}, {1, 0.1f, 0.2f}, 0, 360},         // 5: spin
};

// Sword locomotion: the legs of the plain cycle, the blade held in front.
Pose swordGait(float u, const Gait& g) { return swordOn(gait(u, g)); }

Pose stopping(float u, bool sword) {
    Pose skid = base();
    skid.pelvisShift = {0, -0.12f, -0.08f};
    // Leaning back against the speed with the left foot far in front, held until 0.45. The sword
    // version changes both keys, so the blade is up from the start.
    skid.pelvis.x = -12;
    skid.spine.x = 5;
    skid.legL = footAt(-0.13f, kAnkle, 0.42f);
    skid.legR = footAt(0.13f, kAnkle, -0.12f);
    skid.armL = handL(-0.3f, -0.25f, 0.3f);
    skid.armR = handR(0.3f, -0.25f, 0.3f);
    Pose end = base();
    if (sword) {
        skid = swordOn(skid);
        end = swordStance();
    }
    return keyed(u, {{0, skid}, {0.45f, skid}, {1, end}});
}

// ---- the table -------------------------------------------------------------------------------

using Table = std::map<std::string, Motion, std::less<>>;

Table makeTable() {
    Table t;
    // Stores a function under its name; a name used twice would keep the later entry.
    auto loop = [&](const char* name, int keys, std::function<Pose(float)> f) { t[name] = {keys, std::move(f)}; };
    // The same function under a second name. It tells the reader which clips repeat, but the table
    // itself does not record it.
    auto once = loop;

    loop("idle", 8, [](float u) { return breathing(u); });
    // With side 0 this steps on the spot without leaning to a side.
    loop("turn", 8, [](float u) { return turning(u, 0, breathing(u)); });
    loop("turn_L", 8, [](float u) { return turning(u, -1, breathing(u)); });
    loop("turn_R", 8, [](float u) { return turning(u, 1, breathing(u)); });
    loop("shuffle", 8, [](float u) {
        Pose p = turning(u, 1, breathing(u));
        // Both feet slide the same way by up to 0.06, on top of the steps.
        p.legL.end.x += 0.06f * sine(u);
        p.legR.end.x += 0.06f * sine(u);
        return p;
    });
    loop("walk", 12, [](float u) { return gait(u, kWalk); });
    loop("jogging", 12, [](float u) { return gait(u, kJog); });
    loop("run2", 12, [](float u) { return gait(u, kSprint); });
    once("stop", 8, [](float u) { return stopping(u, false); });

    loop("sneak_idle", 6, [](float u) { return crouched(breathing(u)); });
    loop("sneak", 12, sneaking);
    loop("sneak_turn_L", 8, [](float u) { return crouched(turning(u, -1, breathing(u))); });
    // The turn comes first and the crouch on top, so the steps are kept while the arms get the
    // sneaking pose.
    loop("sneak_turn_R", 8, [](float u) { return crouched(turning(u, 1, breathing(u))); });

    loop("balance_idle", 8, beamStance);
    loop("balance_walk", 12, [](float u) { return balancing(u, 0.22f, 0.1f); });
    loop("balance_jogging", 12, [](float u) { return balancing(u, 0.32f, 0.18f); });
    loop("balance_turn_L", 8, [](float u) { return turning(u, -1, beamStance(u)); });
    loop("balance_turn_R", 8, [](float u) { return turning(u, 1, beamStance(u)); });

    once("jump", 10, jumping);
    once("jump2", 8, longJump);
    loop("fall", 8, falling);
    once("land", 8, landing);
    once("roll_impact", 16, [](float u) { return rolling(u, 1, false); });
    once("cliff_jump", 8, diveJump);

    once("roll", 16, [](float u) { return rolling(u, 1, false); });
    once("roll_back", 16, [](float u) { return rolling(u, -1, false); });
    once("roll_side_L", 16, [](float u) { return rolling(u, 1, true); });
    once("roll_side_R", 16, [](float u) { return rolling(u, -1, true); });
    once("stand_up", 12, standUpFront);
    once("stand_up_back", 12, standUpBack);

    loop("swim", 8, treading);
    // Pitch 50 lies the hero forward; the negative pitch and direction of the next entry lie him
    // back and reverse the arms.
    loop("swim_forwards", 12, [](float u) { return crawl(u, 50, 1); });
    loop("swim_backwards", 12, [](float u) { return crawl(u, -35, -1); });
    loop("swim_left", 8, [](float u) { return sideStroke(u, -1); });
    loop("swim_right", 8, [](float u) { return sideStroke(u, 1); });

    loop("climb_idle", 6, hanging);
    loop("climb_hang", 6, hanging);
    loop("climb_hangShort", 6, [](float u) { return braced(hanging(u)); });
    loop("climb_edge", 8, [](float u) { return shimmy(u, hanging(u)); });
    loop("climb_edgeShort", 8, [](float u) { return shimmy(u, braced(hanging(u))); });
    loop("climb_corner", 8, [](float u) {
        Pose p = shimmy(u, hanging(u));
        p.chest.y = 12 * sine(u);
        return p;
    });
    loop("climb_hangL", 6, [](float u) { return hangOneSide(u, -1); });
    loop("climb_hangR", 6, [](float u) { return hangOneSide(u, 1); });
    loop("climb_wallclimb", 8, wallClimbing);
    loop("climb_walljump", 8, [](float u) { return reachingUp(u, 1); });
    once("climb_catch", 6, catching);
    once("climb_preOh", 6, [](float u) {
        Pose p = preparing(u, 1);
        // The sine is 0 at both ends, so the extra look up fades in and out within the clip.
        p.head.x -= 15 * std::sin(3.14159f * u);
        return p;
    });
    for (int v = 1; v <= 3; ++v) {
        // The first variant has no number in most names: climb_prepare, climb_prepare2,
        // climb_prepare3. The climb_1 to climb_3 clips are numbered from the start.
        const std::string n = v == 1 ? "" : std::to_string(v);
        once(("climb_prepare" + n).c_str(), 8, [v](float u) { return preparing(u, v); });
        // Stops at 0.8 of the motion, the end of the held pose, so the clip ends drawn up and does
        // not sink back.
        once(("climb_preShort" + n).c_str(), 8, [v](float u) { return preparing(u * 0.8f, v); });
        once(("climb_" + std::to_string(v)).c_str(), 8, [v](float u) { return climbingTo(u, v); });
        once(("climb_short" + n).c_str(), 8, [v](float u) { return shortHop(u, v); });
        once(("climb_ledge" + n).c_str(), 8, [v](float u) { return ledgeJump(u, v); });
        once(("climb_overhang" + n).c_str(), 12, [v](float u) { return overhanging(u, v); });
    }
    once("climb_lift", 12, pullingUp);

    once("unarmed_punch1", 8, [](float u) { return punch(u, true); });
    once("unarmed_punch2", 8, [](float u) { return punch(u, false); });
    once("unarmed_kick1", 8, [](float u) { return kick(u, true); });
    once("unarmed_kick2", 8, [](float u) { return kick(u, false); });
    once("throw_shuriken", 10, throwing);

    // Unarmed, the draw key plays "sword_holster"; in the stance it plays "sword_draw".
    once("sword_holster", 8, [](float u) { return drawing(u, true); });
    once("sword_draw", 8, [](float u) { return drawing(u, false); });
    loop("sword_idle", 8, [](float u) { return swordStance(u); });
    loop("sword_walk", 12, [](float u) { return swordGait(u, kWalk); });
    loop("sword_jogging", 12, [](float u) { return swordGait(u, kJog); });
    loop("sword_turn", 8, [](float u) { return turning(u, 0, swordStance(u)); });
    loop("sword_turn_L", 8, [](float u) { return turning(u, -1, swordStance(u)); });
    loop("sword_turn_R", 8, [](float u) { return turning(u, 1, swordStance(u)); });
    once("sword_stop", 8, [](float u) { return stopping(u, true); });
    const char* slashNames[] = {"sword_slash1", "sword_slash2", "sword_slash2.5", "sword_slash3", "sword_slash4",
                                "sword_slash5"};
    for (int i = 0; i < 6; ++i) {
        // A copy captured by value, so the stored function does not hang on the loop variable.
        const Slash s = kSlashes[i];
        // The spin gets 14 keys instead of 10, as the body goes through a full turn.
        once(slashNames[i], i == 5 ? 14 : 10, [s](float u) { return slashing(u, s); });
    }
    return t;
}

const Table& table() {
    // Built at the first call and not changed afterwards, so pointers to its entries stay valid
    // while the program runs.
    static const Table t = makeTable();
    return t;
}

}  // namespace

Pose standingPose() { return base(); }

const Motion* findMotion(std::string_view clip) {
    // The table's transparent comparison lets a string_view be looked up without making a string.
    auto it = table().find(clip);
    // An unknown name gives a null pointer, which the caller has to check for.
    return it == table().end() ? nullptr : &it->second;
}

std::vector<std::string> motionNames() {
    std::vector<std::string> out;
    // The names come out sorted, as the map keeps them in order.
    for (auto& [name, m] : table()) out.push_back(name);
    return out;
}

}  // namespace heroclips
