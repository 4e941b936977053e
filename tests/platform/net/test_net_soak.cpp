// Thirty-two clients through the fault injector: at 0, 5 and 20 % loss every connection lives,
// every peer ends with exactly one body per owner, and no buffer grows without bound.
#include <gtest/gtest.h>

#include <map>

#include "support/net/NetFixture.h"

namespace {

TEST(NetSoak, ThirtyTwoClientsSurviveLossAndAgree) {
    for (double loss : {0.0, 0.05, 0.20}) {
        SCOPED_TRACE("loss " + std::to_string(int(loss * 100)) + " %");
        pf::net::FaultSettings faults;
        faults.loss = loss;
        // Half the loss rate each, so the 20 % round also duplicates 10 % and reorders 10 %. At
        // zero loss all three are off, and latency and jitter alone shape the traffic.
        faults.duplicate = loss / 2;
        faults.reorder = loss / 2;
        faults.latency = 0.04;
        faults.jitter = 0.02;
        faults.resendDelay = 0.15;
        faults.seed = 11;
        wpt::NetGame g(pf::net::kMaxClients, &faults);
        const double dt = 1.0 / 30;
        ASSERT_TRUE(g.net(g.server()).host(pf::net::kMaxClients, 7777));
        for (size_t i = 0; i < g.clientCount(); ++i) g.connect(i);

        // Every player is known within two seconds of simulated time.
        int frames = 0;
        // Joining is judged from both ends, the server's connection count and each client's own
        // isClient(), since one end can know of the connection before the other does.
        auto allJoined = [&] {
            if (g.net(g.server()).connections().size() < g.clientCount()) return false;
            for (size_t i = 0; i < g.clientCount(); ++i)
                if (!g.net(g.client(i)).isClient()) return false;
            return true;
        };
        // Stops as soon as all have joined, or after about 2 / (1/30) = 60 frames, so a stuck
        // handshake fails the check below instead of hanging the test.
        while (!allJoined() && frames < int(2 / dt)) {
            g.step(1, dt);
            ++frames;
        }
        EXPECT_TRUE(allJoined());
        g.step(3, dt);

        // Each peer makes its own body, which streams its state unreliably.
        g.forEachWorld([&](pf::World& w) {
            // An ASSERT inside a lambda leaves just that lambda, so a null body marks the test
            // failed without ending the test function.
            ASSERT_NE(pf::net::Network::of(w).instantiate("Ship", {w.random().range(0.f, 100.f), 0, 0}, pf::identity(), 0),
                      nullptr);
        });
        // Peaks over all worlds, sampled after each of about 120 steps, so a queue that swells and
        // drains again before the end still counts.
        size_t maxQueued = 0, maxHeld = 0;
        for (int k = 0; k < int(4 / dt); ++k) {
            g.step(1, dt);
            g.forEachWorld([&](pf::World& w) {
                auto& n = pf::net::Network::of(w);
                maxQueued = std::max(maxQueued, n.queuedCount());
                if (auto* f = dynamic_cast<pf::net::FaultInjector*>(n.transport())) maxHeld = std::max(maxHeld, f->heldBack());
            });
        }
        int index = 0;
        g.forEachWorld([&](pf::World& w) {
            auto& n = pf::net::Network::of(w);
            if (index > 0) {
                EXPECT_TRUE(n.isClient()) << "client " << index;
            }
            std::map<int, int> perOwner;
            for (auto* o : w.objects())
                if (o->name == "Ship(Clone)" && !o->destroyRequested())
                    ++perOwner[o->getComponent<pf::net::NetworkView>()->owner().id];
            // Both checks are needed: the map's size finds a missing owner, while the count finds
            // an owner with two bodies, which the size alone would let through.
            EXPECT_EQ(perOwner.size(), g.clientCount() + 1) << "world " << index;
            for (auto& [owner, count] : perOwner) EXPECT_EQ(count, 1) << "world " << index << " owner " << owner;
            // Late duplicates, and state that overtook its object's creation on the other channel.
            EXPECT_EQ(n.stats().droppedTotal() - n.stats().droppedFor(pf::net::Drop::OutOfOrder) -
                          n.stats().droppedFor(pf::net::Drop::UnknownView),
                      0u)
                << "world " << index;
            ++index;
        });
        auto& server = g.net(g.server());
        EXPECT_EQ(server.bufferedCount(), g.clientCount() + 1) << "one buffered creation per body";
        EXPECT_LT(maxQueued, 200u);
        EXPECT_LT(maxHeld, 5000u) << "states in flight for 33 bodies to 32 peers";
        // Copies hear from their owners.
        auto* copy = g.client(0).find("Ship(Clone)");
        ASSERT_NE(copy, nullptr);
        int read = 0;
        for (auto* o : g.client(5).objects())
            if (o->name == "Ship(Clone)") read += o->getComponent<wpt::NetProbe>()->statesRead > 0;
        // Client 5 sees 33 bodies, of which one is its own and 32 are copies. Each body adds 0 or
        // 1, however many states it has read.
        EXPECT_EQ(read, int(g.clientCount())) << "every copy on a client has read state";
    }
}

}  // namespace
