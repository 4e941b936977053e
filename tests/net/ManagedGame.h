#pragma once
// A server world and client worlds that each run the network manager: every world has the
// levels "NetLobby" (a persistent manager and its view), "Arena" (a spawn point of the
// template "Body" and the shared prop "Ball") and "Arena2", on the engine's loopback.
#include <string>
#include <vector>

#include "net/NetworkManager.h"
#include "support/net/NetFixture.h"

namespace wpt {

// Counts the scene-wide broadcasts and announcements a world's objects hear.
class BroadcastProbe : public pf::Component {
public:
    int ends = 0, networkStarts = 0, clientBodies = 0;
    void End() { ++ends; }
    void OnNetworkStart() { ++networkStarts; }
    void OnStartClientRigidbody(pf::Component*) { ++clientBodies; }
    static void describe(pf::ClassBuilder<BroadcastProbe>& c);
};
// A probe on a new object kept across loads.
BroadcastProbe& addBroadcastProbe(pf::World& w);

// Levels and templates of the small networked game, in memory.
void registerNetContent(pf::World& w);

class ManagedGame {
public:
    explicit ManagedGame(int clients, const pf::net::FaultSettings* faults = nullptr);

    pf::World& server() { return game.server(); }
    pf::World& client(size_t i) { return game.client(i); }
    size_t clientCount() const { return game.clientCount(); }
    pf::net::Network& net(pf::World& w) { return pf::net::Network::of(w); }
    net::NetworkManager& manager(pf::World& w) { return *net::NetworkManager::mInstance(w); }
    const std::vector<net::NetworkManager::Player>& players(pf::World& w) { return net::NetworkManager::players(w); }

    // A new client world in the lobby, not connected.
    pf::World& addClient(std::string name = {});
    // Hosts through the manager; with a level, the server then moves the game there.
    void host(const std::string& level = "Arena");
    void join(size_t client);
    // Hosts, joins every client and steps until every player list is complete.
    void start(const std::string& level = "Arena");
    void step(int frames = 1, double dt = kFrame) { game.step(frames, dt); }
    // Steps until done() holds, at most `frames` frames; whether it held.
    bool stepUntil(const std::function<bool()>& done, int frames = 600);
    // Every peer lists every other peer by the name it announced.
    bool listsComplete();
    // Objects named "Body(Clone)" owned by the player, in the world.
    int bodiesOf(pf::World& w, pf::PlayerHandle owner);

    static constexpr double kFrame = 1.0 / 60;
    NetGame game;

private:
    void prepare(pf::World& w, const std::string& name);
};

}  // namespace wpt
