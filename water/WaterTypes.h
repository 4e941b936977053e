#pragma once
// Names and numbers the water components share: surface types, platform tiers, the height
// query slots, scene object names and the water layer.
#include <array>
#include <cstdint>
#include <string_view>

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
inline constexpr int kWaterLayer = 4;
inline constexpr uint32_t kWaterLayerMask = 1u << kWaterLayer;  // 16

// Scene object names the water components look each other up by.
inline constexpr const char* kModuleObjectName = "UNDARA_Module";
inline constexpr const char* kSurfaceChildName = "Undara_Object";
inline constexpr const char* kFarPlaneChildName = "Undara_ObjectScale";
inline constexpr const char* kReflectionChildName = "Undara_reflectionObject";
inline constexpr const char* kShorelineChildName = "Undara_shorelineObject";

inline constexpr const char* kVersionText = "2.0.06";

// Heading an infinite ocean (and its shore map) is held at, degrees about the vertical.
inline constexpr float kOceanYaw = 183.2475f;

}  // namespace water
