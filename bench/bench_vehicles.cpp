// Vehicles at race pace: the car and twenty bot karts on the kart road, 60 s of 1/60 s frames with
// no renderer (the frame's physics steps, the karts' and the car's own work, the lap counters).
// Goal: under 0.5 ms per frame on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
#include "game/src/Classes.h"
#include "game/src/Session.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Scenes.h"
#include "platform/SplineMesh.h"
#include "platform/World.h"
#include "vehicles/KartScript.h"
#include "vehicles/LapCounter.h"
#include "vehicles/RoadDriver.h"

namespace {

constexpr double kFrameTime = 1.0 / 60;
constexpr int kBots = 20;
constexpr int kFrames = 60 * 60;

// The kart road with its own four karts taken away, the car and twenty bots on the grid.
std::unique_ptr<game::Session> race(benchmark::State& state) {
    pf::log::setEcho(false);
    game::Options o;
    o.level = "KartRoad";
    auto session = std::make_unique<game::Session>(o);
    if (!session->start()) {
        state.SkipWithError("the KartRoad level could not be loaded");
        return nullptr;
    }
    pf::World& w = session->world();
    for (auto* k : w.findComponents<vehicles::KartScript>()) w.destroy(&k->gameObject());
    w.frame(kFrameTime);
    auto* road = w.find("Road")->getComponent<pf::SplineMesh>();
    const auto nodes = road->nodeList();
    for (int i = 0; i < kBots; ++i) {
        // Two abreast along the road from the start, nose along it.
        const pf::Transform& n = nodes[size_t(i / 2 * 2) % nodes.size()]->transform();
        const pf::Transform& next = nodes[(size_t(i / 2 * 2) + 1) % nodes.size()]->transform();
        const pf::Vec3 along = pf::normalize(next.position() - n.position());
        const pf::Vec3 side = pf::normalize(pf::cross(pf::vec::up, along)) * (i % 2 ? 2.5f : -2.5f);
        pf::GameObject* kart = w.scenes().instantiate(pf::TemplateRef("Kart"), n.position() + side + pf::Vec3(0, 0.5f, 0),
                                                      pf::lookRotation({along.x, 0, along.z}));
        kart->getComponent<vehicles::KartScript>()->controlType = vehicles::KartScript::ControlType::Bot;
    }
    const pf::Transform& back = nodes.back()->transform();
    pf::GameObject* car = w.scenes().instantiate(pf::TemplateRef("Car"), back.position() + pf::Vec3(0, 0.3f, 0),
                                                 pf::lookRotation(nodes.front()->transform().position() - back.position()));
    auto* driver = car->addComponent<vehicles::RoadDriver>();
    driver->driving = true;
    driver->cruiseSpeed = 14;
    driver->cornerSpeed = 8;
    w.frame(kFrameTime);
    state.counters["karts"] = double(w.findComponents<vehicles::KartScript>().size());
    return session;
}

void CarAndTwentyBotKartsFrame(benchmark::State& state) {
    auto session = race(state);
    if (!session) return;
    pf::World& w = session->world();
    for (auto _ : state) w.frame(kFrameTime);
    // That it was a race: road covered by all of them, as nodes passed.
    double top = 0;
    for (auto* lap : w.findComponents<vehicles::LapCounter>()) top = std::max(top, double(lap->topSpeed) * 3.6);
    state.counters["top_kmh"] = top;
    state.counters["laps"] = 0;
    for (auto* lap : w.findComponents<vehicles::LapCounter>()) state.counters["laps"] = state.counters["laps"] + lap->laps;
}
// Every iteration is one frame; the run is the first 60 s of the race.
BENCHMARK(CarAndTwentyBotKartsFrame)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

}  // namespace

int main(int argc, char** argv) {
    game::registerClasses();
    return wpt::runBenchmarks(argc, argv);
}
