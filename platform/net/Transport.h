#pragma once
// What the network needs of a transport: connections, three channels, datagrams. Behind
// it sit ENet (platform/enet), the in-process loopback and the fault injector.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pf::net {

// 0: handshake and clock (reliable), 1: calls, creation, destruction, reliable state
// (reliable, ordered), 2: unreliable state (sequenced: older packets are dropped).
enum class Channel : uint8_t { Control = 0, Reliable = 1, Unreliable = 2 };
constexpr int kChannelCount = 3;
inline bool isReliable(Channel c) { return c != Channel::Unreliable; }

// A transport's own number for one connection; never sent anywhere.
using PeerId = uint32_t;

// Where a peer connects from; known to the server alone and never sent to another peer.
struct PeerAddress {
    std::string host;
    uint16_t port = 0;
};

struct TransportEvent {
    enum class Type { Connected, Disconnected, Received };
    Type type = Type::Received;
    PeerId peer = 0;
    Channel channel = Channel::Control;
    std::vector<uint8_t> data;
    bool closedByPeer = false;  // Disconnected: the other side left (else: lost or refused)
};

class Transport {
public:
    virtual ~Transport() = default;
    // A server for up to maxPeers connections on the port.
    virtual bool listen(uint16_t port, int maxPeers, std::string& error) = 0;
    // One connection to a server; Connected or Disconnected arrives later from poll.
    virtual bool connect(std::string_view host, uint16_t port, std::string& error) = 0;
    virtual void send(PeerId peer, Channel channel, std::span<const uint8_t> data) = 0;
    // Leaves after what was queued for the peer has gone out.
    virtual void disconnect(PeerId peer) = 0;
    // Ends every connection at once and stops listening.
    virtual void close() = 0;
    // The clock (seconds) for transports that delay traffic.
    virtual void update(double now) { (void)now; }
    virtual bool poll(TransportEvent& out) = 0;
    virtual void flush() {}
    // Blocks until traffic arrives or the time has passed (sockets only); tests poll with it.
    virtual void wait(int milliseconds) { (void)milliseconds; }
    virtual PeerAddress address(PeerId peer) const = 0;
    // The port a listening transport is bound to (port 0 asks the system for a free one).
    virtual uint16_t localPort() const { return 0; }
};

}  // namespace pf::net
