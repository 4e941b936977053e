// The hero's shared enumerations and its multicast signals.
#include <gtest/gtest.h>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "support/TestWorld.h"

namespace {

using namespace hero;

class Listener : public pf::Component {
public:
    std::vector<std::string> got;
    void Take(std::string s) { got.push_back(s); }
};

TEST(HeroSignals, RaiseCallsSubscribersOnceInOrderAndEmptyRaiseIsHarmless) {
    wpt::TestWorld w;
    PhysDelegate sig;
    sig.raise("nobody listens");
    EXPECT_TRUE(sig.empty());

    auto* a = w.object("A")->addComponent<Listener>();
    auto* b = w.object("B")->addComponent<Listener>();
    std::vector<std::string> order;
    sig.subscribe(a, &Listener::Take);
    sig.subscribe([&](std::string s) { order.push_back("free:" + s); });
    sig.subscribe(b, &Listener::Take);
    sig.raise("Land");
    EXPECT_EQ(a->got, std::vector<std::string>{"Land"});
    EXPECT_EQ(b->got, std::vector<std::string>{"Land"});
    EXPECT_EQ(order, std::vector<std::string>{"free:Land"});
    EXPECT_EQ(sig.count(), 3u);
}

TEST(HeroSignals, DestroyedSubscriberIsSkippedAndSubscribingDuringRaiseWaitsForNextRaise) {
    wpt::TestWorld w;
    BalanceDelegate sig;
    auto* gone = w.object("Gone")->addComponent<Listener>();
    int goneCalls = 0, lateCalls = 0;
    bool added = false;
    sig.subscribe(gone, [&](bool) { ++goneCalls; });
    sig.subscribe([&](bool) {
        if (!added) sig.subscribe([&](bool) { ++lateCalls; });
        added = true;
    });
    sig.raise(true);
    EXPECT_EQ(goneCalls, 1);
    EXPECT_EQ(lateCalls, 0) << "a callback added while raising runs from the next raise on";
    w->destroy(&gone->gameObject());
    w.frame();
    sig.raise(false);
    EXPECT_EQ(goneCalls, 1) << "a destroyed owner is no longer called";
    EXPECT_EQ(lateCalls, 1);
    EXPECT_EQ(sig.count(), 2u);
}

TEST(HeroSignals, EnumerationNumbersAreStableAndClimbStatesStayDistinct) {
    static_assert(int(anim::MainState::Physic) == 7 && int(anim::MainState::Combat) == 10);
    static_assert(int(anim::AttackState::DrawSword) == 10 && int(anim::AttackState::None) == 12);
    static_assert(int(anim::EvadeState::None) == 4);
    static_assert(int(anim::ClimbState::Edge) == 10 && int(anim::ClimbState::None) == 15);
    static_assert(int(climb::ClimbState::Edge) == 6 && int(climb::ClimbState::None) == 10);
    static_assert(int(motor::MoveState::Balancing) == 5 && int(motor::MoveState::CombatStance) == 6);
    static_assert(int(camera::CameraState::FirstPerson) == 0 && int(camera::CameraState::Orbit) == 2);
    static_assert(!std::is_same_v<anim::ClimbState, climb::ClimbState>);
    static_assert(!std::is_convertible_v<anim::ClimbState, climb::ClimbState>);
    // Scene files name the values; the names follow the numbers.
    EXPECT_STREQ(pf::enumNames<anim::ClimbState>[10], "Edge");
    EXPECT_STREQ(pf::enumNames<climb::ClimbState>[6], "Edge");
    EXPECT_STREQ(pf::enumNames<anim::MainState>[size_t(anim::MainState::Sneak)], "Sneak");
    EXPECT_EQ(pf::enumNames<anim::AttackState>.size(), 13u);
    EXPECT_EQ(pf::enumNames<motor::MoveState>.size(), 7u);
}

}  // namespace
