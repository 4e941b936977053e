#pragma once
// An in-process network: a server world and client worlds in one process exchange traffic
// through one hub, in order, with no sockets. Everything sent is there at the receiver's next
// poll, so tests step worlds in turn and stay deterministic.
//
//   pf::net::LoopbackHub hub;
//   pf::net::Network::of(server).useTransport(hub.endpoint());
//   pf::net::Network::of(client).useTransport(hub.endpoint());
//   ... host(32, 7777) on the server, connect("loopback", 7777) on the client
#include <memory>

#include "platform/net/Transport.h"

namespace pf::net {

class LoopbackHub {
public:
    LoopbackHub();
    ~LoopbackHub();
    LoopbackHub(const LoopbackHub&) = delete;
    LoopbackHub& operator=(const LoopbackHub&) = delete;

    // A new endpoint on this hub; endpoints may outlive the hub object.
    std::unique_ptr<Transport> endpoint();
    // Open connections, and messages waiting in every endpoint.
    size_t connectionCount() const;
    size_t queuedCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace pf::net
