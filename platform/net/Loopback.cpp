/*
 * Carries messages between endpoints of one process by placing TransportEvents in each other's
 * inbox. All endpoints made by a hub share one State, which holds the inboxes, the listening ports
 * and the connections; a LoopbackTransport keeps only a pointer to it and its own number. connect
 * joins two endpoints at once and queues an event for both, send looks up the connection and
 * pushes to the far inbox, and poll takes events from the front in the order they came. There is
 * no lock, so the endpoints of one hub must not be used from several threads at once.
 */
#include "platform/net/Loopback.h"

#include <deque>
#include <map>

namespace pf::net {

struct LoopbackHub::State {
    struct Endpoint {
        std::deque<TransportEvent> inbox;
        std::map<PeerId, int> peers;  // peer -> connection
        PeerId nextPeer = 1;
        int listenPort = -1;
        int maxPeers = 0;
    };
    // Each end numbers its peers by itself, so one connection has two names: if the client calls
    // the server 1 and the server calls this client 3, aPeer is 1 and bPeer is 3. An event must
    // carry the receiver's number, not the sender's.
    struct Connection {
        int a, b;            // endpoints
        PeerId aPeer, bPeer;  // how each end calls the other
    };
    std::map<int, Endpoint> endpoints;
    std::map<int, int> listeners;  // port -> endpoint
    std::map<int, Connection> connections;
    int nextEndpoint = 1, nextConnection = 1;

    void push(int ep, TransportEvent e) {
        auto it = endpoints.find(ep);
        if (it != endpoints.end()) it->second.inbox.push_back(std::move(e));
    }
    // Ends a connection; the other end hears of it.
    void drop(int conn, int from, bool closedByPeer) {
        auto it = connections.find(conn);
        if (it == connections.end()) return;
        // Copied because the erase below ends the life of the stored record.
        Connection c = it->second;
        connections.erase(it);
        int other = c.a == from ? c.b : c.a;
        PeerId otherPeer = c.a == from ? c.bPeer : c.aPeer;
        PeerId ownPeer = c.a == from ? c.aPeer : c.bPeer;
        // Both peer maps must lose their entry together with the connection: send and address look
        // the connection up with at(), which throws for a number that is gone.
        if (auto e = endpoints.find(from); e != endpoints.end()) e->second.peers.erase(ownPeer);
        if (auto e = endpoints.find(other); e != endpoints.end()) {
            e->second.peers.erase(otherPeer);
            TransportEvent ev;
            ev.type = TransportEvent::Type::Disconnected;
            ev.peer = otherPeer;
            ev.closedByPeer = closedByPeer;
            e->second.inbox.push_back(std::move(ev));
        }
    }
};

namespace {

class LoopbackTransport : public Transport {
public:
    LoopbackTransport(std::shared_ptr<LoopbackHub::State> s) : s_(std::move(s)), id_(s_->nextEndpoint++) {
        s_->endpoints[id_];
    }
    ~LoopbackTransport() override {
        // close reaches the endpoint through self(), whose operator[] would create it anew if it
        // had been erased first.
        close();
        s_->endpoints.erase(id_);
    }

    bool listen(uint16_t port, int maxPeers, std::string& error) override {
        if (s_->listeners.count(port)) {
            error = "port " + std::to_string(port) + " is in use";
            return false;
        }
        s_->listeners[port] = id_;
        self().listenPort = port;
        self().maxPeers = maxPeers;
        return true;
    }

    bool connect(std::string_view, uint16_t port, std::string&) override {
        auto& me = self();
        PeerId mine = me.nextPeer++;
        auto l = s_->listeners.find(port);
        auto* server = l == s_->listeners.end() ? nullptr : &s_->endpoints[l->second];
        // A missing listener and a full server look the same to the caller: connect succeeds, and
        // a Disconnected event follows for a number that never had a Connected one.
        if (!server || int(server->peers.size()) >= server->maxPeers) {
            TransportEvent ev;
            ev.type = TransportEvent::Type::Disconnected;
            ev.peer = mine;
            me.inbox.push_back(std::move(ev));
            return true;  // refused later, as a real network would
        }
        int conn = s_->nextConnection++;
        PeerId theirs = server->nextPeer++;
        s_->connections[conn] = {id_, l->second, mine, theirs};
        me.peers[mine] = conn;
        server->peers[theirs] = conn;
        TransportEvent a;
        a.type = TransportEvent::Type::Connected;
        a.peer = mine;
        me.inbox.push_back(std::move(a));
        TransportEvent b;
        b.type = TransportEvent::Type::Connected;
        b.peer = theirs;
        server->inbox.push_back(std::move(b));
        return true;
    }

    void send(PeerId peer, Channel channel, std::span<const uint8_t> data) override {
        auto it = self().peers.find(peer);
        if (it == self().peers.end()) return;
        const auto& c = s_->connections.at(it->second);
        TransportEvent ev;
        ev.type = TransportEvent::Type::Received;
        ev.peer = c.a == id_ ? c.bPeer : c.aPeer;
        ev.channel = channel;
        ev.data.assign(data.begin(), data.end());
        s_->push(c.a == id_ ? c.b : c.a, std::move(ev));
    }

    void disconnect(PeerId peer) override {
        auto it = self().peers.find(peer);
        if (it != self().peers.end()) s_->drop(it->second, id_, true);
    }

    void close() override {
        // Every drop takes its entry out of me.peers, so the loop below ends with the last peer.
        auto& me = self();
        while (!me.peers.empty()) s_->drop(me.peers.begin()->second, id_, true);
        if (me.listenPort >= 0) s_->listeners.erase(me.listenPort);
        me.listenPort = -1;
    }

    bool poll(TransportEvent& out) override {
        auto& in = self().inbox;
        if (in.empty()) return false;
        out = std::move(in.front());
        in.pop_front();
        return true;
    }

    PeerAddress address(PeerId peer) const override {
        auto& me = s_->endpoints.at(id_);
        auto it = me.peers.find(peer);
        if (it == me.peers.end()) return {};
        const auto& c = s_->connections.at(it->second);
        return {"loopback", uint16_t(c.a == id_ ? c.b : c.a)};
    }

    uint16_t localPort() const override {
        int p = s_->endpoints.at(id_).listenPort;
        return p < 0 ? 0 : uint16_t(p);
    }

private:
    LoopbackHub::State::Endpoint& self() { return s_->endpoints[id_]; }
    std::shared_ptr<LoopbackHub::State> s_;
    int id_;
};

}  // namespace

LoopbackHub::LoopbackHub() : state_(std::make_shared<State>()) {}
LoopbackHub::~LoopbackHub() = default;

std::unique_ptr<Transport> LoopbackHub::endpoint() { return std::make_unique<LoopbackTransport>(state_); }

size_t LoopbackHub::connectionCount() const { return state_->connections.size(); }

size_t LoopbackHub::queuedCount() const {
    size_t n = 0;
    // Events of all types count, so waiting Connected and Disconnected events are included along
    // with data.
    for (auto& [id, e] : state_->endpoints) n += e.inbox.size();
    return n;
}

}  // namespace pf::net
