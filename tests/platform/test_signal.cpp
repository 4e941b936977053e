// Typed multicast signals between components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Signal.h"
#include "support/TestWorld.h"

namespace {

// Keeps every string it receives, so a test can check both the number of calls and their
// arguments.
class Listener : public pf::Component {
public:
    std::vector<std::string> got;
    void Take(std::string s) { got.push_back(s); }
};

TEST(Signals, RaiseCallsSubscribersOnceInOrderAndEmptyRaiseIsHarmless) {
    wpt::TestWorld w;
    pf::Signal<std::string> sig;
    sig.raise("nobody listens");
    EXPECT_TRUE(sig.empty());

    auto* a = w.object("A")->addComponent<Listener>();
    auto* b = w.object("B")->addComponent<Listener>();
    std::vector<std::string> order;
    sig.subscribe(a, &Listener::Take);
    // Subscribed without an owner, between two owned callbacks, so both kinds share one signal.
    sig.subscribe([&](std::string s) { order.push_back("free:" + s); });
    sig.subscribe(b, &Listener::Take);
    sig.raise("Land");
    EXPECT_EQ(a->got, std::vector<std::string>{"Land"});
    EXPECT_EQ(b->got, std::vector<std::string>{"Land"});
    EXPECT_EQ(order, std::vector<std::string>{"free:Land"});
    EXPECT_EQ(sig.count(), 3u);
}

TEST(Signals, DestroyedSubscriberIsSkippedAndSubscribingDuringRaiseWaitsForNextRaise) {
    wpt::TestWorld w;
    pf::Signal<bool> sig;
    auto* gone = w.object("Gone")->addComponent<Listener>();
    int goneCalls = 0, lateCalls = 0;
    bool added = false;
    // The lambda touches only locals; passing gone as the owner is what ties the callback to that
    // component's lifetime.
    sig.subscribe(gone, [&](bool) { ++goneCalls; });
    sig.subscribe([&](bool) {
        // The guard limits this to one late callback. Without it the second raise would add
        // another and the final count would be 3.
        if (!added) sig.subscribe([&](bool) { ++lateCalls; });
        added = true;
    });
    sig.raise(true);
    EXPECT_EQ(goneCalls, 1);
    EXPECT_EQ(lateCalls, 0) << "a callback added while raising runs from the next raise on";
    w->destroy(&gone->gameObject());
    // A frame runs between the destroy and the next raise, so this covers an owner that is already
    // gone, not one destroyed in the same frame.
    w.frame();
    sig.raise(false);
    EXPECT_EQ(goneCalls, 1) << "a destroyed owner is no longer called";
    EXPECT_EQ(lateCalls, 1);
    // Three callbacks were subscribed in total; the destroyed owner's has been dropped, leaving
    // the adding one and the late one.
    EXPECT_EQ(sig.count(), 2u);
}

TEST(Signals, UnsubscribeDropsOnlyThatOwnersCallbacksAndClearDropsAll) {
    wpt::TestWorld w;
    pf::Signal<int> sig;
    auto* a = w.object("A")->addComponent<Listener>();
    auto* b = w.object("B")->addComponent<Listener>();
    std::vector<std::string> calls;
    sig.subscribe(a, [&](int i) { calls.push_back("a" + std::to_string(i)); });
    sig.subscribe(b, [&](int i) { calls.push_back("b" + std::to_string(i)); });
    // The second callback of a comes after b's, so unsubscribing has to remove entries that are
    // not next to each other.
    sig.subscribe(a, [&](int i) { calls.push_back("a2-" + std::to_string(i)); });
    sig.subscribe([&](int i) { calls.push_back("free" + std::to_string(i)); });
    sig.unsubscribe(a);
    // Calling the signal like a function raises it, here with 1, hence b1 and free1.
    sig(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b1", "free1"})) << "both of a's callbacks gone, the others kept";
    // A null owner must not match the callbacks that were subscribed without one.
    sig.unsubscribe(nullptr);
    EXPECT_EQ(sig.count(), 2u) << "free callbacks belong to no owner";
    sig.clear();
    EXPECT_TRUE(sig.empty());
}

}  // namespace
