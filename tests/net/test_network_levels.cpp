// Level changes across peers (with a late joiner and a loading screen) and what leaving does.
#include <gtest/gtest.h>

#include "ManagedGame.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/net/NetworkView.h"

namespace {

using net::NetworkManager;
using pf::PlayerHandle;
using wpt::ManagedGame;

// The levels a world builds from now on, with the network's state at that moment.
struct LoadLog {
    // One entry per built level in each vector, at the same index, so the tests can compare both
    // with literal lists.
    std::vector<std::string> names;
    std::vector<bool> pausedWhileBuilt;
    // The hook captures this and the world by reference, so a log has to stay at its address while
    // its world may still build levels. Levels built before construction are missing from it,
    // which is why the tests create it before the start, join or level change they want to
    // observe.
    explicit LoadLog(pf::World& w) {
        w.scenes().levelLoadedHooks.push_back([this, &w](const std::string& name, int) {
            auto& n = pf::net::Network::of(w);
            names.push_back(name);
            // True needs both halves: incoming messages are held back and the game channel sends
            // nothing. A peer that paused just one of them is logged as false.
            pausedWhileBuilt.push_back(!n.messageQueueRunning() && !n.sendingEnabled(NetworkManager::gameChannel));
        });
    }
};

// True when each world holds exactly one body for the server and one for each client. With one
// client that is two owners in two worlds, so four counts must all be 1; a missing body fails it
// as much as a doubled one. The owners are collected anew on each call, so the function can be
// polled through stepUntil and takes in clients added later.
bool onePerOwner(ManagedGame& g) {
    std::vector<PlayerHandle> owners{PlayerHandle::server()};
    for (size_t i = 0; i < g.clientCount(); ++i) owners.push_back(g.net(g.client(i)).localPlayer());
    bool ok = true;
    auto check = [&](pf::World& w) {
        for (PlayerHandle o : owners) ok = ok && g.bodiesOf(w, o) == 1;
    };
    check(g.server());
    for (size_t i = 0; i < g.clientCount(); ++i) check(g.client(i));
    return ok;
}

TEST(NetworkLevels, EveryPeerMovesTogetherAndALateJoinerGetsOnlyTheLatestChange) {
    ManagedGame g(1);
    LoadLog first(g.client(0));
    g.start("Arena");
    // The start is itself a level change, so the counter stands at 1 before LoadLevel is called
    // here.
    EXPECT_EQ(NetworkManager::shared(g.server()).mLevelCounter, 1);
    EXPECT_TRUE(g.stepUntil([&] { return onePerOwner(g); }));

    NetworkManager::LoadLevel(g.server(), "Arena2");
    // The level name alone is not enough to wait for, because the bodies must also have been
    // created again on both peers in the new level.
    EXPECT_TRUE(g.stepUntil([&] { return g.client(0).scenes().loadedLevelName() == "Arena2" && onePerOwner(g); }));
    EXPECT_EQ(first.names, (std::vector<std::string>{"Arena", "Arena2"}));
    EXPECT_EQ(first.pausedWhileBuilt, (std::vector<bool>{true, true})) << "no message reaches a level that is not there yet";
    for (pf::World* w : {&g.server(), &g.client(0)}) {
        EXPECT_EQ(NetworkManager::shared(*w).mLevelCounter, 2);
        // The network's level prefix has to agree with the manager's counter on each peer, here 2
        // after two changes.
        EXPECT_EQ(g.net(*w).levelPrefix(), 2);
        EXPECT_TRUE(g.net(*w).messageQueueRunning());
        EXPECT_TRUE(g.net(*w).sendingEnabled(NetworkManager::gameChannel));
    }

    // The log and the probe are attached before the join, so that they see everything the join
    // sets off in the newcomer's world.
    pf::World& late = g.addClient("Late");
    LoadLog lateLoads(late);
    auto& probe = wpt::addBroadcastProbe(late);
    g.join(1);
    EXPECT_TRUE(g.stepUntil([&] { return g.listsComplete() && onePerOwner(g); }));
    EXPECT_EQ(lateLoads.names, std::vector<std::string>{"Arena2"}) << "the older change was dropped from the buffer";
    EXPECT_EQ(NetworkManager::shared(late).mLevelCounter, 2);
    EXPECT_EQ(g.net(late).levelPrefix(), 2);
    EXPECT_EQ(probe.ends, 1);
    EXPECT_EQ(probe.networkStarts, 1);
    // The server keeps the level change and one creation per body, nothing older.
    EXPECT_EQ(g.net(g.server()).bufferedCount(), 1u + 3u);
}

TEST(NetworkLevels, TheLoadingScreenIsUpBeforeTheLevelLoads) {
    ManagedGame g(0);
    LoadLog loads(g.server());
    g.manager(g.server()).loadingScreenLevel = "Loading";
    NetworkManager::LoadLevel(g.server(), "Arena");
    // One step is enough to show the loading screen but not the target level. If both loads fell
    // into the same step, the name checked next would already be Arena.
    g.step();
    EXPECT_EQ(g.server().scenes().loadedLevelName(), "Loading");
    g.step(3);
    EXPECT_EQ(loads.names, (std::vector<std::string>{"Loading", "Arena"}));
}

TEST(NetworkLevels, LevelNamesAreCheckedAgainstTheRegistryAndOnlyTheServerChangesLevels) {
    ManagedGame g(2);
    g.start("Arena");
    pf::log::clear();
    NetworkManager::LoadLevel(g.server(), "../secret");
    EXPECT_TRUE(pf::log::contains("Level '../secret' is not in the level registry"));
    NetworkManager::LoadLevel(g.client(0), "Arena2");
    EXPECT_TRUE(pf::log::contains("Only the server changes the level of a network game"));

    // Sent by hand: a level no peer knows, and a change from a client.
    uint64_t refused = g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed);
    // Calling the RPC on the view goes round the checks in LoadLevel, so the receivers have to
    // refuse it themselves. The clients get an unknown name from the server, and the server gets a
    // known name from a client.
    g.manager(g.server()).mView->rpc("GenericLoadLevel", pf::net::Target::Others, "Nowhere", 7);
    g.manager(g.client(0)).mView->rpc("GenericLoadLevel", pf::net::Target::Others, "Arena2", 8);
    g.step(5);
    // The server's drop count rises by exactly one, for the client's call. The drops are counted
    // per peer, so what the clients do with "Nowhere" does not show here.
    EXPECT_EQ(g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed), refused + 1);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g.client(i).scenes().loadedLevelName(), "Arena");
        // The counters sent along, 7 and 8, must not be taken over from a refused change: counter
        // and prefix stay at 1 and the message queue keeps running.
        EXPECT_EQ(NetworkManager::shared(g.client(i)).mLevelCounter, 1);
        EXPECT_EQ(g.net(g.client(i)).levelPrefix(), 1);
        EXPECT_TRUE(g.net(g.client(i)).messageQueueRunning());
    }
}

TEST(NetworkLevels, APlayerWhoLeavesTakesItsRecordBodiesAndBufferedMessagesAlong) {
    ManagedGame g(2);
    g.start("Arena");
    ASSERT_TRUE(g.stepUntil([&] { return onePerOwner(g); }));
    // The handle and the buffer count are taken while the client is still connected, as both serve
    // as the reference after it has gone.
    PlayerHandle leaver = g.net(g.client(0)).localPlayer();
    size_t buffered = g.net(g.server()).bufferedCount();
    NetworkManager::Disconnect(g.client(0));
    EXPECT_EQ(NetworkManager::uniqueID(g.client(0)), 0);
    EXPECT_TRUE(NetworkManager::players(g.client(0)).empty());
    g.step(3);
    EXPECT_EQ(NetworkManager::players(g.server()).size(), 1u);
    EXPECT_EQ(NetworkManager::players(g.client(1)).size(), 1u) << "only the server is left for the other client";
    EXPECT_EQ(g.bodiesOf(g.server(), leaver), 0);
    EXPECT_EQ(g.bodiesOf(g.client(1), leaver), 0);
    // The one message that goes is the creation of the leaver's body. The level change and the
    // other two creations stay for later joiners.
    EXPECT_EQ(g.net(g.server()).bufferedCount(), buffered - 1);

    // A peer the server has no record of is only a warning, with its address, on the server.
    NetworkManager::shared(g.server()).mPlayers.clear();
    pf::log::clear();
    // This closes the connection at the network level instead of through
    // NetworkManager::Disconnect, and the server's manager still has to notice the departure.
    g.net(g.client(1)).disconnect();
    g.step(3);
    EXPECT_TRUE(pf::log::contains("Unknown player has disconnected (loopback:"));
}

TEST(NetworkLevels, LosingTheServerClearsThePlayersAndLoadsTheDisconnectedLevelIfAny) {
    ManagedGame g(2);
    g.start("Arena");
    // Set on one client alone, so the same loss of the server covers both outcomes: client 0 stays
    // in Arena and client 1 moves to Loading.
    g.manager(g.client(1)).disconnectedLevel = "Loading";
    NetworkManager::Disconnect(g.server());
    g.step(5);
    for (size_t i = 0; i < 2; ++i) {
        pf::World& c = g.client(i);
        EXPECT_FALSE(NetworkManager::isConnected(c));
        EXPECT_EQ(NetworkManager::uniqueID(c), 0);
        EXPECT_TRUE(NetworkManager::players(c).empty());
        EXPECT_EQ(NetworkManager::shared(c).mCounter, 0);
    }
    EXPECT_EQ(g.client(0).scenes().loadedLevelName(), "Arena") << "no disconnected level: stay";
    EXPECT_EQ(g.client(1).scenes().loadedLevelName(), "Loading");

    // The same peers can play again from the start, level counter and all.
    g.start("Arena2");
    // The second game counts from 1 again. A counter kept from the first game would stand at 2 or
    // more here.
    EXPECT_EQ(NetworkManager::shared(g.client(0)).mLevelCounter, 1);
    EXPECT_EQ(g.client(1).scenes().loadedLevelName(), "Arena2");
}

}  // namespace
