#pragma once
// What the hero's components share: the state enumerations (their numbers are stored as
// integers, so they never change) and the typed signals the components talk through.
#include <array>
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Signal.h"

namespace hero {

// ---- enumerations ---------------------------------------------------------------------------

namespace anim {
enum class MainState : int32_t {
    Normal = 0, Jumping = 1, Falling = 2, Landing = 3, Climbing = 4, Swimming = 5, Balance = 6,
    Physic = 7, Sneak = 8, Evade = 9, Combat = 10
};
enum class AttackState : int32_t {
    Attack_L1 = 0, Attack_L2 = 1, Attack_L3 = 2, Attack_R1 = 3, Attack_R2 = 4, Attack_R3 = 5,
    Unarmed_L1 = 6, Unarmed_L2 = 7, Unarmed_R1 = 8, Unarmed_R2 = 9, DrawSword = 10,
    ThrowShuriken = 11, None = 12
};
enum class EvadeState : int32_t { Forward = 0, Backward = 1, Left = 2, Right = 3, None = 4 };
// The pose the animation shows while climbing; set only from climb signal strings.
enum class ClimbState : int32_t {
    WallClimb = 0, WallJump = 1, Overhang = 2, Prepare = 3, PreShort = 4, PreOh = 5, Ledge = 6,
    Catch = 7, Climb = 8, Short = 9, Edge = 10, Corner = 11, HangL = 12, HangR = 13, Top = 14,
    None = 15
};
}  // namespace anim

namespace climb {
// The climbing component's own state: a different type with different numbers from
// anim::ClimbState; the two only ever meet through the climb signal's string.
enum class ClimbState : int32_t {
    WallClimb = 0, LedgeJump = 1, WallJump = 2, Prepare = 3, PreShort = 4, Climb = 5, Edge = 6,
    Overhang = 7, Top = 8, Corner = 9, None = 10
};
}  // namespace climb

namespace motor {
enum class MoveState : int32_t {
    Normal = 0, Evade = 1, Walking = 2, Sprinting = 3, Sneaking = 4, Balancing = 5, CombatStance = 6
};
}  // namespace motor

namespace camera {
enum class CameraState : int32_t { FirstPerson = 0, ThirdPerson = 1, Orbit = 2 };
}  // namespace camera

// ---- signals (platform/Signal.h) ------------------------------------------------------------

using JumpDelegate = pf::Signal<>;
using BalanceDelegate = pf::Signal<bool>;
using CombatDelegate = pf::Signal<>;
using EvadeDelegate = pf::Signal<std::string>;
using SneakDelegate = pf::Signal<bool>;
using PhysDelegate = pf::Signal<std::string>;
using ClimbDelegate = pf::Signal<std::string>;
using SwimDelegate = pf::Signal<>;
using MotionSendSpeedDelegate = pf::Signal<float>;
using EvadeSwitchDelegate = pf::Signal<bool>;
using MeleeDelegate = pf::Signal<std::string>;

}  // namespace hero

// Scene files may name the enumeration values.
template <>
inline constexpr std::array pf::enumNames<hero::anim::MainState> = {
    "Normal", "Jumping", "Falling", "Landing", "Climbing", "Swimming", "Balance", "Physic",
    "Sneak", "Evade", "Combat"};
template <>
inline constexpr std::array pf::enumNames<hero::anim::AttackState> = {
    "Attack_L1", "Attack_L2", "Attack_L3", "Attack_R1", "Attack_R2", "Attack_R3", "Unarmed_L1",
    "Unarmed_L2", "Unarmed_R1", "Unarmed_R2", "DrawSword", "ThrowShuriken", "None"};
template <>
inline constexpr std::array pf::enumNames<hero::anim::EvadeState> = {"Forward", "Backward", "Left",
                                                                     "Right", "None"};
template <>
inline constexpr std::array pf::enumNames<hero::anim::ClimbState> = {
    "WallClimb", "WallJump", "Overhang", "Prepare", "PreShort", "PreOh", "Ledge", "Catch",
    "Climb", "Short", "Edge", "Corner", "HangL", "HangR", "Top", "None"};
template <>
inline constexpr std::array pf::enumNames<hero::climb::ClimbState> = {
    "WallClimb", "LedgeJump", "WallJump", "Prepare", "PreShort", "Climb", "Edge",
    "Overhang", "Top", "Corner", "None"};
template <>
inline constexpr std::array pf::enumNames<hero::motor::MoveState> = {
    "Normal", "Evade", "Walking", "Sprinting", "Sneaking", "Balancing", "CombatStance"};
template <>
inline constexpr std::array pf::enumNames<hero::camera::CameraState> = {"FirstPerson",
                                                                        "ThirdPerson", "Orbit"};
