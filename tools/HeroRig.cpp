/*
 * Reads the hero's bones out of the template JSON into a `Rig`, and turns a `Pose` into local bone
 * rotations for it. `Rig::fromTemplate` flattens the object tree and looks the bones up by name,
 * so `solve` and `bonePositions` work on plain arrays indexed by `Bone`. `solve` works in hero
 * space from the torso outwards, with `twoBone` giving the segment directions and `aim` the
 * orientations, and converts to parent-relative rotations only at the end. `bonePositions` runs
 * the other way, from local rotations back to hero-space points. Bad template data throws.
 */
#include "tools/HeroRig.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace heroclips {

namespace {

using Json = nlohmann::json;

// Only a missing key yields the fallback; a key that is present but malformed throws.
Vec3 readVec3(const Json& o, const char* key, Vec3 fallback) {
    if (!o.contains(key)) return fallback;
    const Json& a = o[key];
    if (!a.is_array() || a.size() != 3) throw std::runtime_error(std::string("\"") + key + "\" is not [x, y, z]");
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

// Three numbers are Euler degrees. Four are a quaternion stored x, y, z, w, while the constructor
// takes w first, hence `a[3]` in front: [0, 0, 0, 1] is no rotation.
Quat readRotation(const Json& o) {
    if (!o.contains("rotation")) return pf::identity();
    const Json& a = o["rotation"];
    if (a.is_array() && a.size() == 3) return pf::euler(a[0].get<float>(), a[1].get<float>(), a[2].get<float>());
    if (a.is_array() && a.size() == 4)
        return glm::normalize(Quat(a[3].get<float>(), a[0].get<float>(), a[1].get<float>(), a[2].get<float>()));
    throw std::runtime_error("\"rotation\" is neither Euler degrees nor a quaternion");
}

// `object` points into the template's JSON, so a list of these must not outlive it.
struct Found {
    const Json* object = nullptr;
    std::string path;
    std::string parentName;
};

// Lists parents before their children. A child without a name is skipped together with everything
// below it, and the hero object's own name is not part of any path.
void collect(const Json& o, const std::string& path, const std::string& parentName, std::vector<Found>& out) {
    if (!o.contains("children")) return;
    for (const Json& c : o["children"]) {
        if (!c.contains("name")) continue;
        const std::string name = c["name"].get<std::string>();
        const std::string p = path.empty() ? name : path + "/" + name;
        out.push_back({&c, p, parentName});
        collect(c, p, name, out);
    }
}

// An orientation that maps the bone's local axes `axis` and `second` onto `dir` and the part of
// `hint` at right angles to it.
Quat aim(Vec3 axis, Vec3 second, Vec3 dir, Vec3 hint, Vec3 fallbackHint) {
    dir = pf::normalize(dir);
    Vec3 s = hint - dir * pf::dot(hint, dir);
    // The projected hint's length is the hint's length times the sine of its angle to `dir`, so
    // 0.15 switches to the fallback within about 9 degrees of parallel, where the roll would be
    // unstable. The 1e-3 floor sends a zero hint there too.
    if (pf::magnitude(s) < 0.15f * std::max(pf::magnitude(hint), 1e-3f)) s = fallbackHint - dir * pf::dot(fallbackHint, dir);
    s = pf::normalize(s);
    const glm::mat3 world(dir, s, pf::cross(dir, s));
    // `axis` and `second` must be perpendicular unit vectors: only then is the transpose the
    // inverse, and the product a pure rotation.
    const glm::mat3 local(axis, second, pf::cross(axis, second));
    return glm::normalize(glm::quat_cast(world * glm::transpose(local)));
}

// Two segments of lengths a and b from the origin towards `reach`, the middle joint pushed
// towards `bend`: the directions of both segments.
void twoBone(Vec3 reach, Vec3 bend, float a, float b, Vec3& upper, Vec3& lower) {
    float d = pf::magnitude(reach);
    const Vec3 dir = d > 1e-5f ? reach / d : Vec3(0, -1, 0);
    // Keeps the triangle solvable: a target out of reach gives an almost straight limb pointing at
    // it, one too close a tightly folded limb.
    d = std::clamp(d, std::abs(a - b) + 1e-3f, a + b - 1e-4f);
    Vec3 n = bend - dir * pf::dot(bend, dir);
    // A bend that is zero or parallel to the reach picks no side, so up is used, or forward when
    // the limb is nearly vertical.
    if (pf::magnitude(n) < 1e-4f) n = std::abs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    n = pf::normalize(n - dir * pf::dot(n, dir));
    // Law of cosines for the angle at the root joint. With a = b = 0.5 and d = 0.6, cosA is 0.6,
    // so the middle joint lies 0.3 along `dir` and 0.4 out along `n`.
    const float cosA = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.f, 1.f);
    upper = dir * cosA + n * std::sqrt(1 - cosA * cosA);
    lower = pf::normalize(dir * d - upper * a);
}

}  // namespace

Rig Rig::fromTemplate(const Json& hero) {
    std::vector<Found> all;
    collect(hero, "", "", all);
    Rig rig;
    for (int b = 0; b < kBoneCount; ++b) {
        const Found* f = nullptr;
        // Without a break, the last object of a repeated name wins.
        for (const Found& x : all)
            if ((*x.object)["name"] == kBoneNames[size_t(b)]) f = &x;
        if (!f) throw std::runtime_error(std::string("the template has no bone named \"") + kBoneNames[size_t(b)] + "\"");
        RigBone& rb = rig.bones[size_t(b)];
        rb.path = f->path;
        rb.localPosition = readVec3(*f->object, "position", {0, 0, 0});
        rb.localRotation = readRotation(*f->object);
        rb.parent = -1;
        for (int p = 0; p < kBoneCount; ++p)
            if (f->parentName == kBoneNames[size_t(p)]) rb.parent = p;
        // Only the immediate parent counts, so an extra object between two bones is an error. Root
        // alone may have no bone above it.
        if (b != Root && rb.parent < 0)
            throw std::runtime_error(std::string("bone \"") + kBoneNames[size_t(b)] + "\" does not hang on another bone");
    }
    // The hand point sits where the drawn sword is held.
    auto childPosition = [&](Bone b, const char* child) {
        for (const Found& x : all)
            if (x.path == rig.bones[size_t(b)].path + "/" + child) return readVec3(*x.object, "position", {0, 0, 0});
        throw std::runtime_error(std::string("bone \"") + kBoneNames[size_t(b)] + "\" has no child \"" + child + "\"");
    };
    // A lower bone's offset from its parent is the upper segment's length. The right side is
    // measured and serves both sides; the shin is taken to be as long as the thigh.
    rig.upperArm = pf::magnitude(rig.bones[LowerArmR].localPosition);
    rig.lowerArm = pf::magnitude(childPosition(LowerArmR, "sword_Hand"));
    rig.upperLeg = pf::magnitude(rig.bones[LowerLegR].localPosition);
    rig.lowerLeg = rig.upperLeg;
    return rig;
}

BonePose solve(const Rig& rig, const Pose& pose) {
    std::array<Quat, kBoneCount> world{};  // hero-space orientations
    std::array<Vec3, kBoneCount> at{};      // hero-space origins
    const auto& B = rig.bones;
    // Needs the parent's `world` and `at` to be filled in already, which dictates the order of the
    // steps below.
    auto place = [&](Bone b) {
        const RigBone& rb = B[size_t(b)];
        const Quat pw = rb.parent < 0 ? pf::identity() : world[size_t(rb.parent)];
        const Vec3 pp = rb.parent < 0 ? Vec3(0) : at[size_t(rb.parent)];
        at[size_t(b)] = pp + pf::rotate(pw, rb.localPosition);
    };

    // Torso: each part turns by its own angles on top of the part below; rest frames are kept.
    const Quat rPelvis = pf::euler(pose.pelvis);
    const Quat rSpine = rPelvis * pf::euler(pose.spine);
    const Quat rChest = rSpine * pf::euler(pose.chest);
    const Quat rHead = rChest * pf::euler(pose.head);
    at[Root] = B[Root].localPosition + pose.pelvisShift;
    world[Root] = rPelvis * B[Root].localRotation;
    // Rest orientations are accumulated separately and multiplied in on the right, so the pose's
    // angles turn about the hero's axes whatever the bones' own axes are, and zero angles leave
    // the template's stance.
    const Quat restSpine = B[Root].localRotation * B[Spine].localRotation;
    const Quat restChest = restSpine * B[Chest].localRotation;
    const Quat restHead = restChest * B[Head].localRotation;
    place(Spine);
    world[Spine] = rSpine * restSpine;
    place(Chest);
    world[Chest] = rChest * restChest;
    place(Head);
    world[Head] = rHead * restHead;

    struct LimbBones {
        Bone upper, lower;
        const Limb* limb;
        Quat frame;     // the torso part it hangs from
        Vec3 axis;      // the bone's own axis along the limb
        Vec3 second;    // its second axis: up for arms, forward for legs
        float a, b;
    };
    const LimbBones limbs[] = {
        {UpperArmL, LowerArmL, &pose.armL, rChest, {-1, 0, 0}, {0, 1, 0}, rig.upperArm, rig.lowerArm},
        {UpperArmR, LowerArmR, &pose.armR, rChest, {1, 0, 0}, {0, 1, 0}, rig.upperArm, rig.lowerArm},
        {UpperLegL, LowerLegL, &pose.legL, rPelvis, {0, -1, 0}, {0, 0, 1}, rig.upperLeg, rig.lowerLeg},
        {UpperLegR, LowerLegR, &pose.legR, rPelvis, {0, -1, 0}, {0, 0, 1}, rig.upperLeg, rig.lowerLeg},
    };
    for (const LimbBones& l : limbs) {
        place(l.upper);
        const Vec3 start = at[size_t(l.upper)];
        const Limb& lm = *l.limb;
        // A world `end` is a point, so the shoulder or hip is subtracted; a local one is already
        // measured from that joint and only needs turning with the torso.
        const Vec3 reach = lm.world ? lm.end - start : pf::rotate(l.frame, lm.end);
        const Vec3 bend = lm.world ? lm.bend : pf::rotate(l.frame, lm.bend);
        Vec3 upper, lower;
        twoBone(reach, bend, l.a, l.b, upper, lower);
        const Vec3 second = pf::rotate(l.frame, l.second);
        // Where the second axis goes when the limb points along it: toes up, the hand's back forward.
        const Vec3 spare = pf::rotate(l.frame, l.axis.y != 0 ? Vec3(0, 1, 0) : Vec3(0, 0, 1));
        world[size_t(l.upper)] = aim(l.axis, l.second, upper, second, spare);
        Vec3 twist = lm.twist;
        if (pf::magnitude(twist) > 0 && !lm.world) twist = pf::rotate(l.frame, twist);
        const Vec3 upperSecond = pf::rotate(world[size_t(l.upper)], l.second);
        // With no twist, the lower segment follows the upper one's second axis, so the elbow or
        // knee adds no roll of its own.
        world[size_t(l.lower)] = aim(l.axis, l.second, lower, pf::magnitude(twist) > 0 ? twist : upperSecond, upperSecond);
        place(l.lower);
    }

    BonePose out;
    out.rootPosition = at[Root];
    for (int b = 0; b < kBoneCount; ++b) {
        const int p = B[size_t(b)].parent;
        const Quat pw = p < 0 ? pf::identity() : world[size_t(p)];
        // Removes the parent's orientation, since world = parent world * local. Root has position
        // output as well because the other bones keep their template offsets.
        out.rotation[size_t(b)] = glm::normalize(pf::inverse(pw) * world[size_t(b)]);
    }
    return out;
}

std::array<Vec3, kBoneCount> bonePositions(const Rig& rig, const BonePose& p) {
    std::array<Vec3, kBoneCount> at{};
    std::array<Quat, kBoneCount> world{};
    // One pass is enough because the `Bone` order puts each parent before its children; reordering
    // the enum would read positions not yet computed.
    for (int b = 0; b < kBoneCount; ++b) {
        const RigBone& rb = rig.bones[size_t(b)];
        const Vec3 local = b == Root ? p.rootPosition : rb.localPosition;
        if (rb.parent < 0) {
            at[size_t(b)] = local;
            world[size_t(b)] = p.rotation[size_t(b)];
        } else {
            at[size_t(b)] = at[size_t(rb.parent)] + pf::rotate(world[size_t(rb.parent)], local);
            world[size_t(b)] = world[size_t(rb.parent)] * p.rotation[size_t(b)];
        }
    }
    return at;
}

}  // namespace heroclips
