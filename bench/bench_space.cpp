// The space kit at scale, with no renderer.
//   TwoHundredShipsAndAThousandBoltsFrame   200 drones of the arena (unit, shield, generator, flight
//       model, pilot, hull on its arcade controller) circling, and 1,000 live plasma bolts in
//       flight: one 1/60 s frame with its physics steps. Goal: under 2 ms per frame on one core.
//   ShipStateStream/steady, /dogfight       eight ships a client owns, streamed to the server at
//       the game's send rate: bytes per second per ship of the state stream in steady flight
//       and with the stick moving all the time. Goal: under 2 KB/s per ship in a dogfight.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "game/src/Classes.h"
#include "game/src/Session.h"
#include "platform/Layers.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "space/FiredObject.h"
#include "space/Spaceship.h"
#include "space/arena/DronePilot.h"

namespace {

constexpr double kFrameTime = 1.0 / 60;

void prepareContent(pf::World& w) {
    pf::log::setEcho(false);
    if (!std::getenv("WP_CONTENT_DIR")) w.scenes().setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
    game::loadContent(w);
}

void TwoHundredShipsAndAThousandBoltsFrame(benchmark::State& state) {
    constexpr int kShips = 200, kBolts = 1000;
    pf::World w;
    prepareContent(w);
    // Rendering is not measured: no CPU visibility test of the ships' and bolts' renderers.
    w.rendering().visibilityHook = [](pf::Renderer&) { return false; };
    // Ships on a grid, each circling its own cell so that they fly without meeting.
    for (int i = 0; i < kShips; ++i) {
        const pf::Vec3 cell{float(i % 20) * 60.f - 570, float(i / 100) * 60.f, float(i / 20 % 5) * 60.f};
        auto* drone = w.scenes().instantiate(pf::TemplateRef("TargetDrone"), cell + pf::Vec3(15, 0, 0), pf::identity());
        auto* pilot = drone->getComponent<space::arena::DronePilot>();
        pilot->centre = cell;
        pilot->orbitRadius = 15;
        pilot->orbitPeriod = 12;
    }
    // Bolts in parallel lanes above the ships, flying on for as long as the run lasts.
    for (int i = 0; i < kBolts; ++i) {
        const pf::Vec3 at{float(i % 40) * 4.f - 80, 400 + float(i / 40) * 4.f, 0};
        auto* bolt = w.scenes().instantiate(pf::TemplateRef("Bolt"), at, pf::identity());
        bolt->getComponent<space::FiredObject>()->timeToLive = 1e6f;
        bolt->getComponent<pf::Rigidbody>()->setVelocity({0, 0, 100});
    }
    w.frame(kFrameTime);
    w.run(2, kFrameTime);  // everyone started and under way
    for (auto _ : state) w.frame(kFrameTime);
    double speed = 0;
    int ships = 0;
    for (auto* s : w.findComponents<space::Spaceship>()) {
        speed += s->currentSpeed();
        ++ships;
    }
    state.counters["ships"] = ships;
    state.counters["mean_kmh"] = ships ? speed / ships : 0;
    state.counters["bolts"] = double(w.findComponents<space::FiredObject>().size());
}
BENCHMARK(TwoHundredShipsAndAThousandBoltsFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

// Eight ships a client owns, flown for 30 s; the client's sent bytes are the ships' streams
// (plus the network's small clock samples).
void ShipStateStream(benchmark::State& state) {
    const bool dogfight = state.range(0) != 0;
    constexpr int kShips = 8;
    constexpr double kSeconds = 30;
    double bytesPerShipSecond = 0;
    for (auto _ : state) {
        pf::net::LoopbackHub hub;
        pf::World server, client;
        for (pf::World* w : {&server, &client}) {
            prepareContent(*w);
            pf::net::Network::of(*w).useTransport(hub.endpoint());
        }
        auto& sn = pf::net::Network::of(server);
        auto& cn = pf::net::Network::of(client);
        sn.host(pf::net::kMaxClients, 7777);
        cn.connect("loopback", 7777);
        for (int i = 0; i < 120 && !cn.isClient(); ++i) {
            server.frame(kFrameTime);
            client.frame(kFrameTime);
        }
        std::vector<space::Spaceship*> ships;
        for (int i = 0; i < kShips; ++i) {
            auto* o = cn.instantiate(pf::TemplateRef("TargetDrone"), {float(i) * 30, 0, 0}, pf::identity());
            // The bench moves the sticks, not the drone's pilot.
            client.destroy(o->getComponent<space::arena::DronePilot>());
            ships.push_back(o->getComponent<space::Spaceship>());
        }
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> stick(-1, 1);
        for (int i = 0; i < 60; ++i) {
            server.frame(kFrameTime);
            client.frame(kFrameTime);
        }
        cn.resetStats();
        const long frames = long(kSeconds / kFrameTime);
        for (long f = 0; f < frames; ++f) {
            for (auto* s : ships) {
                if (dogfight) {
                    s->setMoveInput({stick(rng) * 0.3f, stick(rng) * 0.3f, std::fabs(stick(rng))});
                    s->setTurningInput({stick(rng), stick(rng), stick(rng) * 0.5f});
                } else {
                    s->setMoveInput({0, 0, 0.8f});
                    s->setTurningInput({0, 0.1f, 0});
                }
            }
            server.frame(kFrameTime);
            client.frame(kFrameTime);
        }
        bytesPerShipSecond = double(cn.stats().bytesSent) / kShips / kSeconds;
    }
    state.counters["bytes_per_ship_s"] = bytesPerShipSecond;
    state.counters["send_rate_hz"] = pf::net::kDefaultSendRate;
}
BENCHMARK(ShipStateStream)->ArgName("dogfight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    game::registerClasses();
    return wpt::runBenchmarks(argc, argv);
}
