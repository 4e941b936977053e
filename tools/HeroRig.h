#pragma once
// The hero's mannequin as the clip tool sees it: twelve bones read from the hero template, and a
// pose solver that turns a body-language description (torso bends, where the hands and feet go)
// into local bone rotations. Everything is in the hero's own space: +X right, +Y up, +Z forward,
// feet at the origin.
#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Math.h"

namespace heroclips {

using pf::Quat;
using pf::Vec3;

enum Bone {
    Root, Spine, Chest, Head,
    UpperArmL, LowerArmL, UpperArmR, LowerArmR,
    UpperLegL, LowerLegL, UpperLegR, LowerLegR,
    kBoneCount
};
inline constexpr std::array<const char*, kBoneCount> kBoneNames = {
    "root", "spine", "spine2", "head", "upperArm_L", "lowerArm_L", "upperArm_R", "lowerArm_R",
    "upperLeg_L", "lowerLeg_L", "upperLeg_R", "lowerLeg_R"};

struct RigBone {
    std::string path;  // from the hero object, "root/spine/spine2"
    int parent = -1;   // index in the rig, -1 for the hero object
    Vec3 localPosition{0, 0, 0};
    Quat localRotation{1, 0, 0, 0};
};

struct Rig {
    std::array<RigBone, kBoneCount> bones;
    // Shoulder to elbow, elbow to wrist, hip to knee, knee to ankle (metres).
    float upperArm = 0, lowerArm = 0, upperLeg = 0, lowerLeg = 0;

    // Finds the bones by name in the template's hierarchy; throws std::runtime_error naming
    // what is missing.
    static Rig fromTemplate(const nlohmann::json& hero);
};

// Where a limb reaches: the end (wrist or ankle) and the way the middle joint (elbow or knee)
// points. In the frame of the torso part the limb hangs from (chest for arms, pelvis for legs),
// measured from the limb's root joint; with `world` set, `end` is a point of the hero's space
// and `bend` a direction of it. `twist`, when not zero, is where the lower segment's second axis
// points: the thumb side of a hand (the sword blade), the toes of a foot.
struct Limb {
    Vec3 end{0, 0, 0};
    Vec3 bend{0, 0, 0};
    Vec3 twist{0, 0, 0};
    bool world = false;
};

// Torso angles are Euler degrees (pitch about X, yaw about Y, roll about Z); each part's angles
// are relative to the part below it. Positive pitch bends forward.
struct Pose {
    Vec3 pelvisShift{0, 0, 0};
    Vec3 pelvis{0, 0, 0};
    Vec3 spine{0, 0, 0};
    Vec3 chest{0, 0, 0};
    Vec3 head{0, 0, 0};
    Limb armL, armR, legL, legR;
};

// Local rotation of every bone and the pelvis position (the root bone's local position).
struct BonePose {
    std::array<Quat, kBoneCount> rotation;
    Vec3 rootPosition{0, 0, 0};
};

BonePose solve(const Rig& rig, const Pose& pose);

// Hero-space positions of every bone's origin for a solved pose (for checks and tests).
std::array<Vec3, kBoneCount> bonePositions(const Rig& rig, const BonePose& p);

}  // namespace heroclips
