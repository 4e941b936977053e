// The hero's shared enumerations (its signals are pf::Signal, tested with the engine).
#include <gtest/gtest.h>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"

namespace {

using namespace hero;

// Pins the numbers of selected enumerators at compile time, then checks at run time that the name
// tables agree with them. Inserting or reordering values ahead of a pinned one breaks the build.
TEST(HeroSignals, EnumerationNumbersAreStableAndClimbStatesStayDistinct) {
    static_assert(int(anim::MainState::Physic) == 7 && int(anim::MainState::Combat) == 10);
    static_assert(int(anim::AttackState::DrawSword) == 10 && int(anim::AttackState::None) == 12);
    static_assert(int(anim::EvadeState::None) == 4);
    static_assert(int(anim::ClimbState::Edge) == 10 && int(anim::ClimbState::None) == 15);
    static_assert(int(climb::ClimbState::Edge) == 6 && int(climb::ClimbState::None) == 10);
    static_assert(int(motor::MoveState::Balancing) == 5 && int(motor::MoveState::CombatStance) == 6);
    static_assert(int(camera::CameraState::FirstPerson) == 0 && int(camera::CameraState::Orbit) == 2);
    // Edge is 10 in one ClimbState and 6 in the other, so a silent conversion between them would
    // change the state meant.
    static_assert(!std::is_same_v<anim::ClimbState, climb::ClimbState>);
    static_assert(!std::is_convertible_v<anim::ClimbState, climb::ClimbState>);
    // Scene files name the values; the names follow the numbers.
    EXPECT_STREQ(pf::enumNames<anim::ClimbState>[10], "Edge");
    EXPECT_STREQ(pf::enumNames<climb::ClimbState>[6], "Edge");
    EXPECT_STREQ(pf::enumNames<anim::MainState>[size_t(anim::MainState::Sneak)], "Sneak");
    // Numbering starts at 0 and None is 12, which makes 13 names; MoveState, ending at 6, has 7.
    EXPECT_EQ(pf::enumNames<anim::AttackState>.size(), 13u);
    EXPECT_EQ(pf::enumNames<motor::MoveState>.size(), 7u);
}

}  // namespace
