// The wire format on real traffic: every message of a session decodes, and decoding what was
// re-encoded gives the same message. WP_WRITE_NET_SEEDS=<folder> also writes the traffic out
// as the fuzz target's seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/net/NetFixture.h"

namespace {

TEST(NetWire, ASessionsTrafficDecodesAndRoundTrips) {
    std::vector<std::pair<int, std::vector<uint8_t>>> traffic;
    wpt::NetGame g(2);
    g.net(g.client(0)).useTransport(std::make_unique<wpt::Recorder>(g.hub.endpoint(), traffic));
    g.net(g.server()).useTransport(std::make_unique<wpt::Recorder>(g.hub.endpoint(), traffic));
    g.start();
    g.lobbyView(g.server()).rpc("Say", pf::net::Target::AllBuffered, "hello", 1);
    g.lobbyView(g.client(0)).rpc("SetHp", pf::net::Target::Server, 3.5f);
    g.lobbyView(g.client(0)).rpc("Point", pf::net::Target::Others, g.client(0).find("Lobby"));
    pf::GameObject* ship = g.net(g.client(0)).instantiate("Ship", {1, 2, 3}, pf::euler(10, 20, 30), 0);
    g.step(30);
    g.net(g.client(0)).destroy(ship->getComponent<pf::net::NetworkView>()->viewId());
    g.step(3);

    std::set<pf::net::Kind> kinds;
    for (auto& [ch, bytes] : traffic) {
        pf::net::Message m;
        std::string error;
        ASSERT_TRUE(pf::net::decodeMessage(bytes, m, error)) << error;
        kinds.insert(m.header.kind);
        std::vector<uint8_t> again;
        ASSERT_TRUE(pf::net::encodeMessage(m, again, &error)) << error;
        pf::net::Message m2;
        ASSERT_TRUE(pf::net::decodeMessage(again, m2, error)) << error;
        EXPECT_EQ(m2.header.kind, m.header.kind);
        EXPECT_EQ(again.size(), bytes.size());
    }
    EXPECT_EQ(kinds.size(), 8u) << "hello, welcome, ping, pong, call, create, destroy and state";

    if (const char* dir = std::getenv("WP_WRITE_NET_SEEDS")) {
        std::filesystem::create_directories(dir);
        // One byte of channel, then the message, as the fuzz target reads them.
        std::set<std::string> seen;
        int n = 0;
        for (auto& [ch, bytes] : traffic) {
            std::string seed(1, char(ch));
            seed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (!seen.insert(seed).second || n >= 40) continue;
            std::ofstream(std::filesystem::path(dir) / ("seed_" + std::to_string(n++)), std::ios::binary) << seed;
        }
    }
}

}  // namespace
