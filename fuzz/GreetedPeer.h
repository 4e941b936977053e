// A client on a server world's loopback that has connected and said hello, so fuzz input can
// speak as a peer the server knows instead of stopping at the sender check.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/World.h"
#include "platform/net/Loopback.h"
#include "platform/net/Wire.h"

namespace fuzz {

struct GreetedPeer {
    std::unique_ptr<pf::net::Transport> transport;
    pf::net::PeerId server = 0;
    pf::PlayerHandle me;

    // Each frame the world takes `steps` physics steps.
    void greet(pf::net::LoopbackHub& hub, pf::World& world, int steps) {
        transport = hub.endpoint();
        std::string e;
        transport->connect("loopback", 7777, e);
        world.frame(0.02, steps);
        pf::net::TransportEvent ev;
        while (transport->poll(ev))
            if (ev.type == pf::net::TransportEvent::Type::Connected) server = ev.peer;
        pf::net::Message hello{{}, pf::net::HelloMsg{}};
        hello.header.kind = pf::net::Kind::Hello;
        send(hello, pf::net::Channel::Control);
        world.frame(0.02, steps);
        drain();
    }
    void send(const pf::net::Message& m, pf::net::Channel channel) {
        std::vector<uint8_t> bytes;
        pf::net::encodeMessage(m, bytes, nullptr);
        transport->send(server, channel, bytes);
    }
    // Reads what the server sent, keeping the player number its welcome gives.
    void drain() {
        pf::net::TransportEvent ev;
        while (transport->poll(ev)) {
            pf::net::Message m;
            std::string error;
            if (ev.type == pf::net::TransportEvent::Type::Received && pf::net::decodeMessage(ev.data, m, error) &&
                m.header.kind == pf::net::Kind::Welcome)
                me = std::get<pf::net::WelcomeMsg>(m.body).you;
        }
    }
};

}  // namespace fuzz
