// The space kit at scale.
// - Trails: 200 ships each leaving an ImprovedTrail of about 60 live points, camera-facing, flown
//   in circles at one new point a frame, 1/60 s frames and no renderer. Goal: all trails rebuilt
//   in under 1 ms per frame on one core.
// - Worker hand-back: four callbacks on the kit's worker thread crunch numbers without pause and
//   post each result to the main thread, which runs empty frames meanwhile. Goal: no frame of the
//   main thread stalls over 0.1 ms (worst_frame_us) while results stream back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Worker.h"
#include "platform/World.h"
#include "space/Classes.h"
#include "space/ImprovedTrail.h"
#include "space/WorkerThread.h"

namespace {

constexpr double kFrameTime = 1.0 / 60;
constexpr int kShips = 200;

void BM_ImprovedTrailFleet(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    auto* cam = w.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<pf::Camera>();
    cam->transform().setPosition({0, 40, -80});
    std::vector<pf::GameObject*> ships;
    std::vector<space::ImprovedTrail*> trails;
    for (int i = 0; i < kShips; ++i) {
        auto* s = w.createObject("Ship");
        auto* t = s->addComponent<space::ImprovedTrail>();
        t->segmentLifetime = 1;  // 60 frames of points
        t->colors = {{1, 0.5f, 0.2f, 0}, {1, 0.9f, 0.7f, 1}};
        ships.push_back(s);
        trails.push_back(t);
    }
    double t = 0;
    auto fly = [&] {
        // Circles of 30 m at 90 m/s: 1.5 m (over one segment) and a 2.9 degree turn a frame.
        t += kFrameTime;
        for (int i = 0; i < kShips; ++i) {
            const float a = float(t * 3 + i * 0.1);
            const pf::Vec3 centre{float(i % 20) * 70, float(i / 20) * 20, 0};
            ships[size_t(i)]->transform().setPositionAndRotation(
                centre + pf::Vec3(std::cos(a), 0, std::sin(a)) * 30.f, pf::lookRotation({-std::sin(a), 0, std::cos(a)}));
        }
        w.frame(kFrameTime);
    };
    for (int i = 0; i < 120; ++i) fly();  // warmed up: every trail at its full length
    for (auto _ : state) fly();
    size_t points = 0;
    for (auto* tr : trails) points += tr->mPoints.size();
    state.counters["points_per_trail"] = double(points) / kShips;
}
BENCHMARK(BM_ImprovedTrailFleet)->Unit(benchmark::kMicrosecond);

// Some tenths of a millisecond of arithmetic a call, then the result goes to the main thread.
struct Crunch {
    pf::Worker* worker = nullptr;
    pf::Ref<pf::Component> owner;
    std::shared_ptr<uint64_t> received;  // touched on the main thread only
    double acc = 1;
    bool step(std::any&) {
        for (int i = 0; i < 20000; ++i) acc = std::sqrt(acc * 1.0001 + double(i % 7));
        const double r = acc;
        auto sink = received;
        worker->post([sink, r] { *sink += r > 0 ? 1 : 0; }, owner);
        return true;
    }
};

// Frame times of the main thread, in microseconds, as order statistics.
struct FrameTimes {
    std::vector<float> us;
    void add(std::chrono::steady_clock::duration d) { us.push_back(std::chrono::duration<float, std::micro>(d).count()); }
    float at(double q) {
        if (us.empty()) return 0;
        const size_t k = std::min(us.size() - 1, size_t(q * double(us.size())));
        std::nth_element(us.begin(), us.begin() + long(k), us.end());
        return us[k];
    }
    void report(benchmark::State& state) {
        state.counters["p99_us"] = at(0.99);
        state.counters["p99.99_us"] = at(0.9999);
        state.counters["worst_frame_us"] = at(1);
        state.counters["frames_over_100us"] = double(std::count_if(us.begin(), us.end(), [](float u) { return u > 100; }));
    }
};

// Empty frames: without work (range 0), or with four callbacks on the worker streaming results
// back, the worker pausing not at all (range 1) or its default 10 ms (range 2) between passes.
// Against the first, the others show what the hand-back costs the main thread.
void BM_WorkerHandBack(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    auto* owner = w.createObject("Receiver")->addComponent<pf::Component>();
    auto received = std::make_shared<uint64_t>(0);
    std::vector<std::shared_ptr<Crunch>> jobs;
    if (state.range(0)) {
        for (int i = 0; i < 4; ++i) {
            auto c = std::make_shared<Crunch>();
            c->worker = &w.worker();
            c->owner = owner;
            c->received = received;
            jobs.push_back(c);
            space::WorkerThread::Add(w, {c, &Crunch::step});
        }
        if (state.range(0) == 1) space::WorkerThread::mInstance(w)->sleepMilliseconds = 0;
        w.frame(kFrameTime);
        w.worker().waitForPasses(2);
    }
    FrameTimes times;
    times.us.reserve(1 << 24);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.frame(kFrameTime);
        times.add(std::chrono::steady_clock::now() - t0);
    }
    times.report(state);
    state.counters["results"] = double(*received);
    w.quit();
}
BENCHMARK(BM_WorkerHandBack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    space::registerClasses();
    return wpt::runBenchmarks(argc, argv);
}
