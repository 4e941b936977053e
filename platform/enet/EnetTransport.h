#pragma once
// The real network: UDP through ENet, three channels (control and calls reliable, state
// unreliable and sequenced). The ENet headers stay inside the backend.
#include <memory>

#include "platform/net/Transport.h"

namespace pf::net {

struct EnetOptions {
    // How long a reliable datagram may go unacknowledged before the peer counts as lost; see
    // EnetTransport.cpp for why these values.
    uint32_t timeoutLimit = 1024;
    uint32_t timeoutMinimumMs = 10000;
    uint32_t timeoutMaximumMs = 60000;
    // The largest datagram a peer may send (the network refuses messages over 4 KB anyway).
    size_t maxPacketBytes = 64 * 1024;
};

std::unique_ptr<Transport> makeEnetTransport(const EnetOptions& options = {});

}  // namespace pf::net
