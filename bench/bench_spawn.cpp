// Spawning and destroying at game rates: projectile-like objects from a template, and the
// teardown of very many objects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <time.h>
#include <unistd.h>

#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace {

using Clock = std::chrono::steady_clock;

// The calls' own cost on their core: thread CPU time, so a busy machine does not inflate it.
struct CpuClock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

class BoltMotion : public pf::Component {
public:
    float speed = 40;
    void start() override {
        if (auto* rb = getComponent<pf::Rigidbody>()) rb->setVelocity(transform().forward() * speed);
    }
    void update() override { travelled += speed * world().time.dt(); }
    float travelled = 0;
    static void describe(pf::ClassBuilder<BoltMotion>& c) { c.field("speed", &BoltMotion::speed); }
};

class BoltDamage : public pf::Component {
public:
    float damage = 10;
    int team = 1;
    int hits = 0;
    void onTriggerEnter(pf::Collider&) override { ++hits; }
    static void describe(pf::ClassBuilder<BoltDamage>& c) {
        c.field("damage", &BoltDamage::damage);
        c.field("team", &BoltDamage::team);
    }
};

constexpr const char* kBolt = R"({"name": "Bolt", "layer": 8, "components": [
  {"type": "Rigidbody", "useGravity": false, "mass": 0.1},
  {"type": "SphereCollider", "radius": 0.2, "isTrigger": true},
  {"type": "BoltMotion", "speed": 40},
  {"type": "BoltDamage", "damage": 25, "team": 2}]})";

double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One iteration is one second of 60 frames in which 1,000 bolts are spawned and the bolts of
// the second before are destroyed; the manual time is the CPU time of the spawn and destroy
// calls only (the frames, physics steps included, run outside it).
void SpawnAndDestroyProjectiles(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    w.scenes().registerTemplate("Bolt", pf::Json(kBolt), "bolt.json");
    w.physics().ignoreLayerCollision(8, 8);
    constexpr int kPerSecond = 1000, kFrames = 60;
    std::deque<pf::Ref<pf::GameObject>> live;
    uint64_t spawned = 0;
    double callSeconds = 0, spawnSeconds = 0, frameSeconds = 0;
    auto seconds = [](double a, double b) { return b - a; };
    auto runSecond = [&](double* timed) {
        double inCalls = 0;
        for (int f = 0; f < kFrames; ++f) {
            const int n = kPerSecond * (f + 1) / kFrames - kPerSecond * f / kFrames;
            double t0 = CpuClock::now();
            for (int i = 0; i < n; ++i, ++spawned) {
                // Spread over a large volume, heading along +Z.
                const float x = float(spawned % 97) * 3.f, y = float(spawned % 89) * 3.f;
                live.emplace_back(w.scenes().instantiate("Bolt", {x, y, 0}, pf::identity()));
            }
            double t1 = CpuClock::now();
            while (live.size() > size_t(kPerSecond)) {
                w.destroyImmediate(live.front().get());
                live.pop_front();
            }
            double t2 = CpuClock::now();
            w.frame(1.0 / kFrames);
            frameSeconds += seconds(t2, CpuClock::now());
            inCalls += seconds(t0, t2);
            if (timed) spawnSeconds += seconds(t0, t1);
        }
        if (timed) *timed += inCalls;
        return inCalls;
    };
    runSecond(nullptr);  // fill up to the steady state
    frameSeconds = 0;
    const double rssStart = residentMiB();
    double rssMax = rssStart;
    uint64_t pairs = 0;
    for (auto _ : state) {
        state.SetIterationTime(runSecond(&callSeconds));
        pairs += kPerSecond;
        rssMax = std::max(rssMax, residentMiB());
    }
    state.counters["us_per_spawn_destroy_pair"] = callSeconds / double(pairs) * 1e6;
    state.counters["us_per_spawn"] = spawnSeconds / double(pairs) * 1e6;
    state.counters["us_per_frame_all_in"] = frameSeconds / double(state.iterations() * kFrames) * 1e6;
    state.counters["rss_start_MiB"] = rssStart;
    state.counters["rss_end_MiB"] = residentMiB();
    state.counters["rss_max_MiB"] = rssMax;
    state.counters["live_objects"] = double(w.objects().size());
}
BENCHMARK(SpawnAndDestroyProjectiles)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

class Ticker : public pf::Component {
public:
    int ticks = 0;
    void update() override { ++ticks; }
};

// Destroying many objects at once at the end of a frame, each with a component in the frame
// phases.
void DestroyManyObjects(benchmark::State& state) {
    pf::log::setEcho(false);
    const int n = int(state.range(0));
    for (auto _ : state) {
        pf::World w;
        std::vector<pf::GameObject*> objs;
        objs.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            objs.push_back(w.createObject("O"));
            objs.back()->addComponent<Ticker>();
        }
        w.frame(0.02, 0);
        for (pf::GameObject* o : objs) w.destroy(o);
        auto t0 = Clock::now();
        w.frame(0.02, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(DestroyManyObjects)->Arg(111000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pf::registerClass<BoltMotion>("BoltMotion");
    pf::registerClass<BoltDamage>("BoltDamage");
    pf::registerClass<Ticker>("Ticker");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
