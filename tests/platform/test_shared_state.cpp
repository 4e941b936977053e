// Shared state is kept per world, so worlds in one process never see each other's.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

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

}  // namespace
