// The network message reader under libFuzzer. The first byte picks the channel, the rest is
// one datagram. Each input is decoded on its own (a decoded message must encode and decode
// again), then delivered by a greeted peer to a live server world that holds a level view, a
// created object and buffered calls, so every check on the way to a handler runs.
// Seeds: fuzz/corpus/net_message (real traffic, written by the NetWire test).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

class FuzzProbe : public pf::Component, public pf::net::NetworkCallbacks {
public:
    int calls = 0;
    void Say(const std::string&, int) { ++calls; }
    void SetHp(float) { ++calls; }
    void Point(pf::GameObject*) { ++calls; }
    void onSerializeState(pf::net::StateStream& s, const pf::MessageSource&) override {
        pf::Vec3 p{0, 0, 0};
        int n = 0;
        if (s.isReading()) s.serialize(p) && s.serialize(n);
    }
    static void describe(pf::ClassBuilder<FuzzProbe>& c) {
        c.remote("Say", &FuzzProbe::Say);
        c.remote("SetHp", &FuzzProbe::SetHp, pf::CallerRule::OwnerOrServer);
        c.remote("Point", &FuzzProbe::Point);
    }
};

struct Session {
    pf::net::LoopbackHub hub;
    pf::World world;
    fuzz::GreetedPeer peer;

    Session() {
        pf::log::setEcho(false);
        pf::registerClass<FuzzProbe>("FuzzProbe");
        world.scenes().registerTemplate("Ship", pf::Json::parse(R"({"name": "Ship", "components": [
            {"type": "NetworkView", "observed": "FuzzProbe", "stateSynchronization": "Unreliable"},
            {"type": "FuzzProbe"}]})"));
        pf::GameObject* lobby = world.createObject("Lobby");
        auto* v = lobby->addComponent<pf::net::NetworkView>();
        v->setObserved(lobby->addComponent<FuzzProbe>());
        auto& net = pf::net::Network::of(world);
        net.useTransport(hub.endpoint());
        net.host(32, 7777);
        net.limits().messagesPerSecond = 1e12;  // every input gets through the rate check
        net.limits().bytesPerSecond = 1e12;
        net.instantiate("Ship", {0, 0, 0}, pf::identity(), 0);
        v->rpc("Say", pf::net::Target::AllBuffered, "kept", 1);
        peer.greet(hub, world, 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session s;
    if (size == 0) return 0;
    auto channel = pf::net::Channel(data[0] % pf::net::kChannelCount);
    std::vector<uint8_t> msg(data + 1, data + size);

    pf::net::Message m;
    std::string error;
    if (pf::net::decodeMessage(msg, m, error)) {
        std::vector<uint8_t> again;
        if (pf::net::encodeMessage(m, again, &error)) {
            pf::net::Message m2;
            if (!pf::net::decodeMessage(again, m2, error)) __builtin_trap();
        }
    }
    // Most inputs would stop at the sender check: speak as the greeted peer.
    if (msg.size() >= pf::net::kHeaderBytes && (data[0] & 4))
        for (size_t i = 0; i < 4; ++i) msg[pf::net::kSenderOffset + i] = uint8_t(uint32_t(s.peer.me.id) >> (8 * i));
    s.peer.transport->send(s.peer.server, channel, msg);
    s.world.frame(0.02, 0);
    s.peer.drain();
    return 0;
}
