// The space kit's per-frame dressing at fleet scale: 200 ships each leaving an ImprovedTrail of
// about 60 live points, camera-facing, flown in circles at one new point a frame, 1/60 s frames
// and no renderer. Goal: all trails rebuilt in under 1 ms per frame on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "space/Classes.h"
#include "space/ImprovedTrail.h"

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

}  // namespace

int main(int argc, char** argv) {
    space::registerClasses();
    return wpt::runBenchmarks(argc, argv);
}
