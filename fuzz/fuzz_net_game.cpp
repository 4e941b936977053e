// The network game's messages under libFuzzer: every input is one datagram (the first byte
// picks the channel) that a greeted client delivers to a live server world running the
// network manager in the arena, with the shared ball, the server's body and the peer's own
// body, so the manager's sender and name checks, the pushes' bounds and the body state
// reader all run on it. The seeds are real traffic, written by the NetworkTraffic test with
// WP_WRITE_NET_GAME_SEEDS=<folder>.
// Seeds: fuzz/corpus/net_game
// Links: net
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "platform/net/Wire.h"
#include "fuzz/GreetedPeer.h"

namespace {

struct Session {
    pf::net::LoopbackHub hub;
    pf::World world;
    fuzz::GreetedPeer peer;

    Session() {
        pf::log::setEcho(false);
        auto& s = world.scenes();
        s.addLevelJson("Lobby", pf::Json::parse(R"({"objects": [{"name": "NetworkManager", "components": [
            {"type": "NetworkView", "observed": "NetworkManager", "stateSynchronization": "Reliable"},
            {"type": "NetworkManager", "isPersistent": true}]}]})"));
        s.addLevelJson("Arena", pf::Json::parse(R"({"objects": [
            {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
            {"name": "Spawn", "components": [{"type": "NetworkInstantiate", "prefab": "Body"}]},
            {"name": "Ball", "position": [0, 0.5, 8], "components": [
                {"type": "NetworkView", "observed": "NetworkRigidbodySync", "stateSynchronization": "Unreliable"},
                {"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "mass": 2},
                {"type": "NetworkRigidbody"}, {"type": "NetworkRigidbodySync", "updateFrequency": "Frequent"}]}]})"));
        s.registerTemplate("Body", pf::Json::parse(R"({"name": "Body", "components": [
            {"type": "NetworkView", "observed": "NetworkRigidbodySync", "stateSynchronization": "Unreliable"},
            {"type": "BoxCollider"}, {"type": "Rigidbody"},
            {"type": "NetworkRigidbody"}, {"type": "NetworkRigidbodySync", "updateFrequency": "Frequent"}]})"));
        s.loadLevel("Lobby");
        world.frame(0.02, 0);
        auto& net = pf::net::Network::of(world);
        net.useTransport(hub.endpoint());
        net::NetworkManager::Host(world, 7777);
        net.limits().messagesPerSecond = 1e12;  // every input gets through the rate check
        net.limits().bytesPerSecond = 1e12;
        net::NetworkManager::LoadLevel(world, "Arena");
        for (int i = 0; i < 3; ++i) world.frame(0.02, 1);
        peer.greet(hub, world, 1);
        // The peer's own body, so that state for a view it owns reaches the reader.
        pf::net::Message create{{}, pf::net::CreateMsg{pf::ViewId::make(peer.me, 1), 1, 0, "Body", {2, 1, 2}, pf::identity()}};
        create.header.kind = pf::net::Kind::Create;
        create.header.sender = peer.me;
        create.header.levelPrefix = net.levelPrefix();
        peer.send(create, pf::net::Channel::Reliable);
        world.frame(0.02, 1);
        peer.drain();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session s;
    if (size == 0) return 0;
    auto channel = pf::net::Channel(data[0] % pf::net::kChannelCount);
    std::vector<uint8_t> msg(data + 1, data + size);
    // Speak as the greeted peer at the current level, or most inputs stop at those checks.
    if (msg.size() >= pf::net::kHeaderBytes && (data[0] & 4)) {
        for (size_t i = 0; i < 4; ++i) msg[pf::net::kSenderOffset + i] = uint8_t(uint32_t(s.peer.me.id) >> (8 * i));
        int32_t prefix = pf::net::Network::of(s.world).levelPrefix();
        for (size_t i = 0; i < 4; ++i) msg[pf::net::kSenderOffset + 4 + i] = uint8_t(uint32_t(prefix) >> (8 * i));
    }
    s.peer.transport->send(s.peer.server, channel, msg);
    s.world.frame(0.02, 1);
    s.peer.drain();
    return 0;
}
