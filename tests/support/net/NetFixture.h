#pragma once
// A server world and client worlds joined through the in-process loopback, stepped in turn,
// and a probe component that records what the network does to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/FaultInjector.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "support/TestWorld.h"

namespace wpt {

// Records calls, events and state; streams its position (and a counter) when it owns its view.
class NetProbe : public pf::Component, public pf::net::NetworkCallbacks {
public:
    struct Call {
        std::string name;
        std::string text;
        int number = 0;
        pf::PlayerHandle sender;
        double timestamp = 0;
        bool remote = false;
    };
    std::vector<Call> calls;
    std::vector<std::string> events;
    std::vector<pf::PlayerHandle> joined, left;
    float hp = 100;
    int statesRead = 0, statesWritten = 0;
    bool writeState = true;
    pf::Vec3 received{0, 0, 0};
    double lastStateStamp = 0;
    pf::ViewId idAtAwake;
    bool mineAtAwake = false;
    pf::GameObject* pointedAt = nullptr;

    void awake() override;
    void Say(const std::string& text, int number, const pf::MessageSource& from);
    void SetHp(float v, const pf::MessageSource& from);
    void ServerOnly(const pf::MessageSource& from);
    void Point(pf::GameObject* o);
    void LocalOnly(int) { calls.push_back({"LocalOnly", {}, 0, {}, 0, false}); }
    // Takes only levels of 0..100 from the network.
    void Level(float v, const pf::MessageSource& from);
    bool levelInRange(float v) const { return v >= 0 && v <= 100; }

    void onServerInitialized() override { events.push_back("server initialised"); }
    void onPlayerConnected(pf::PlayerHandle p) override;
    void onPlayerDisconnected(pf::PlayerHandle p) override;
    void onConnectedToServer() override { events.push_back("connected"); }
    void onDisconnectedFromServer(pf::net::DisconnectReason r) override {
        events.push_back(std::string("disconnected: ") + pf::net::name(r));
    }
    void onFailedToConnect(pf::net::ConnectError e) override {
        events.push_back(std::string("failed: ") + pf::net::name(e));
    }
    void onConnectionRefused(const pf::net::PeerAddress& from, pf::net::RejectReason why) override {
        events.push_back("refused " + from.host + " " + std::to_string(int(why)));
    }
    void onSerializeState(pf::net::StateStream& s, const pf::MessageSource& info) override;

    static void describe(pf::ClassBuilder<NetProbe>& c);
};

// The template "Ship": a root with a view observing its probe, and a child "Turret" with a view
// of its own (the probe's class registered first).
void registerShipTemplate(pf::World& w);

// One server and n clients on a loopback hub (optionally behind fault injectors); each world
// has a "Lobby" object with a probe and a level view observing it.
class NetGame {
public:
    explicit NetGame(int clients, const pf::net::FaultSettings* faults = nullptr, uint16_t port = 7777);

    pf::World& server() { return server_->world(); }
    pf::World& client(size_t i) { return clients_.at(i)->world(); }
    size_t clientCount() const { return clients_.size(); }
    pf::net::Network& net(pf::World& w) { return pf::net::Network::of(w); }
    NetProbe& lobby(pf::World& w);
    pf::net::NetworkView& lobbyView(pf::World& w);

    // A new client world (not connected yet).
    pf::World& addClient();
    void connect(size_t client);
    // Hosts, connects every client, and steps until all are welcomed.
    void start();
    // Frames of every world, the server first.
    void step(int frames = 1, double dt = 1.0 / 60);
    void forEachWorld(const std::function<void(pf::World&)>& f);

    pf::net::LoopbackHub hub;

private:
    void prepare(pf::World& w, uint32_t seed);
    std::unique_ptr<pf::net::Transport> transportFor(uint32_t seed);
    std::unique_ptr<TestWorld> server_;
    std::vector<std::unique_ptr<TestWorld>> clients_;
    const pf::net::FaultSettings* faults_;
    uint16_t port_;
};

// Keeps a copy of everything sent through it.
class Recorder : public pf::net::Transport {
public:
    Recorder(std::unique_ptr<pf::net::Transport> inner, std::vector<std::pair<int, std::vector<uint8_t>>>& log)
        : inner_(std::move(inner)), log_(log) {}
    bool listen(uint16_t port, int maxPeers, std::string& error) override { return inner_->listen(port, maxPeers, error); }
    bool connect(std::string_view host, uint16_t port, std::string& error) override {
        return inner_->connect(host, port, error);
    }
    void send(pf::net::PeerId peer, pf::net::Channel ch, std::span<const uint8_t> data) override {
        log_.emplace_back(int(ch), std::vector<uint8_t>(data.begin(), data.end()));
        inner_->send(peer, ch, data);
    }
    void disconnect(pf::net::PeerId peer) override { inner_->disconnect(peer); }
    void close() override { inner_->close(); }
    bool poll(pf::net::TransportEvent& out) override { return inner_->poll(out); }
    pf::net::PeerAddress address(pf::net::PeerId peer) const override { return inner_->address(peer); }

private:
    std::unique_ptr<pf::net::Transport> inner_;
    std::vector<std::pair<int, std::vector<uint8_t>>>& log_;
};

// A peer that speaks the wire by hand (a hostile client, an old version).
class RawPeer {
public:
    RawPeer(pf::net::LoopbackHub& hub, uint16_t port = 7777);
    // Connects (the greeting is up to the caller).
    void open();
    // Connects, greets, and waits for the welcome, stepping the game.
    bool join(NetGame& game);
    void sendBytes(pf::net::Channel ch, const std::vector<uint8_t>& bytes);
    void send(pf::net::Channel ch, pf::net::Body body, pf::PlayerHandle sender = {-2}, int prefix = 0, double stamp = 0);
    std::vector<pf::net::TransportEvent> drain();
    pf::PlayerHandle me;
    // What arrived while joining, the welcome included.
    std::vector<pf::net::TransportEvent> received;
    std::unique_ptr<pf::net::Transport> t;
    pf::net::PeerId server = 0;
    bool closed = false;

private:
    uint16_t port_;
};

}  // namespace wpt
