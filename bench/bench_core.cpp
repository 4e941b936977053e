// Frame loop, messages by name and weak-handle resolution at scale.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace {

// Minimal component shared by the frame and message benchmarks: its per-frame, fixed-step and
// message handlers each do one arithmetic operation, so the timings mostly show the engine's
// dispatch cost.
class Spinner : public pf::Component {
public:
    float angle = 0;
    float speed = 1;
    int pings = 0;
    void update() override { angle += speed; }
    void fixedUpdate() override { speed *= 0.9999f; }
    void Ping() { ++pings; }
    // The string here must match the one passed to sendMessage and broadcastAll below, which find
    // the handler by name.
    static void describe(pf::ClassBuilder<Spinner>& c) { c.message("Ping", &Spinner::Ping); }
};

void FrameLoop(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) w.createObject("S")->addComponent<Spinner>();
    // One frame runs before timing starts, so first-frame work on the new components stays out of
    // the measurement.
    w.frame(0.02, 1);
    for (auto _ : state) w.frame(0.02, 1);
    // Rate plus invert gives seconds per component per frame: 100 iterations over 10000 components
    // in 0.5 s report 0.5 us.
    state.counters["s_per_component"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

void MessageToObjects(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    std::vector<pf::GameObject*> objs;
    for (int i = 0; i < 10000; ++i) {
        objs.push_back(w.createObject("S"));
        objs.back()->addComponent<Spinner>();
    }
    for (auto _ : state)
        for (auto* o : objs) o->sendMessage("Ping");
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(MessageToObjects)->Unit(benchmark::kMicrosecond);

void BroadcastToAll(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    for (int i = 0; i < 10000; ++i) w.createObject("S")->addComponent<Spinner>();
    // One call per iteration reaches all 10000 objects, so the item count matches MessageToObjects
    // and the two rates compare directly.
    for (auto _ : state) w.broadcastAll("Ping");
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BroadcastToAll)->Unit(benchmark::kMicrosecond);

void HandleResolve(benchmark::State& state) {
    pf::World w;
    std::vector<pf::Ref<pf::GameObject>> refs;
    for (int i = 0; i < 10000; ++i) refs.emplace_back(w.createObject("S"));
    for (auto _ : state) {
        size_t alive = 0;
        // Nothing is destroyed during the loop, so this times only handles whose target is alive;
        // summing the results keeps each lookup in use.
        for (auto& r : refs) alive += r.get() != nullptr;
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(HandleResolve);

}  // namespace

int main(int argc, char** argv) {
    pf::registerClass<Spinner>("Spinner");
    return wpt::runBenchmarks(argc, argv);
}
