// The network game's own traffic on the wire: every message a session of the manager sends
// decodes and round-trips, and it carries the manager's and the bodies' messages.
// WP_WRITE_NET_GAME_SEEDS=<folder> also writes it out as the fuzz target's seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "ManagedGame.h"
#include "net/NetworkRigidbody.h"
#include "platform/net/Wire.h"

namespace {

TEST(NetworkTraffic, ASessionsMessagesDecodeAndRoundTrip) {
    std::vector<std::pair<int, std::vector<uint8_t>>> traffic;
    wpt::ManagedGame g(2);
    g.net(g.client(0)).useTransport(std::make_unique<wpt::Recorder>(g.game.hub.endpoint(), traffic));
    g.start("Arena");
    g.client(0).find("Ball")->getComponent<net::NetworkRigidbody>()->AddExplosionForce(50, {0, 0, 6}, 5, 1);
    g.client(0).find("Ball")->getComponent<net::NetworkRigidbody>()->AddForceAtPosition({0, 0, 40}, {0, 0.5f, 8});
    net::NetworkManager::setPlayerName(g.client(0), "Wena");
    g.step(20);
    net::NetworkManager::LoadLevel(g.server(), "Arena2");
    g.step(20);
    for (pf::GameObject* o : g.client(0).objects())
        if (o->name == "Body(Clone)" && net::NetworkManager::IsMine(o->getComponent<net::NetworkRigidbody>()))
            net::NetworkManager::RemoteDestroy(o);
    g.step(5);

    std::set<std::string> calls;
    std::set<pf::net::Kind> kinds;
    for (auto& [ch, bytes] : traffic) {
        pf::net::Message m;
        std::string error;
        ASSERT_TRUE(pf::net::decodeMessage(bytes, m, error)) << error;
        kinds.insert(m.header.kind);
        if (auto* c = std::get_if<pf::net::CallMsg>(&m.body)) calls.insert(c->name);
        std::vector<uint8_t> again;
        ASSERT_TRUE(pf::net::encodeMessage(m, again, &error)) << error;
        EXPECT_EQ(again, bytes);
    }
    EXPECT_EQ(calls, (std::set<std::string>{"GenericSetPlayerName", "OnAddExplosionForce", "OnAddForceAtPosition",
                                            "OnRemoteDestroy"}))
        << "what a client sends of its own";
    EXPECT_TRUE(kinds.count(pf::net::Kind::Create) && kinds.count(pf::net::Kind::State) &&
                kinds.count(pf::net::Kind::Destroy));

    if (const char* dir = std::getenv("WP_WRITE_NET_GAME_SEEDS")) {
        std::filesystem::create_directories(dir);
        // One byte of channel (with the fuzz target's "speak as the peer" bit), then the message.
        std::set<std::string> seen;
        int n = 0;
        for (auto& [ch, bytes] : traffic) {
            std::string seed(1, char(ch | 4));
            seed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (!seen.insert(seed.substr(0, 40)).second || n >= 40) continue;
            std::ofstream(std::filesystem::path(dir) / ("seed_" + std::to_string(n++)), std::ios::binary) << seed;
        }
    }
}

}  // namespace
