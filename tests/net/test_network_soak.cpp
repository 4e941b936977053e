// Thirty-two clients of the network manager through the fault injector at 0, 5 and 20 % loss:
// the server moves them into the arena, every peer spawns its body on "OnNetworkStart", the
// player lists converge within two seconds of simulated time, exactly one body per owner
// exists on every peer, the buffers stay bounded, and a 33rd player is refused.
#include <gtest/gtest.h>

#include <map>

#include "ManagedGame.h"
#include "platform/Scenes.h"

namespace {

using net::NetworkManager;
using pf::PlayerHandle;

TEST(NetworkSoak, ThirtyTwoClientsConvergeUnderLoss) {
    for (double loss : {0.0, 0.05, 0.20}) {
        SCOPED_TRACE("loss " + std::to_string(int(loss * 100)) + " %");
        pf::net::FaultSettings faults;
        faults.loss = loss;
        faults.duplicate = loss / 2;
        faults.reorder = loss / 2;
        faults.latency = 0.04;
        faults.jitter = 0.02;
        faults.resendDelay = 0.15;
        faults.seed = 23;
        wpt::ManagedGame g(NetworkManager::kDefaultMaxClients, &faults);
        const double dt = 1.0 / 30;
        g.host("Arena");
        for (size_t i = 0; i < g.clientCount(); ++i) g.join(i);

        std::vector<PlayerHandle> owners;
        auto onePerOwner = [&] {
            owners = {PlayerHandle::server()};
            for (size_t i = 0; i < g.clientCount(); ++i) owners.push_back(g.net(g.client(i)).localPlayer());
            auto check = [&](pf::World& w) {
                for (PlayerHandle o : owners)
                    if (g.bodiesOf(w, o) != 1) return false;
                return true;
            };
            if (!check(g.server())) return false;
            for (size_t i = 0; i < g.clientCount(); ++i)
                if (!check(g.client(i))) return false;
            return true;
        };
        size_t maxBuffered = 0, maxQueued = 0;
        double t = 0;
        bool converged = false;
        while (!converged && t < 2.0) {
            g.step(1, dt);
            t += dt;
            maxBuffered = std::max(maxBuffered, g.net(g.server()).bufferedCount());
            g.game.forEachWorld([&](pf::World& w) { maxQueued = std::max(maxQueued, g.net(w).queuedCount()); });
            converged = g.listsComplete() && onePerOwner();
        }
        EXPECT_TRUE(converged) << "after " << t << " s: lists " << g.listsComplete() << ", bodies " << onePerOwner();
        // And it holds while the game runs on.
        g.step(int(2 / dt), dt);
        EXPECT_TRUE(g.listsComplete());
        EXPECT_TRUE(onePerOwner());
        EXPECT_EQ(g.net(g.server()).bufferedCount(), 1 + g.clientCount() + 1) << "the level change and one creation per body";
        EXPECT_LE(maxBuffered, 1 + g.clientCount() + 1);
        EXPECT_LT(maxQueued, 500u);
        for (size_t i = 0; i < g.clientCount(); ++i) EXPECT_EQ(g.client(i).scenes().loadedLevelName(), "Arena");

        if (loss == 0) {
            pf::World& extra = g.addClient("Extra");
            g.join(g.clientCount() - 1);
            g.step(10, dt);
            EXPECT_FALSE(g.net(extra).isConnected()) << "the 33rd connection is refused";
            EXPECT_EQ(NetworkManager::players(g.server()).size(), size_t(NetworkManager::kDefaultMaxClients));
            EXPECT_TRUE(NetworkManager::players(extra).empty());
        }
    }
}

}  // namespace
