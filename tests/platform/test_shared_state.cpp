// Shared state is kept per world, so worlds in one process never see each other's.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

int& otherSourcesRosterCount(pf::World& w);  // test_shared_state_other.cpp

namespace {

struct Roster {
    std::vector<std::string> names;
    static inline int destroyed = 0;
    ~Roster() { ++destroyed; }
};

TEST(SharedState, EachWorldHasItsOwnCopy) {
    Roster::destroyed = 0;
    {
        wpt::TestWorld a, b;
        EXPECT_EQ(a->findShared<Roster>(), nullptr);
        a->shared<Roster>().names.push_back("server");
        b->shared<Roster>().names.push_back("client");
        EXPECT_EQ(&a->shared<Roster>(), a->findShared<Roster>()) << "made once, then the same";
        EXPECT_EQ(a->shared<Roster>().names, std::vector<std::string>{"server"});
        EXPECT_EQ(b->shared<Roster>().names, std::vector<std::string>{"client"});
        EXPECT_EQ(a->shared<int>(), 0) << "any default-constructible type";
    }
    EXPECT_EQ(Roster::destroyed, 2) << "destroyed with its world";
}

TEST(SharedState, SameNamedTypesOfTwoSourcesKeepTheirOwnSlots) {
    // Each source's anonymous Roster is its own type: one must never be handed the other's
    // (type names alone do not tell them apart under every compiler).
    wpt::TestWorld w;
    w->shared<Roster>().names.push_back("here");
    EXPECT_EQ(otherSourcesRosterCount(w.world()), 41);
    ++otherSourcesRosterCount(w.world());
    EXPECT_EQ(w->shared<Roster>().names, std::vector<std::string>{"here"});
    EXPECT_EQ(otherSourcesRosterCount(w.world()), 42);
}

}  // namespace
