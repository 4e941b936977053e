// The network manager: offline fallbacks, hosting and joining, player records and ids,
// networked destruction, force synchronisation and its failure texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "ManagedGame.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/net/NetworkView.h"

namespace {

using net::NetworkManager;
using pf::PlayerHandle;
using wpt::ManagedGame;

// Reduces the player list to ids and names, leaving out the network handle, so that lists can be
// compared with literals. The order of the list is kept and therefore part of each comparison.
std::vector<std::pair<int, std::string>> records(pf::World& w) {
    std::vector<std::pair<int, std::string>> out;
    for (auto& p : NetworkManager::players(w)) out.emplace_back(p.id, p.name);
    return out;
}

// A single world with the lobby loaded and no transport, which puts the manager in its offline
// state. The content is registered before the lobby is loaded by name, and one frame runs so that
// its components have started before a test uses them.
struct Solo {
    wpt::TestWorld t;
    pf::World& w = t.world();
    Solo() {
        pf::log::setEcho(false);
        wpt::registerNetContent(w);
        w.scenes().loadLevel("NetLobby");
        t.frame();
    }
};

TEST(NetworkManagerOffline, EveryOperationWorksLocally) {
    Solo s;
    pf::World& w = s.w;
    auto& probe = wpt::addBroadcastProbe(w);
    pf::GameObject* body = NetworkManager::RemoteInstantiate(w, "Body", {1, 2, 3}, pf::identity());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name, "Body(Clone)");
    EXPECT_TRUE(pf::approx(body->transform().position(), {1, 2, 3}));
    // Offline, a body counts as one's own although no peer has been given an id.
    EXPECT_TRUE(NetworkManager::IsMine(body->getComponent<pf::Rigidbody>()));
    // An empty template gives null and creates nothing, in contrast to the named template above.
    EXPECT_EQ(NetworkManager::RemoteInstantiate(w, pf::TemplateRef{}, {0, 0, 0}, pf::identity()), nullptr);

    // The object is looked for after a frame, since destruction need not be finished when the call
    // returns.
    NetworkManager::RemoteDestroy(body);
    s.t.frame();
    EXPECT_EQ(w.find("Body(Clone)"), nullptr);

    NetworkManager::setPlayerName(w, "Solo");
    EXPECT_EQ(NetworkManager::playerName(w), "Solo");
    // Creation, destruction and renaming have all run by now, and none of them may fall back on
    // the network when there is no connection.
    EXPECT_EQ(pf::net::Network::of(w).stats().messagesSent, 0u);

    NetworkManager::LoadLevel(w, "Arena");
    // The change is spread over several frames, so the test runs five before it looks at the
    // result.
    for (int i = 0; i < 5; ++i) s.t.frame();
    EXPECT_EQ(w.scenes().loadedLevelName(), "Arena");
    EXPECT_EQ(probe.ends, 1);
    EXPECT_EQ(probe.networkStarts, 0) << "no network: nothing to start";
    // The level's spawn point made a local body and went.
    EXPECT_NE(w.find("Body(Clone)"), nullptr);
    EXPECT_EQ(w.find("Spawn"), nullptr);
    EXPECT_FALSE(NetworkManager::isConnected(w));
    EXPECT_FALSE(NetworkManager::isMultiplayer(w));
}

TEST(NetworkManagerOffline, FailuresAreLoggedWithTheirTexts) {
    wpt::TestWorld t;
    pf::log::setEcho(false);
    pf::World& w = t.world();
    wpt::registerNetContent(w);
    pf::log::clear();
    EXPECT_FALSE(NetworkManager::Host(w, 7777));
    EXPECT_FALSE(NetworkManager::Connect(w, "loopback", 7777));
    // The world has no manager yet, so Host and Connect each fail and log the text once, which
    // gives the count of two.
    EXPECT_EQ(pf::log::count("Every scene that will use networking must have a NetworkManager present"), 2u);

    // A manager whose view does not observe it removes itself.
    pf::GameObject* bare = w.createObject("Bare");
    // The view is added without setting what it observes, which is the condition the manager
    // checks for.
    bare->addComponent<pf::net::NetworkView>();
    bare->addComponent<NetworkManager>();
    t.frame();
    EXPECT_TRUE(pf::log::contains("Expected to find a Linkbox watching the NetworkManager, found none"));
    // Both have to be gone: the component from its object and the shared instance. A leftover
    // instance would count as the first manager once the lobby loads its own.
    EXPECT_EQ(NetworkManager::mInstance(w), nullptr);
    EXPECT_EQ(bare->getComponent<NetworkManager>(), nullptr);

    // The lobby brings a correctly observed manager, which the rest of the test uses as the one
    // already present.
    w.scenes().loadLevel("NetLobby");
    t.frame();
    ASSERT_NE(NetworkManager::mInstance(w), nullptr);
    pf::log::clear();
    EXPECT_EQ(NetworkManager::GetPlayerAndWarn(w, 4), nullptr);
    EXPECT_TRUE(pf::log::contains("Player with the ID of 4 was not found!"));

    // A second manager: a warning unless both are persistent; either way it goes.
    auto manager = [&](const char* name, bool persistent) {
        // The scene text is put together from pieces, with the flag inserted as a bare true or
        // false. Loading it adds an object beside the lobby's manager instead of replacing it,
        // which is what lets two managers meet.
        w.scenes().loadSceneText(std::string(R"({"objects": [{"name": ")") + name +
                                 R"(", "components": [{"type": "NetworkView", "observed": "NetworkManager"},
                                 {"type": "NetworkManager", "isPersistent": )" + (persistent ? "true" : "false") + "}]}]}");
    };
    manager("Second", false);
    t.frame();
    EXPECT_TRUE(pf::log::contains("Can only have one NetworkManager in the scene"));
    EXPECT_EQ(w.find("Second"), nullptr);
    // Cleared because the warning from the second manager would otherwise still be found and fail
    // the check for silence.
    pf::log::clear();
    manager("Third", true);
    t.frame();
    EXPECT_FALSE(pf::log::contains("Can only have one NetworkManager in the scene")) << "two persistent managers meet quietly";
    EXPECT_EQ(w.find("Third"), nullptr);
    // The first manager survives both meetings; the newcomer is the one that goes, whether or not
    // it is persistent.
    EXPECT_EQ(NetworkManager::mInstance(w)->gameObject().name, "NetworkManager");

    // Connected, an object without a view cannot be destroyed over the network.
    pf::net::LoopbackHub hub;
    // The world had no transport until now. With an endpoint of the hub, Host can succeed and
    // RemoteDestroy takes its connected path.
    pf::net::Network::of(w).useTransport(hub.endpoint());
    ASSERT_TRUE(NetworkManager::Host(w, 7777));
    pf::GameObject* root = w.createObject("Root");
    // Given a parent so that the logged path shows the whole chain, /Root/Leaf, and not just the
    // object's name.
    pf::GameObject* leaf = w.createObject("Leaf", root);
    pf::log::clear();
    NetworkManager::RemoteDestroy(leaf);
    EXPECT_TRUE(pf::log::contains("/Root/Leaf has no Linkbox on it!"));
}

TEST(NetworkManagerHosting, HostMeansThirtyTwoClientsAndEveryCallLeavesTheEarlierGame) {
    ManagedGame g(1);
    ASSERT_TRUE(NetworkManager::Host(g.server(), 7777));
    // The limit is read back from the network object, since Host is given a port and no client
    // count.
    EXPECT_EQ(g.net(g.server()).maxConnections(), 32) << "Host(port) takes 32 clients";
    g.join(0);
    EXPECT_TRUE(g.stepUntil([&] { return g.listsComplete(); }));
    EXPECT_EQ(g.players(g.server()).size(), 1u);

    // Joining again leaves the game first: the server hears the player go and come back.
    ASSERT_TRUE(NetworkManager::Connect(g.client(0), "loopback", 7777));
    EXPECT_TRUE(NetworkManager::players(g.client(0)).empty()) << "the list was cleared on leaving";
    // The player counter runs on while the server keeps its game, so the client had id 1 and comes
    // back with id 2. The id is needed in the condition, because a complete list alone could still
    // be the one from before. The list is indexed only after listsComplete has held.
    EXPECT_TRUE(g.stepUntil([&] { return g.listsComplete() && g.players(g.server())[0].id == 2; }));

    // Hosting again closes the game for everyone.
    ASSERT_TRUE(NetworkManager::Host(g.server(), 7777));
    EXPECT_TRUE(NetworkManager::players(g.server()).empty());
    // The clients learn of the closing through the network, so it takes some steps, while the
    // server's own list is empty as soon as Host returns.
    g.step(3);
    EXPECT_FALSE(g.net(g.client(0)).isConnected());
    EXPECT_EQ(NetworkManager::uniqueID(g.client(0)), 0);
    EXPECT_TRUE(NetworkManager::players(g.client(0)).empty());
    // The new game is open, but the client is not drawn into it and would have to connect again.
    EXPECT_TRUE(g.net(g.server()).isServer());
}

TEST(NetworkManagerPlayers, ListsHoldEveryOtherPeerAndNeverThePeerItself) {
    ManagedGame g(2);
    g.start("");
    // A third client joins two earlier ones.
    pf::World& late = g.addClient("Late");
    // The argument is the client's index and not its player id. The server has id 0, so index 2
    // becomes id 3.
    g.join(2);
    ASSERT_TRUE(g.stepUntil([&] { return g.listsComplete(); }));
    using R = std::vector<std::pair<int, std::string>>;
    // Four peers give three records on each, and the id left out is the peer's own: 0 on the
    // server, 3 on the late client, 1 on the first.
    EXPECT_EQ(records(g.server()), (R{{1, "C1"}, {2, "C2"}, {3, "Late"}}));
    EXPECT_EQ(records(late), (R{{0, "Server"}, {1, "C1"}, {2, "C2"}}));
    EXPECT_EQ(records(g.client(0)), (R{{0, "Server"}, {2, "C2"}, {3, "Late"}}));
    EXPECT_EQ(NetworkManager::uniqueID(late), 3);
    EXPECT_TRUE(NetworkManager::isMultiplayer(late));

    // Handles are the network's own player numbers, the same on every peer.
    ASSERT_NE(NetworkManager::GetPlayer(late, 1), nullptr);
    EXPECT_EQ(NetworkManager::GetPlayer(late, 1)->net, NetworkManager::GetPlayer(g.server(), 1)->net);

    // The new name has to reach the server and from there the other clients, among them one that
    // joined after the renamed player.
    NetworkManager::setPlayerName(g.client(0), "Baxo");
    g.step(3);
    EXPECT_EQ(NetworkManager::GetPlayer(late, 1)->name, "Baxo");
    EXPECT_EQ(NetworkManager::GetPlayer(g.server(), 1)->name, "Baxo");
    EXPECT_EQ(NetworkManager::playerName(g.client(0)), "Baxo");

    // A client's view of who owns a view.
    auto* view = g.manager(late).mView.get();
    ASSERT_NE(NetworkManager::GetPlayer(view), nullptr);
    EXPECT_EQ(NetworkManager::GetPlayer(view)->id, 0) << "level views belong to the server";
    // The cast picks the overload that takes a view; a bare nullptr would not name a type.
    EXPECT_EQ(NetworkManager::GetPlayer(static_cast<pf::net::NetworkView*>(nullptr)), nullptr);
}

TEST(NetworkManagerPlayers, TheIdSearchSkipsEveryIdThatIsListed) {
    ManagedGame g(1);
    g.host("");
    auto& s = NetworkManager::shared(g.server());
    // The search goes on from the last id given. Starting at 4 it tries 5 and 6, finds both listed
    // and takes 7, which then becomes the new counter value. Without the skip the client would
    // share id 5 with an existing record.
    s.mCounter = 4;
    // These records have no peer behind them. The handles are made up and just have to differ from
    // those of real players.
    s.mPlayers.push_back({5, "five", PlayerHandle{900}});
    s.mPlayers.push_back({6, "six", PlayerHandle{901}});
    g.join(0);
    g.step(5);
    EXPECT_EQ(NetworkManager::uniqueID(g.client(0)), 7);
    EXPECT_EQ(s.mCounter, 7);
}

TEST(NetworkManagerPlayers, ADuplicateAnnouncementLogsAndStillForcesASync) {
    ManagedGame g(1);
    g.start("");
    NetworkManager& m = g.manager(g.client(0));
    // Set to zero so that the 1 expected further down can come from nothing but the announcement.
    m.mForceSync = 0;
    auto before = records(g.client(0));
    pf::log::clear();
    // Called directly, as if the server had announced id 0 a second time. The first record keeps
    // its name and handle, yet the sync is still requested.
    m.ClientAddPlayer(0, "Impostor", PlayerHandle{5});
    EXPECT_TRUE(pf::log::contains("ID 0 already belongs to Server"));
    EXPECT_EQ(records(g.client(0)), before);
    EXPECT_EQ(m.mForceSync, 1);
    EXPECT_TRUE(NetworkManager::forceSync(g.client(0)));

    // Its own id is no record, and a missing one is reported when removed or renamed.
    m.ClientAddPlayer(NetworkManager::uniqueID(g.client(0)), "me", PlayerHandle{1});
    EXPECT_EQ(records(g.client(0)), before);
    // Both calls name ids that are in no list, and use different numbers so that each text can be
    // traced to its own call.
    m.ClientRemovePlayer(42);
    m.GenericSetPlayerName(43, "x");
    EXPECT_TRUE(pf::log::contains("Player with the ID of 42 was not found!"));
    EXPECT_TRUE(pf::log::contains("Player with the ID of 43 was not found!"));
    // This handler is meant for clients. On the server it logs and returns before the id changes,
    // so the server keeps id 0.
    g.manager(g.server()).ClientSetID(9);
    EXPECT_TRUE(pf::log::contains("SetPlayerList is never supposed to be called on the server!"));
    EXPECT_EQ(NetworkManager::uniqueID(g.server()), 0);
}

TEST(NetworkManagerSync, ForceSyncHoldsUntilAPassAndTheNextEndOfFrameAndReturnsOnNews) {
    ManagedGame g(1);
    EXPECT_TRUE(NetworkManager::forceSync(g.server())) << "wanted from creation";
    // However many frames pass, the request cannot be used up before a state pass has been sent,
    // so it is still there when hosting begins.
    g.step(20);
    EXPECT_TRUE(NetworkManager::forceSync(g.server())) << "offline there are no state passes";
    ASSERT_TRUE(NetworkManager::Host(g.server(), 7777));
    auto& sn = g.net(g.server());
    // Frame by frame: true up to the first pass, 2 right after it, false one frame later.
    uint64_t passes = sn.statePassCount();
    EXPECT_NE(g.manager(g.server()).mForceSync, 0);
    // Limits the wait to about 30 steps, so that a pass that never comes ends in a failed check
    // and not in an endless loop.
    int guard = 0;
    while (sn.statePassCount() == passes && guard++ < 30) g.step();
    // The value 2 marks the frame in which the pass ran. Going straight to 0 would end the forced
    // sync before that frame was over, so the flag is cleared one step later.
    EXPECT_EQ(g.manager(g.server()).mForceSync, 2);
    g.step();
    EXPECT_EQ(g.manager(g.server()).mForceSync, 0);
    EXPECT_FALSE(NetworkManager::forceSync(g.server()));

    g.join(0);
    ASSERT_TRUE(g.stepUntil([&] { return g.listsComplete(); }));
    // Joining also requests a sync on the client. These steps let it run out, so that the later
    // request is known to come from the newcomer.
    g.step(10);
    EXPECT_FALSE(NetworkManager::forceSync(g.client(0)));
    // A newcomer's announcement on the client wants a full sync again.
    g.addClient();
    g.join(1);
    // Two records on the first client are the server and the newcomer. The wait ends on the step
    // in which the second arrives, while the request is still pending.
    ASSERT_TRUE(g.stepUntil([&] { return NetworkManager::players(g.client(0)).size() == 2; }));
    EXPECT_TRUE(NetworkManager::forceSync(g.client(0)));
    g.step(10);
    EXPECT_FALSE(NetworkManager::forceSync(g.client(0)));
}

TEST(NetworkManagerDestroy, RemoteDestroyTwiceSendsOnceAndTheListPrunesAfterFiveSeconds) {
    ManagedGame g(2);
    g.start();
    pf::World& sw = g.server();
    pf::GameObject* body = nullptr;
    // All bodies share the name Body(Clone), so the owner is what tells the server's body from
    // those of the clients.
    for (pf::GameObject* o : sw.objects())
        if (o->name == "Body(Clone)" && o->getComponent<pf::net::NetworkView>()->owner().isServer()) body = o;
    ASSERT_NE(body, nullptr);
    // Read before the destruction, because the component cannot be asked afterwards and the id is
    // what the lists are searched for.
    pf::ViewId id = body->getComponent<pf::net::NetworkView>()->viewId();
    uint64_t sent = g.net(sw).stats().messagesSent;
    NetworkManager::RemoteDestroy(body);
    NetworkManager::RemoteDestroy(body);
    // Two messages to each of two clients make 4. If the second call were not recognised as a
    // repeat, the difference would be larger.
    EXPECT_EQ(g.net(sw).stats().messagesSent - sent, 4u) << "one OnRemoteDestroy and one destruction to each client";
    g.step(3);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g.bodiesOf(g.client(i), PlayerHandle::server()), 0);
        EXPECT_TRUE(NetworkManager::HasBeenDestroyed(g.client(i), id));
        EXPECT_EQ(NetworkManager::shared(g.client(i)).mDestroyed.size(), 1u);
    }
    EXPECT_EQ(NetworkManager::shared(sw).mDestroyed.size(), 1u) << "recorded once, by the sender";

    // A repeat for a listed id adds nothing, prunes what is older than 5 s and drops buffered
    // messages of the view; an entry exactly 5 s old stays.
    auto& list = NetworkManager::shared(sw).mDestroyed;
    // With the clock at 100 the three entries are 5.5, 5 and 1 seconds old, one on each side of
    // the limit and one exactly on it.
    sw.time.time = 100;
    list = {{94.5f, pf::ViewId{11}}, {95.f, pf::ViewId{12}}, {99.f, id}};
    pf::net::NetworkView* lobbyView = g.manager(sw).mView.get();
    lobbyView->rpc("OnRemoteDestroy", pf::net::Target::All, id);
    // No step is run in between, because a call to All also runs on the sender at once. The entry
    // from 94.5 goes, the one from 95 stays, and the repeated id is not added again, which leaves
    // two.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, pf::ViewId{12});
    EXPECT_EQ(list[1].id, id);
}

TEST(NetworkManagerDestroy, OnlyTheOwnerOrTheServerRemovesAnObject) {
    ManagedGame g(2);
    g.start();
    pf::World& a = g.client(0);
    pf::World& b = g.client(1);
    // The body belongs to the second client, and the first one will try to remove it. Neither of
    // them is the server, which could remove it as well.
    PlayerHandle bOwner = g.net(b).localPlayer();
    pf::GameObject* theirs = nullptr;
    for (pf::GameObject* o : a.objects())
        if (o->name == "Body(Clone)" && o->getComponent<pf::net::NetworkView>()->owner() == bOwner) theirs = o;
    ASSERT_NE(theirs, nullptr);
    pf::ViewId id = theirs->getComponent<pf::net::NetworkView>()->viewId();

    // Through the manager: refused at the sender.
    pf::log::clear();
    NetworkManager::RemoteDestroy(theirs);
    g.step(3);
    EXPECT_TRUE(pf::log::contains("belongs to player"));
    // The refusal comes before anything is recorded, so the sender does not treat the body as
    // destroyed while the others still have it.
    EXPECT_FALSE(NetworkManager::HasBeenDestroyed(a, id));

    // By hand, as a hostile client would: the record is refused on the server and relayed to nobody.
    uint64_t refused = g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed);
    // Skips the owner check in RemoteDestroy by using the view directly, so the decision falls to
    // the server.
    g.manager(a).mView->rpc("OnRemoteDestroy", pf::net::Target::Others, id);
    g.step(3);
    EXPECT_EQ(g.net(g.server()).stats().droppedFor(pf::net::Drop::NotAllowed), refused + 1);
    EXPECT_FALSE(NetworkManager::HasBeenDestroyed(g.server(), id));
    EXPECT_FALSE(NetworkManager::HasBeenDestroyed(b, id));
    // Exactly one on each peer shows that the refused attempts neither removed the body nor led to
    // a second creation.
    for (pf::World* w : {&g.server(), &a, &b}) EXPECT_EQ(g.bodiesOf(*w, bOwner), 1);

    // The owner may.
    pf::GameObject* own = nullptr;
    for (pf::GameObject* o : b.objects())
        if (o->name == "Body(Clone)" && o->getComponent<pf::net::NetworkView>()->owner() == bOwner) own = o;
    ASSERT_NE(own, nullptr);
    NetworkManager::RemoteDestroy(own);
    g.step(3);
    for (pf::World* w : {&g.server(), &a, &b}) {
        EXPECT_EQ(g.bodiesOf(*w, bOwner), 0);
        EXPECT_TRUE(NetworkManager::HasBeenDestroyed(*w, id));
    }
}

}  // namespace
