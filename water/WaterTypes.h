#pragma once
// Names and numbers the water components share: surface types, platform tiers, the height
// query slots, scene object names, the water layer, the effect emitters' enumerations and the
// timers' stagger.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/ClassInfo.h"
#include "platform/Layers.h"

namespace water {

// Surface type of a water object (`typeIndex`).
enum class SurfaceType : int32_t { InfiniteOcean = 0, Waves3D = 1, FlatPlane = 2 };

inline constexpr std::array<const char*, 3> typeOptions = {"Infinite 3D Ocean", "3D Waves", "Flat Plane"};

// Platform tier (`kilnVersionIndex`): picks shader variants and switches reflections.
enum class Tier : int32_t { Basic = 0, BasicDX11 = 1, Pro = 2, ProDX11 = 3, IOS = 4, Android = 5 };
inline constexpr int kTierCount = 6;

// Two blanks before the parenthesis and one inside each side: the labels are matched as text.
inline constexpr std::array<const char*, kTierCount> kilnVersionLabels = {
    "Kiln", "Kiln DX11", "Kiln Pro", "Kiln Pro DX11", "Kiln iOS  ( experimental )",
    "Kiln Android  ( experimental )"};

// Tiers whose heights are the flat base level and whose surfaces skip reflections.
inline bool isMobileTier(int tier) { return tier == 4 || tier == 5; }
inline bool tierRendersReflections(int tier) { return tier == 2 || tier == 3; }

// Slots of the ten-float height query result.
enum HeightSlot : int32_t {
    SlotHeight = 0,
    SlotSurfaceLevel = 1,
    SlotBaseLevel = 2,
    SlotObjectDepth = 3,
    SlotIsOverWater = 4,
    SlotIsAtSurface = 5,
    SlotDirection = 6,
    SlotSpeed = 7,
    SlotWaveHeight = 8,
    SlotTransitionDepth = 9,
};
inline constexpr int kHeightSlots = 10;

// Mode names of the single-value query, in slot order.
inline constexpr std::array<std::string_view, kHeightSlots> heightModeNames = {
    "height",    "surfaceLevel", "baseLevel", "object depth",  "isOverWater",
    "isAtSurface", "direction",  "speed",     "wave height",   "transitionDepth"};

// Physics layer of the water colliders the height ray looks for.
inline constexpr int kWaterLayer = pf::layers::kWater;
inline constexpr uint32_t kWaterLayerMask = 1u << kWaterLayer;  // 16

// Scene object names the water components look each other up by.
inline constexpr const char* kModuleObjectName = "UNDARA_Module";
inline constexpr const char* kSurfaceChildName = "Undara_Object";
inline constexpr const char* kFarPlaneChildName = "Undara_ObjectScale";
inline constexpr const char* kReflectionChildName = "Undara_reflectionObject";
inline constexpr const char* kShorelineChildName = "Undara_shorelineObject";

inline constexpr const char* kVersionText = "2.0.06";
inline constexpr const char* kCausticModuleObjectName = "_caustic_effects";
inline constexpr const char* kSoundModuleObjectName = "_sound_effects";
inline constexpr const char* kParticleParentName = "_particle_effects";

// Heading an infinite ocean (and its shore map) is held at, degrees about the vertical.
inline constexpr float kOceanYaw = 183.2475f;

// ---- timers ----------------------------------------------------------------------------------

// The class-wide stagger of the water's repeating timers: each new instance takes the next slot
// of its class's counter and waits slot x 0.05 s more before its first run; the count wraps at 20.
inline constexpr int kStaggerModulus = 20;
inline constexpr float kStaggerMultiplier = 0.05f;
// A class's counter lives in the world (world.shared<StaggerCounter<Class>>()), so worlds side by
// side, and one session after another, each count from the start.
template <class Class>
struct StaggerCounter {
    int offset = 0;
};
inline float takeStagger(int& offset) {
    offset += 1;
    const float s = float(offset) * kStaggerMultiplier;
    offset %= kStaggerModulus;
    return s;
}

// ---- effect emitters ---------------------------------------------------------------------------
// The numbers are fixed: components store the chosen entries as plain integers.

enum class Und_FX_Rules : int32_t {
    none = 0,
    isUnderWater = 1,
    isAboveWater = 2,
    isAtWaterSurface = 3,
    speedIsGreater = 4,
    speedIsLess = 5,
    waterDepthGreater = 6,
    waterDepthLess = 7,
};
enum class Und_FX_System : int32_t { none = 0, bubbles = 1, rings = 2, ringfoam = 3, splash = 4, splashdrops = 5 };
enum class Und_FX_ClampType : int32_t { none = 0, atSurface = 1, belowSurface = 2, aboveSurface = 3 };
enum class Und_FX_ActionType : int32_t { none = 0, once = 1, repeat = 2 };
enum class Und_FX_RuleModifiers : int32_t { and_ = 0, or_ = 1 };

inline constexpr std::array<const char*, 8> kRuleLabels = {
    "None", "Object Is Underwater", "Object Is Above Water", "Object Is At Surface", "Object Speed Is Greater Than",
    "Object Speed Is Less Than", "Water Depth Is Greater Than", "Water Depth Is Less Than"};
inline constexpr std::array<const char*, 4> kClampLabels = {"No Clamp", "Clamp to Surface", "Keep Below Surface",
                                                            "Keep Above Surface"};

}  // namespace water

// Scene files name the values by their member names.
template <>
inline constexpr std::array pf::enumNames<water::Und_FX_Rules> = {
    "none", "isUnderWater", "isAboveWater", "isAtWaterSurface", "speedIsGreater", "speedIsLess", "waterDepthGreater",
    "waterDepthLess"};
template <>
inline constexpr std::array pf::enumNames<water::Und_FX_System> = {"none",  "bubbles", "rings",
                                                                   "ringfoam", "splash", "splashdrops"};
template <>
inline constexpr std::array pf::enumNames<water::Und_FX_ClampType> = {"none", "atSurface", "belowSurface",
                                                                      "aboveSurface"};
template <>
inline constexpr std::array pf::enumNames<water::Und_FX_ActionType> = {"none", "once", "repeat"};
template <>
inline constexpr std::array pf::enumNames<water::Und_FX_RuleModifiers> = {"and", "or"};
