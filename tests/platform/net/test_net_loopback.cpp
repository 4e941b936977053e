// One server world and client worlds over the in-process loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/net/NetFixture.h"
#include "platform/Log.h"
#include "platform/Scenes.h"

namespace {

using pf::GameObject;
using pf::PlayerHandle;
using pf::net::Target;
using wpt::NetGame;

// Checks that connections, remote calls, buffered messages, object creation and owner state have
// their effect on the right peers and on no others. A test acts through one world's Network or
// lobby view, steps the game so that messages can reach the server and be passed on, then reads
// the probes, which record calls, events and states. What is asserted before a step is the acting
// peer's own, local result. Comparing the drop counters of server and client shows where a message
// was refused. callNames() renders a probe's calls as "Say:hi:7", so one comparison covers both
// content and order.
std::vector<std::string> callNames(const wpt::NetProbe& p) {
    std::vector<std::string> out;
    for (auto& c : p.calls) out.push_back(c.name + ":" + c.text + ":" + std::to_string(c.number));
    return out;
}

TEST(NetConnections, ConnectingAndLeavingReachEveryPeer) {
    NetGame g(2);
    g.start();
    auto& server = g.net(g.server());
    EXPECT_TRUE(server.isServer());
    EXPECT_EQ(g.lobby(g.server()).events.front(), "server initialised");
    // Players are numbered from 1 in the order they connect; 0 is the server. Client index i is
    // therefore player i + 1 throughout these tests.
    EXPECT_EQ(server.connections(), (std::vector<PlayerHandle>{{1}, {2}}));
    for (size_t i = 0; i < 2; ++i) {
        auto& c = g.net(g.client(i));
        EXPECT_TRUE(c.isClient());
        EXPECT_EQ(c.localPlayer().id, int(i) + 1);
        // A client lists the server as its one connection and does not see the other client there.
        EXPECT_EQ(c.connections(), std::vector<PlayerHandle>{PlayerHandle::server()});
        EXPECT_EQ(g.lobby(g.client(i)).events, std::vector<std::string>{"connected"});
        EXPECT_EQ(c.playerAddress(PlayerHandle::server()).host, "") << "clients learn no addresses";
    }
    EXPECT_EQ(server.playerAddress(PlayerHandle{1}).host, "loopback");
    EXPECT_EQ(g.lobby(g.server()).joined, (std::vector<PlayerHandle>{{1}, {2}}));

    g.net(g.client(0)).disconnect();
    g.step(2);
    EXPECT_FALSE(g.net(g.client(0)).isConnected());
    EXPECT_EQ(g.lobby(g.client(0)).events.back(), "disconnected: Disconnected");
    EXPECT_EQ(g.lobby(g.server()).left, std::vector<PlayerHandle>{{1}});
    EXPECT_EQ(server.connections(), std::vector<PlayerHandle>{{2}});

    // The reason depends on the side: whoever calls disconnect() hears "Disconnected", the peer at
    // the other end hears "Closed".
    server.disconnect();
    g.step(2);
    EXPECT_EQ(g.lobby(g.client(1)).events.back(), "disconnected: Closed");
    EXPECT_EQ(g.lobby(g.server()).events.back(), "disconnected: Disconnected");
    EXPECT_FALSE(g.net(g.client(1)).isConnected());
}

TEST(NetConnections, ThePeerPastTheLimitIsRefusedWithAReason) {
    // One client more than the server takes. Indices start at 0, so the one refused is at index
    // kMaxClients and the one before it got the last place.
    NetGame g(pf::net::kMaxClients + 1);
    g.start();
    auto& server = g.net(g.server());
    EXPECT_EQ(server.connections().size(), size_t(pf::net::kMaxClients));
    size_t last = pf::net::kMaxClients;
    EXPECT_FALSE(g.net(g.client(last)).isConnected());
    EXPECT_EQ(g.lobby(g.client(last)).events, std::vector<std::string>{"failed: ServerFull"});
    auto& heard = g.lobby(g.server()).events;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "refused loopback 2"), 1) << "the server hears why, with the address";
    EXPECT_TRUE(g.net(g.client(last - 1)).isClient());
    // A place frees up when someone leaves.
    g.net(g.client(0)).disconnect();
    // The server has to hear of the departure before the refused client tries again, or it would
    // still count itself full.
    g.step(2);
    g.connect(last);
    g.step(3);
    EXPECT_TRUE(g.net(g.client(last)).isClient());
}

TEST(NetConnections, NoServerMeansFailureAndTimeIsTheServers) {
    NetGame g(1);
    // start() is not called, so there is no server to answer and the attempt itself has to fail.
    g.connect(0);
    g.step(2);
    EXPECT_EQ(g.lobby(g.client(0)).events, std::vector<std::string>{"failed: ConnectionFailed"});

    NetGame h(1);
    h.step(30);  // the server's clock runs ahead before anyone joins
    // Sets the client's own clock back, so the two times can agree at the end only if the client
    // works out its offset from the server. The 120 steps give that two seconds to settle.
    h.client(0).time.unscaledTime = 0;
    h.start();
    h.step(120);
    EXPECT_NEAR(h.net(h.client(0)).time(), h.net(h.server()).time(), 0.05);
}

// Which worlds run a call, for each target, sent by the server or by client 1 of three.
TEST(NetCalls, EveryTargetReachesExactlyItsPeers) {
    // The two numberings differ by one: "to" is a player, with 0 for the server, while "ran" holds
    // world indices. A call to player 2 is thus expected in world 1. Where the target is not
    // Player, "to" is not read.
    struct Case {
        const char* name;
        bool fromServer;
        Target target;
        int to;
        std::vector<int> ran;  // -1 is the server, 0.. the clients
    };
    // Others leaves out the sender, whoever it is: sent by client 0 it runs on the server and on
    // clients 1 and 2. All adds the sender's own world. A client can also name another player,
    // itself or the server as the single receiver.
    const Case cases[] = {
        {"server to others", true, Target::Others, -1, {0, 1, 2}},
        {"server to all", true, Target::All, -1, {-1, 0, 1, 2}},
        {"server to all buffered", true, Target::AllBuffered, -1, {-1, 0, 1, 2}},
        {"server to one player", true, Target::Player, 2, {1}},
        {"server to itself", true, Target::Player, 0, {-1}},
        {"server to the server", true, Target::Server, -1, {-1}},
        {"client to others", false, Target::Others, -1, {-1, 1, 2}},
        {"client to all", false, Target::All, -1, {-1, 0, 1, 2}},
        {"client to others buffered", false, Target::OthersBuffered, -1, {-1, 1, 2}},
        {"client to another client", false, Target::Player, 3, {2}},
        {"client to the server as a player", false, Target::Player, 0, {-1}},
        {"client to itself", false, Target::Player, 1, {0}},
        {"client to the server", false, Target::Server, -1, {-1}},
    };
    for (const auto& c : cases) {
        // A new game for each case, so the probes start empty and a call buffered by one case
        // cannot turn up in the next.
        NetGame g(3);
        g.start();
        pf::World& from = c.fromServer ? g.server() : g.client(0);
        bool sent = c.target == Target::Player ? g.lobbyView(from).rpcTo(PlayerHandle{c.to}, "Say", "hi", 7)
                                               : g.lobbyView(from).rpc("Say", c.target, "hi", 7);
        EXPECT_TRUE(sent) << c.name;
        g.step(3);
        std::vector<int> ran;
        // The server's world is visited first and the clients follow in order, which is why
        // counting from -1 gives the indices used in the table.
        int index = -1;
        g.forEachWorld([&](pf::World& w) {
            auto& calls = g.lobby(w).calls;
            // At most one run per world: with All the sender runs the call itself, and the relayed
            // message must not make it run there a second time.
            EXPECT_LE(calls.size(), 1u) << c.name << " world " << index;
            for (auto& call : calls) {
                EXPECT_EQ(call.text, "hi");
                EXPECT_EQ(call.number, 7);
                EXPECT_EQ(call.sender.id, c.fromServer ? 0 : 1) << c.name << ": the sender is stamped";
            }
            if (!calls.empty()) ran.push_back(index);
            ++index;
        });
        EXPECT_EQ(ran, c.ran) << c.name;
    }
}

TEST(NetCalls, HandlersSeeSenderTimeAndResolvedObjects) {
    NetGame g(2);
    g.start();
    g.step(60);
    // The client's time() follows the server's clock, so the timestamp seen by the other client
    // can be compared with it directly, within three frames.
    double sentAt = g.net(g.client(0)).time();
    g.lobbyView(g.client(0)).rpc("Say", Target::Others, "stamp", 1);
    g.step(2);
    auto& got = g.lobby(g.client(1)).calls.at(0);
    EXPECT_TRUE(got.remote);
    EXPECT_EQ(got.sender.id, 1);
    EXPECT_NEAR(got.timestamp, sentAt, 0.05);

    // An object reference travels as the view id of the object's own view.
    g.lobbyView(g.server()).rpc("Point", Target::Others, g.server().find("Lobby"));
    g.step(2);
    // The handler must get the receiving world's own Lobby. Worlds share one process here, so a
    // raw pointer from the sender would also be valid but would be the wrong object.
    EXPECT_EQ(g.lobby(g.client(1)).pointedAt, g.client(1).find("Lobby"));
    EXPECT_EQ(g.lobby(g.client(0)).calls.back().text, "Lobby");
}

TEST(NetCalls, CallerRulesHoldForHonestPeersToo) {
    NetGame g(2);
    g.start();
    // Client 1 may not set the hp of a view the server owns; the server may.
    g.lobbyView(g.client(0)).rpc("SetHp", Target::All, 5.f);
    g.step(3);
    // The sender's own world is left out of these checks because All runs a call there at once,
    // without waiting for the server's verdict.
    EXPECT_FLOAT_EQ(g.lobby(g.server()).hp, 100);
    EXPECT_FLOAT_EQ(g.lobby(g.client(1)).hp, 100);
    EXPECT_EQ(g.net(g.client(1)).stats().droppedTotal(), 0u) << "refused by the server, never relayed";
    EXPECT_EQ(g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed), 1u);
    g.lobbyView(g.server()).rpc("SetHp", Target::Others, 5.f);
    g.lobbyView(g.client(0)).rpc("ServerOnly", Target::Server);
    g.step(3);
    EXPECT_FLOAT_EQ(g.lobby(g.client(1)).hp, 5);
    EXPECT_TRUE(g.lobby(g.server()).calls.empty()) << "ServerOnly is for the server's own calls";

    // A handler's check refuses a call before the server relays it.
    uint64_t refused = g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed);
    // 500 is outside what the handler accepts and 50 is inside. One more refusal, with 50 as the
    // last call seen, shows that the bad value went no further and did not hold up the good one.
    g.lobbyView(g.client(0)).rpc("Level", Target::Others, 500.f);
    g.lobbyView(g.client(0)).rpc("Level", Target::Others, 50.f);
    g.step(3);
    EXPECT_EQ(g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed), refused + 1);
    // Level carries no text, hence the two colons next to each other.
    for (pf::World* w : {&g.server(), &g.client(1)}) EXPECT_EQ(callNames(g.lobby(*w)).back(), "Level::50");
    EXPECT_EQ(g.lobby(g.client(1)).calls.size(), 2u) << "SetHp and the level in range";
}

TEST(NetBuffered, ALateJoinerGetsTheBufferInOrderAndRemovalsHold) {
    NetGame g(1);
    g.start();
    auto& server = g.net(g.server());
    g.lobbyView(g.server()).rpc("Say", Target::AllBuffered, "level", 1);
    g.lobbyView(g.client(0)).rpc("Say", Target::OthersBuffered, "from client", 2);
    GameObject* ship = g.net(g.client(0)).instantiate("Ship", {1, 2, 3}, pf::identity(), 0);
    ASSERT_NE(ship, nullptr);
    g.step(3);
    // Two calls and one creation. A call is buffered once, however many peers it went to.
    EXPECT_EQ(server.bufferedCount(), 3u);

    // This world joins after everything was sent, so what it shows can only come from the server's
    // buffer. The calls have to arrive in the order they were first made.
    pf::World& late = g.addClient();
    g.connect(1);
    g.step(3);
    EXPECT_EQ(callNames(g.lobby(late)), (std::vector<std::string>{"Say:level:1", "Say:from client:2"}));
    ASSERT_NE(late.find("Ship(Clone)"), nullptr);
    EXPECT_EQ(late.find("Ship(Clone)")->transform().position(), pf::Vec3(1, 2, 3));

}

TEST(NetBuffered, EachRemovalLeavesTheRestForLaterPeers) {
    // Here "calls" and "ship" are what a peer that joins after the removal should find, not what
    // was removed.
    struct Case {
        const char* name;
        int removal;  // 0 sender, 1 view, 2 group
        std::vector<std::string> calls;
        bool ship;
    };
    // The three removals cut differently. Player 1 sent the second call and made the ship, so both
    // go. The lobby view carries both calls but not the ship, which has a view of its own. Group 0
    // is the ship's group; the lobby's calls are in another and stay.
    const Case cases[] = {
        {"by sender", 0, {"Say:level:1"}, false},
        {"by view", 1, {}, true},
        {"by group", 2, {"Say:level:1", "Say:from client:2"}, false},
    };
    for (const auto& c : cases) {
        NetGame g(1);
        g.start();
        auto& server = g.net(g.server());
        g.lobbyView(g.server()).rpc("Say", Target::AllBuffered, "level", 1);
        g.lobbyView(g.client(0)).rpc("Say", Target::OthersBuffered, "from client", 2);
        ASSERT_NE(g.net(g.client(0)).instantiate("Ship", {1, 2, 3}, pf::identity(), 0), nullptr);
        g.step(3);
        if (c.removal == 0) server.removeBuffered(PlayerHandle{1});
        if (c.removal == 1) server.removeBuffered(g.lobbyView(g.server()).viewId());
        if (c.removal == 2) server.removeBufferedInGroup(0);
        pf::World& w = g.addClient();
        g.connect(1);
        g.step(3);
        EXPECT_EQ(callNames(g.lobby(w)), c.calls) << c.name;
        EXPECT_EQ(w.find("Ship(Clone)") != nullptr, c.ship) << c.name;
    }
}

TEST(NetCreation, AnObjectIsMadeOnEveryPeerWithItsIdsBeforeItWakes) {
    NetGame g(2);
    g.start();
    GameObject* mine = g.net(g.client(0)).instantiate("Ship", {0, 5, 0}, pf::euler(0, 90, 0), 3);
    ASSERT_NE(mine, nullptr);
    auto* view = mine->getComponent<pf::net::NetworkView>();
    // The id is read before any step: the creating client picks it from its own range without
    // asking the server, so the owner can be told from the id alone.
    pf::ViewId id = view->viewId();
    EXPECT_EQ(id.owner().id, 1);
    EXPECT_FALSE(id.isScene());
    g.step(3);
    int index = -1;
    g.forEachWorld([&](pf::World& w) {
        // The index is raised on entry, so it is 0 for the server and otherwise the player number.
        // Index 1 is the creator's world, the one place where mineAtAwake may be true.
        ++index;
        GameObject* s = w.find("Ship(Clone)");
        // A failed ASSERT in a lambda returns from the lambda only, so the remaining worlds are
        // still visited.
        ASSERT_NE(s, nullptr) << index;
        auto* v = s->getComponent<pf::net::NetworkView>();
        EXPECT_EQ(v->viewId(), id) << index;
        EXPECT_EQ(v->group, 3);
        EXPECT_EQ(v->creationId(), id);
        auto* probe = s->getComponent<wpt::NetProbe>();
        EXPECT_EQ(probe->idAtAwake, id) << "ids are there before the clone's components wake";
        EXPECT_EQ(probe->mineAtAwake, index == 1) << index;
        GameObject* turret = s->transform().find("Turret") ? &s->transform().find("Turret")->gameObject() : nullptr;
        ASSERT_NE(turret, nullptr);
        // The views of one object take consecutive ids, the root first. With the root at id n, the
        // turret has n + 1 on every peer, and the message needs to name just the first.
        EXPECT_EQ(turret->getComponent<pf::net::NetworkView>()->viewId().value, id.value + 1);
        EXPECT_NEAR(s->transform().eulerAngles().y, 90, 1e-3);
    });
    EXPECT_EQ(g.net(g.server()).findView(id)->owner().id, 1);
}

TEST(NetCreation, DestructionIsTheOwnersOrTheServers) {
    NetGame g(2);
    g.start();
    GameObject* a = g.net(g.client(0)).instantiate("Ship", {0, 0, 0}, pf::identity(), 0);
    GameObject* b = g.net(g.client(1)).instantiate("Ship", {9, 0, 0}, pf::identity(), 0);
    pf::ViewId ida = a->getComponent<pf::net::NetworkView>()->viewId();
    pf::ViewId idb = b->getComponent<pf::net::NetworkView>()->viewId();
    g.step(3);
    // Destruction is deferred, so an object already asked to go may still be in the list; it must
    // not count as alive.
    auto count = [&](pf::World& w) { return std::count_if(w.objects().begin(), w.objects().end(), [](GameObject* o) {
                                         return o->name == "Ship(Clone)" && !o->destroyRequested();
                                     }); };
    // Client 2 may not destroy client 1's ship.
    g.net(g.client(1)).destroy(ida);
    // Checked before the step: the refusal comes from the caller's own Network. The counts after
    // it confirm that no other peer lost the ship either.
    EXPECT_TRUE(pf::log::contains("it belongs to player 1"));
    g.step(3);
    g.forEachWorld([&](pf::World& w) { EXPECT_EQ(count(w), 2); });
    // The owner may; so may the server.
    g.net(g.client(0)).destroy(ida);
    g.net(g.server()).destroy(idb);
    g.step(3);
    g.forEachWorld([&](pf::World& w) {
        EXPECT_EQ(count(w), 0);
        // The view must leave the lookup table along with the object, or later messages would
        // still find it by id.
        EXPECT_EQ(pf::net::Network::of(w).findView(ida), nullptr);
    });
    EXPECT_EQ(g.net(g.server()).bufferedCount(), 0u) << "the creations leave the buffer";

    // Every object of a player, on every peer.
    g.net(g.client(0)).instantiate("Ship", {}, pf::identity(), 0);
    g.net(g.client(0)).instantiate("Ship", {}, pf::identity(), 0);
    g.net(g.client(1)).instantiate("Ship", {}, pf::identity(), 0);
    g.step(3);
    // Two of the three ships belong to player 1 and go together; the one left in every world is
    // client 1's.
    g.net(g.server()).destroyPlayerObjects(PlayerHandle{1});
    g.step(3);
    g.forEachWorld([&](pf::World& w) { EXPECT_EQ(count(w), 1); });
}

TEST(NetCreation, UnknownOrViewlessTemplatesAreRefused) {
    NetGame g(1);
    g.start();
    // No step is needed in this test, since instantiate() refuses on the calling peer and returns
    // null at once.
    EXPECT_EQ(g.net(g.client(0)).instantiate("Nope", {}, pf::identity(), 0), nullptr);
    EXPECT_TRUE(pf::log::contains("Cannot create \"Nope\" over the network: no template of that name"));
    EXPECT_EQ(g.net(g.client(0)).instantiate("Rock", {}, pf::identity(), 0), nullptr);
    EXPECT_TRUE(pf::log::contains("the template has no NetworkView"));
    // These two name a template that works; what is refused is the position, 2,000,000 up, and
    // then the group number 40.
    EXPECT_EQ(g.net(g.client(0)).instantiate("Ship", {0, 2e6f, 0}, pf::identity(), 0), nullptr);
    EXPECT_EQ(g.net(g.client(0)).instantiate("Ship", {}, pf::identity(), 40), nullptr);
}

TEST(NetGroups, ADisabledGroupSendsNothing) {
    NetGame g(1);
    g.start();
    auto& c = g.net(g.client(0));
    GameObject* ship = c.instantiate("Ship", {}, pf::identity(), 0);
    // State goes out every fourth frame, so eight frames hold two passes. The count must be above
    // zero here, or finding it unchanged later would prove nothing.
    g.step(8);
    GameObject* copy = g.server().find("Ship(Clone)");
    int before = copy->getComponent<wpt::NetProbe>()->statesRead;
    EXPECT_GT(before, 0);
    c.setSendingEnabled(0, false);
    // This goes through the ship's view, in the disabled group 0. The lobby's view is in another
    // group, so its call further down gets through while group 0 is still off.
    ship->getComponent<pf::net::NetworkView>()->rpc("Say", Target::Others, "muted", 0);
    g.step(10);
    EXPECT_EQ(copy->getComponent<wpt::NetProbe>()->statesRead, before);
    EXPECT_TRUE(copy->getComponent<wpt::NetProbe>()->calls.empty());
    g.lobbyView(g.client(0)).rpc("Say", Target::Others, "group 1 still talks", 0);
    c.setSendingEnabled(0, true);
    g.step(10);
    EXPECT_GT(copy->getComponent<wpt::NetProbe>()->statesRead, before);
    EXPECT_EQ(g.lobby(g.server()).calls.size(), 1u);
}

TEST(NetQueue, APausedQueueHoldsMessagesInOrderUntilResumed) {
    NetGame g(2);
    g.start();
    auto& c = g.net(g.client(0));
    c.setMessageQueueRunning(false);
    g.lobbyView(g.server()).rpc("Say", Target::Others, "one", 1);
    // The creation is placed between the two calls, so the paused queue has to hold messages of
    // different kinds.
    g.net(g.server()).instantiate("Ship", {}, pf::identity(), 0);
    g.lobbyView(g.server()).rpc("Say", Target::Others, "two", 2);
    g.step(5);
    EXPECT_TRUE(g.lobby(g.client(0)).calls.empty());
    EXPECT_EQ(g.client(0).find("Ship(Clone)"), nullptr);
    EXPECT_GE(c.queuedCount(), 3u) << "two calls, a creation and the new ship's state";
    // Connection events are not held.
    g.net(g.client(1)).disconnect();
    g.step(2);
    EXPECT_EQ(g.lobby(g.server()).left.size(), 1u);
    c.setMessageQueueRunning(true);
    // One step is enough to run everything that was held; the backlog is not spread over several
    // frames.
    g.step(1);
    EXPECT_EQ(callNames(g.lobby(g.client(0))), (std::vector<std::string>{"Say:one:1", "Say:two:2"}));
    EXPECT_NE(g.client(0).find("Ship(Clone)"), nullptr);
}

TEST(NetLevelPrefix, MessagesOfAnOlderLevelAreDropped) {
    NetGame g(2);
    g.start();
    // Only the server and client 0 move on to level 1. Client 1 keeps the old prefix, which makes
    // its messages older than their receivers.
    g.net(g.server()).setLevelPrefix(1);
    g.net(g.client(0)).setLevelPrefix(1);
    // Client 2 is still in the old level: what it sends is stale for the others.
    g.lobbyView(g.client(1)).rpc("Say", Target::All, "old", 0);
    g.step(3);
    EXPECT_TRUE(g.lobby(g.server()).calls.empty());
    EXPECT_TRUE(g.lobby(g.client(0)).calls.empty());
    // One drop, at the server: the stale call was stopped there and not passed on for client 0 to
    // reject.
    EXPECT_EQ(g.net(g.server()).stats().droppedFor(pf::net::Drop::StalePrefix), 1u);
    // The server's messages of the new level reach it (it has not loaded yet: newer is kept).
    g.lobbyView(g.server()).rpc("Say", Target::Others, "new", 1);
    g.step(3);
    EXPECT_EQ(callNames(g.lobby(g.client(1))), (std::vector<std::string>{"Say:old:0", "Say:new:1"}))
        << "its own call ran at once, as All does";
    // A new view takes the level prefix its Network has at the time of creation.
    GameObject* s = g.net(g.server()).instantiate("Ship", {}, pf::identity(), 0);
    EXPECT_EQ(s->getComponent<pf::net::NetworkView>()->levelPrefix(), 1);
}

TEST(NetState, TheOwnerStreamsAtTheSendRateAndTheOthersRead) {
    NetGame g(2);
    g.start();
    GameObject* ship = g.net(g.client(0)).instantiate("Ship", {1, 1, 1}, pf::identity(), 0);
    auto* probe = ship->getComponent<wpt::NetProbe>();
    g.step(3);
    int written = probe->statesWritten;
    // Differs from the position the ship was created at, so a copy that reports (4, 5, 6) must
    // have read it from a state and not from the creation message.
    ship->transform().setPosition({4, 5, 6});
    uint64_t passes = g.net(g.client(0)).statePassCount();
    g.step(60);  // one second at 60 frames: 15 passes
    EXPECT_EQ(probe->statesWritten - written, 15);
    EXPECT_EQ(g.net(g.client(0)).statePassCount() - passes, 15u);
    double t = g.net(g.client(1)).time();
    g.forEachWorld([&](pf::World& w) {
        if (&w == &g.client(0)) return;
        auto* copy = w.find("Ship(Clone)")->getComponent<wpt::NetProbe>();
        EXPECT_EQ(copy->received, pf::Vec3(4, 5, 6));
        // One fewer than the 15 written, because the last state may still be on its way when the
        // steps end.
        EXPECT_GE(copy->statesRead, 14);
        EXPECT_EQ(copy->statesWritten, 0) << "copies never write";
        EXPECT_NEAR(copy->lastStateStamp, t, 0.1);
    });
    // Writing nothing sends nothing.
    probe->writeState = false;
    uint64_t sent = g.net(g.client(0)).stats().statesSent;
    g.step(30);
    EXPECT_EQ(g.net(g.client(0)).stats().statesSent, sent);
}

TEST(NetOffline, EveryOperationWorksLocally) {
    wpt::TestWorld w;
    wpt::registerShipTemplate(w.world());
    auto& net = pf::net::Network::of(w.world());
    EXPECT_FALSE(net.isConnected());
    GameObject* ship = net.instantiate("Ship", {1, 0, 0}, pf::identity(), 0);
    ASSERT_NE(ship, nullptr);
    auto* v = ship->getComponent<pf::net::NetworkView>();
    EXPECT_TRUE(v->isMine());
    EXPECT_TRUE(v->viewId());
    // With no connection, this world acts as its own server: All and Server run here at once,
    // while Others has nobody to reach. Two calls are left, in the order they were made.
    v->rpc("Say", Target::All, "all", 1);
    v->rpc("Say", Target::Others, "others", 2);
    v->rpc("Say", Target::Server, "server", 3);
    auto& calls = ship->getComponent<wpt::NetProbe>()->calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "all");
    EXPECT_FALSE(calls[0].remote);
    EXPECT_EQ(calls[1].text, "server");
    GameObject* rock = net.instantiate("Rock", {}, pf::identity(), 0);
    EXPECT_NE(rock, nullptr) << "offline, a template needs no view";
    net.destroy(v->viewId());
    // destroy() takes effect when the frame runs, so the object is looked for only after it.
    w.frame();
    EXPECT_EQ(w->find("Ship(Clone)"), nullptr);
    EXPECT_EQ(net.stats().messagesSent, 0u);
}

TEST(NetOffline, ALocalOnlyHandlerIsNeverCalledRemotely) {
    NetGame g(1);
    g.start();
    // The sender finds that no handler accepts the call and logs it, yet the message still goes
    // out. The client makes the same check on its own and counts the drop as UnknownName.
    g.lobbyView(g.server()).rpc("LocalOnly", Target::All, 1);
    EXPECT_TRUE(pf::log::contains("Remote call LocalOnly on Lobby: no remote handler takes these arguments"));
    g.step(3);
    EXPECT_TRUE(g.lobby(g.client(0)).calls.empty());
    EXPECT_EQ(g.net(g.client(0)).stats().droppedFor(pf::net::Drop::UnknownName), 1u);
}

}  // namespace

namespace {
// The same serialize() call writes or reads, depending on how the stream was made: empty it
// records values, built from values it hands them back. Both sides must therefore go through the
// fields in the same order.
TEST(NetState, ATypedStreamReadsBackWhatWasWrittenAndFailsOnAMismatch) {
    pf::net::StateStream w;
    int n = 3;
    float f = 1.5f;
    pf::Vec3 v{1, 2, 3};
    // 0x8001 has the top bit of 16 set. It is 32769 unsigned and would come back negative if it
    // passed through a signed 16-bit value.
    char16_t flags = u'\x8001';
    w.serialize(n);
    w.serialize(f);
    w.serialize(v);
    w.serialize(flags);
    EXPECT_TRUE(w.isWriting());
    EXPECT_EQ(w.count(), 4u);
    pf::net::StateStream r(w.values());
    int n2 = 0;
    float f2 = 0;
    pf::Vec3 v2{0, 0, 0};
    char16_t flags2 = 0;
    EXPECT_TRUE(r.serialize(n2) && r.serialize(f2) && r.serialize(v2) && r.serialize(flags2));
    EXPECT_EQ(n2, 3);
    EXPECT_EQ(f2, 1.5f);
    EXPECT_EQ(v2, v);
    EXPECT_EQ(flags2, flags);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.failed());
    float extra = 7;
    // A failed read must leave the caller's variable as it was, so extra keeps its 7, and the
    // failure stays on record in failed().
    EXPECT_FALSE(r.serialize(extra)) << "past the end";
    EXPECT_EQ(extra, 7);
    EXPECT_TRUE(r.failed());

    // The first value is text where a number is asked for, so the read stops there and the 70000
    // behind it is not reached.
    pf::net::StateStream wrong(std::vector<pf::Value>{pf::Value(std::string("x")), pf::Value(70000)});
    EXPECT_FALSE(wrong.serialize(n2)) << "another kind";
    // The kind is right but the value is too large: 16 bits end at 65535, and cutting 70000 down
    // would quietly give 4464. The read has to fail and leave flags2 alone.
    pf::net::StateStream big(std::vector<pf::Value>{pf::Value(70000)});
    EXPECT_FALSE(big.serialize(flags2)) << "beyond 16 bits";
    EXPECT_EQ(flags2, flags);
}
}  // namespace
