// The server's cost of a full game: 32 clients over the loopback, each streaming one body's
// state (position, rotation, velocity, angular velocity: 12 floats) at 15 Hz, which the
// server reads and relays to the 31 others. Only the server world's frames are timed.
//   server_us_per_client_s   server CPU per client per second of play
//   frame_share_pct          the server's cost as a share of one 60 Hz frame
//   up_bytes_per_body_s      what one body's owner sends per second
//   relay_bytes_per_body_s   what the server sends per body per second (to 31 peers)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"

namespace {

class BodyState : public pf::Component, public pf::net::NetworkCallbacks {
public:
    pf::Vec3 velocity{1, 0, 0}, spin{0, 1, 0};
    void onSerializeState(pf::net::StateStream& s, const pf::MessageSource&) override {
        pf::Vec3 p = transform().position(), e = transform().eulerAngles(), v = velocity, w = spin;
        if (s.isWriting()) transform().setPosition(p + v * 0.066f);
        s.serialize(p) && s.serialize(e) && s.serialize(v) && s.serialize(w);
        if (s.isReading() && !s.failed()) {
            transform().setPosition(p);
            transform().setEulerAngles(e);
            velocity = v;
            spin = w;
        }
    }
};

void prepare(pf::World& w, pf::net::LoopbackHub& hub) {
    w.scenes().registerTemplate("Body", pf::Json::parse(R"({"name": "Body", "components": [
        {"type": "NetworkView", "observed": "BodyState", "stateSynchronization": "Unreliable"},
        {"type": "BodyState"}]})"));
    pf::net::Network::of(w).useTransport(hub.endpoint());
}

void BM_ServerWith32StreamingClients(benchmark::State& state) {
    pf::log::setEcho(false);
    constexpr int kClients = 32;
    constexpr double dt = 1.0 / 60;
    pf::net::LoopbackHub hub;
    pf::World server;
    prepare(server, hub);
    std::vector<std::unique_ptr<pf::World>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<pf::World>());
        prepare(*clients.back(), hub);
    }
    auto stepAll = [&](std::chrono::duration<double>* serverTime) {
        auto t0 = std::chrono::steady_clock::now();
        server.frame(dt, 0);
        auto t1 = std::chrono::steady_clock::now();
        if (serverTime) *serverTime += t1 - t0;
        for (auto& c : clients) c->frame(dt, 0);
    };
    pf::net::Network::of(server).host(kClients, 7777);
    for (auto& c : clients) pf::net::Network::of(*c).connect("loopback", 7777);
    for (int i = 0; i < 10; ++i) stepAll(nullptr);
    for (auto& c : clients) pf::net::Network::of(*c).instantiate("Body", {0, 1, 0}, pf::identity(), 0);
    for (int i = 0; i < 30; ++i) stepAll(nullptr);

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
    state.counters["server_us_per_client_s"] = serverSeconds / seconds / kClients * 1e6;
    state.counters["frame_share_pct"] = serverSeconds / (seconds * 60) / dt * 100;
    state.counters["up_bytes_per_body_s"] = double(first.stats().bytesSent) / seconds;
    state.counters["relay_bytes_per_body_s"] = double(sn.stats().bytesSent) / seconds / kClients;
    state.counters["states_applied_s"] = double(sn.stats().statesApplied) / seconds;
}
BENCHMARK(BM_ServerWith32StreamingClients)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    pf::registerClass<BodyState>("BodyState");
    return wpt::runBenchmarks(argc, argv);
}
