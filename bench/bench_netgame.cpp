// The network manager's game with 32 clients over the loopback: the server moves everyone into
// an arena, every peer spawns a simulated body through its spawn point, and each body streams
// its state record (position, rotation, velocity, angular velocity: 12 floats) at 15 Hz, which
// the server reads into its copy and relays to the 31 others. Only the server's frames are timed.
//   server_us_per_client_s   server CPU per client per second of play
//   frame_share_pct          the server's cost as a share of one 60 Hz frame
//   up_bytes_per_body_s      what one client sends per second (its body's state, clock samples)
//   relay_bytes_per_body_s   what the server sends per body per second (to 31 peers)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"

namespace {

void prepare(pf::World& w, pf::net::LoopbackHub& hub) {
    auto& s = w.scenes();
    s.addLevelJson("Lobby", pf::Json::parse(R"({"objects": [{"name": "NetworkManager", "components": [
        {"type": "NetworkView", "observed": "NetworkManager", "stateSynchronization": "Reliable"},
        {"type": "NetworkManager", "isPersistent": true}]}]})"));
    s.addLevelJson("Arena", pf::Json::parse(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
        {"name": "Spawn", "position": [0, 0.5, 0], "components": [
            {"type": "NetworkInstantiate", "prefab": "Crate", "offsetRandomization": 40}]}]})"));
    s.registerTemplate("Crate", pf::Json::parse(R"({"name": "Crate", "components": [
        {"type": "NetworkView", "observed": "NetworkRigidbodySync", "stateSynchronization": "Unreliable"},
        {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 5},
        {"type": "NetworkRigidbody"}, {"type": "NetworkRigidbodySync", "updateFrequency": "Frequent"}]})"));
    s.loadLevel("Lobby");
    w.frame(0, 0);
    pf::net::Network::of(w).useTransport(hub.endpoint());
}

void BM_ManagedGameWith32Clients(benchmark::State& state) {
    pf::log::setEcho(false);
    constexpr int kClients = 32;
    constexpr double dt = 1.0 / 60;
    pf::net::LoopbackHub hub;
    pf::World server;
    prepare(server, hub);
    std::vector<std::unique_ptr<pf::World>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<pf::World>());
        clients.back()->seed(uint32_t(i + 2));
        prepare(*clients.back(), hub);
    }
    auto stepAll = [&](std::chrono::duration<double>* serverTime) {
        auto t0 = std::chrono::steady_clock::now();
        server.frame(dt);
        auto t1 = std::chrono::steady_clock::now();
        if (serverTime) *serverTime += t1 - t0;
        for (auto& c : clients) c->frame(dt);
    };
    net::NetworkManager::Host(server, 7777);
    net::NetworkManager::LoadLevel(server, "Arena");
    for (auto& c : clients) net::NetworkManager::Connect(*c, "loopback", 7777);
    for (int i = 0; i < 120; ++i) stepAll(nullptr);
    if (net::NetworkManager::players(server).size() != size_t(kClients)) state.SkipWithError("not every client joined");

    auto& sn = pf::net::Network::of(server);
    auto& first = pf::net::Network::of(*clients[0]);
    sn.resetStats();
    first.resetStats();
    double seconds = 0, serverSeconds = 0;
    for (auto _ : state) {
        std::chrono::duration<double> t{0};
        for (int f = 0; f < 60; ++f) stepAll(&t);  // one second of play
        state.SetIterationTime(t.count());
        seconds += 1;
        serverSeconds += t.count();
    }
    const double bodies = kClients + 1;
    state.counters["server_us_per_client_s"] = serverSeconds / seconds / kClients * 1e6;
    state.counters["frame_share_pct"] = serverSeconds / (seconds * 60) / dt * 100;
    state.counters["up_bytes_per_body_s"] = double(first.stats().bytesSent) / seconds;
    state.counters["relay_bytes_per_body_s"] = double(sn.stats().bytesSent) / seconds / bodies;
    state.counters["states_applied_s"] = double(sn.stats().statesApplied) / seconds;
}
BENCHMARK(BM_ManagedGameWith32Clients)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
