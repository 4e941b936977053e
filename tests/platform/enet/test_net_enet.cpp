// The real transport: a server world and a client world in one process over ENet on
// 127.0.0.1, polled with short timeouts (no sleeps).
#include <gtest/gtest.h>

#include "support/net/NetFixture.h"
#include "platform/enet/EnetTransport.h"

namespace {

TEST(NetEnet, ServerAndClientTalkOverUdpOnTheLocalMachine) {
    wpt::TestWorld server(1), client(2);
    for (pf::World* w : {&server.world(), &client.world()}) {
        wpt::registerShipTemplate(*w);
        pf::GameObject* lobby = w->createObject("Lobby");
        auto* view = lobby->addComponent<pf::net::NetworkView>();
        view->setObserved(lobby->addComponent<wpt::NetProbe>());
        // With synchronisation off the lobby's view serves only for calls; the state checked
        // further down comes from the ship.
        view->stateSynchronization = pf::net::SyncMode::Off;
    }
    auto& sn = pf::net::Network::of(server.world());
    auto& cn = pf::net::Network::of(client.world());
    pf::net::EnetOptions quick;
    quick.timeoutMinimumMs = 2000;
    quick.timeoutMaximumMs = 5000;
    sn.useTransport(pf::net::makeEnetTransport(quick));
    cn.useTransport(pf::net::makeEnetTransport(quick));
    // Port 0 lets the system choose, so runs side by side do not collide. The real number is known
    // only after hosting and is read back from the transport.
    ASSERT_TRUE(sn.host(4, 0));  // the system picks a free port
    uint16_t port = sn.transport()->localPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(cn.connect("127.0.0.1", port));

    // Frames until the condition holds, waiting on the sockets for at most 10 ms each time.
    auto until = [&](const std::function<bool()>& done, int tries = 500) {
        // The condition is tested before each round and once more after the last. 500 rounds of
        // two waits of at most 5 ms bound the waiting to about 5 s.
        for (int i = 0; i < tries && !done(); ++i) {
            server.frame(0.02, 1);
            client.frame(0.02, 1);
            sn.transport()->wait(5);
            // The client may have no transport, as after a disconnect, so the pointer is checked
            // in every round.
            if (cn.transport()) cn.transport()->wait(5);
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return cn.isClient() && sn.connections().size() == 1; }));
    EXPECT_EQ(cn.localPlayer().id, 1);
    EXPECT_EQ(sn.playerAddress(pf::PlayerHandle{1}).host, "127.0.0.1");

    auto* serverLobby = server->find("Lobby")->getComponent<pf::net::NetworkView>();
    serverLobby->rpc("Say", pf::net::Target::Others, "over the wire", 42);
    pf::GameObject* ship = cn.instantiate("Ship", {3, 2, 1}, pf::identity(), 0);
    ASSERT_NE(ship, nullptr);
    auto& calls = client->find("Lobby")->getComponent<wpt::NetProbe>()->calls;
    // Two directions at once: the call travels from server to client, the ship and its state from
    // client to server, in no fixed order, so the loop waits for both.
    ASSERT_TRUE(until([&] {
        auto* copy = server->find("Ship(Clone)");
        return !calls.empty() && copy && copy->getComponent<wpt::NetProbe>()->statesRead > 0;
    }));
    EXPECT_EQ(calls[0].text, "over the wire");
    EXPECT_EQ(calls[0].number, 42);
    EXPECT_EQ(server->find("Ship(Clone)")->getComponent<wpt::NetProbe>()->received, pf::Vec3(3, 2, 1));

    cn.disconnect();
    auto& left = server->find("Lobby")->getComponent<wpt::NetProbe>()->left;
    // The server learns of the departure only through its own frames, so the test keeps both
    // worlds running until the probe has noted it.
    EXPECT_TRUE(until([&] { return !left.empty(); }));
    EXPECT_EQ(sn.connections().size(), 0u);
}

}  // namespace
