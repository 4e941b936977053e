/*
 * Carries messages over UDP through ENet, translating between ENet's peer pointers and the integer
 * ids callers use. Either listen or connect opens the single host; from then on service pumps
 * ENet, take turns its events into TransportEvents, and poll hands them out one at a time. Each
 * known peer is recorded twice, in peers_ and as an id in its data pointer, and the two must
 * change together. Outgoing packets are queued by ENet and leave on the next service or flush, so
 * a caller has to keep polling or flushing.
 */
#include "platform/enet/EnetTransport.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace pf::net {

namespace {

// Timeouts. ENet drops a peer when a reliable command stays unacknowledged for
// timeoutMaximum, or for timeoutMinimum once its resend timer has grown past timeoutLimit
// round trips. Its defaults (32, 5 s, 30 s) end a connection after about six unanswered
// resends: on a link losing 20 % of datagrams both ways that happened to 9 connections in 136
// within minutes. A limit of 1024 round trips with 10 s and 60 s kept every connection alive
// under the same loss, and a peer that is really gone is still noticed within a minute.
void applyTimeouts(ENetPeer* peer, const EnetOptions& o) {
    enet_peer_timeout(peer, o.timeoutLimit, o.timeoutMinimumMs, o.timeoutMaximumMs);
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Shutdown is tied to process exit rather than to a transport's destructor, because ENet's
        // initialisation is shared by all transports in the process.
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

// Disconnect data: a peer that leaves on purpose says so; a timeout carries 0.
constexpr enet_uint32 kLeaving = 1;

// Holds at most one host, as server or as client; opening again closes the previous one first.
class EnetTransport : public Transport {
public:
    explicit EnetTransport(const EnetOptions& o) : options_(o) { initialiseOnce(); }
    ~EnetTransport() override { close(); }

    bool listen(uint16_t port, int maxPeers, std::string& error) override {
        close();
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        host_ = enet_host_create(&address, size_t(std::max(1, maxPeers)), kChannelCount, 0, 0);
        if (!host_) {
            error = "cannot listen on port " + std::to_string(port);
            return false;
        }
        // ENet applies this limit in both directions, so enet_peer_send also refuses a larger
        // packet.
        host_->maximumPacketSize = options_.maxPacketBytes;
        return true;
    }

    bool connect(std::string_view hostName, uint16_t port, std::string& error) override {
        close();
        ENetAddress address;
        // ENet wants a terminated string, which a string_view does not promise.
        std::string name(hostName);
        if (enet_address_set_host(&address, name.c_str()) != 0) {
            error = "unknown host " + name;
            return false;
        }
        address.port = port;
        host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        if (!host_) {
            error = "cannot open a socket";
            return false;
        }
        host_->maximumPacketSize = options_.maxPacketBytes;
        // This only starts the handshake. The outcome arrives later through poll, as Connected or
        // Disconnected.
        ENetPeer* peer = enet_host_connect(host_, &address, kChannelCount, 0);
        if (!peer) {
            error = "no free connection";
            close();
            return false;
        }
        applyTimeouts(peer, options_);
        // The id is assigned before the handshake ends, because take ignores a disconnect from a
        // peer without one and a failed attempt would go unreported.
        adopt(peer);
        return true;
    }

    void send(PeerId id, Channel channel, std::span<const uint8_t> data) override {
        ENetPeer* peer = find(id);
        if (!peer) return;
        enet_uint32 flags = isReliable(channel) ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
        // ENet owns the packet once the send succeeds; after a refusal it is still ours to
        // destroy.
        if (packet && enet_peer_send(peer, enet_uint8(channel), packet) != 0) enet_packet_destroy(packet);
    }

    void disconnect(PeerId id) override {
        // Packets already queued for the peer go out first. The id stays valid until ENet reports
        // the disconnect.
        if (ENetPeer* peer = find(id)) enet_peer_disconnect_later(peer, kLeaving);
    }

    void close() override {
        if (!host_) return;
        // An immediate disconnect raises no local event, and undelivered events are dropped below,
        // so closing never yields Disconnected to our own caller. nextId_ keeps counting, so ids
        // from the old session do not match peers of the next one.
        for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer, kLeaving);
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
        peers_.clear();
        events_.clear();
    }

    bool poll(TransportEvent& out) override {
        // The network is pumped only when the queue is empty; calls in between drain what the last
        // pump collected.
        if (events_.empty()) service(0);
        if (events_.empty()) return false;
        out = std::move(events_.front());
        events_.pop_front();
        return true;
    }

    void flush() override {
        if (host_) enet_host_flush(host_);
    }

    void wait(int milliseconds) override {
        // Returns at once if events are already queued. What arrives while waiting stays queued
        // for poll.
        if (events_.empty()) service(enet_uint32(std::max(0, milliseconds)));
    }

    PeerAddress address(PeerId id) const override {
        auto it = peers_.find(id);
        if (it == peers_.end()) return {};
        char ip[64] = {0};
        enet_address_get_host_ip(&it->second->address, ip, sizeof ip);
        return {ip, it->second->address.port};
    }

    uint16_t localPort() const override { return host_ ? host_->address.port : 0; }

private:
    PeerId adopt(ENetPeer* peer) {
        PeerId id = nextId_++;
        // Ids start at 1, so a null data pointer can mean that the peer has no id.
        peer->data = reinterpret_cast<void*>(uintptr_t(id));
        peers_[id] = peer;
        return id;
    }

    ENetPeer* find(PeerId id) const {
        auto it = peers_.find(id);
        return it == peers_.end() ? nullptr : it->second;
    }

    void service(enet_uint32 timeoutMs) {
        if (!host_) return;
        ENetEvent ev;
        // Only this first call may block; the later ones use a zero timeout to collect whatever
        // else is ready.
        int r = enet_host_service(host_, &ev, timeoutMs);
        while (r > 0) {
            take(ev);
            if (!host_) return;
            r = enet_host_service(host_, &ev, 0);
        }
    }

    void take(ENetEvent& ev) {
        TransportEvent out;
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                // An outgoing connection already has its id from connect, while an incoming one is
                // adopted here.
                PeerId id = ev.peer->data ? PeerId(uintptr_t(ev.peer->data)) : adopt(ev.peer);
                applyTimeouts(ev.peer, options_);
                out.type = TransportEvent::Type::Connected;
                out.peer = id;
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                if (!ev.peer->data) return;
                out.type = TransportEvent::Type::Disconnected;
                out.peer = PeerId(uintptr_t(ev.peer->data));
                out.closedByPeer = ev.data == kLeaving;
                peers_.erase(out.peer);
                // ENet reuses peer slots, so a leftover id would be taken for that of the next
                // connection in this slot.
                ev.peer->data = nullptr;
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                // A received packet belongs to us and has to be destroyed on every path. The
                // channel check keeps the cast below within the known channels.
                if (!ev.peer->data || ev.channelID >= kChannelCount) {
                    enet_packet_destroy(ev.packet);
                    return;
                }
                out.type = TransportEvent::Type::Received;
                out.peer = PeerId(uintptr_t(ev.peer->data));
                out.channel = Channel(ev.channelID);
                // The bytes are copied because the packet is freed before the event is read.
                out.data.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                break;
            }
            default: return;
        }
        events_.push_back(std::move(out));
    }

    EnetOptions options_;
    ENetHost* host_ = nullptr;
    std::map<PeerId, ENetPeer*> peers_;
    PeerId nextId_ = 1;
    std::deque<TransportEvent> events_;
};

}  // namespace

std::unique_ptr<Transport> makeEnetTransport(const EnetOptions& options) {
    return std::make_unique<EnetTransport>(options);
}

}  // namespace pf::net
