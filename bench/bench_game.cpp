// The game as the player runs it: the water-park level's simulation per 1/60 s frame with no
// renderer, and one rendered 1280x720 frame of it on the software rasteriser.
// Goal for the simulation: under 1 ms per frame on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
#include "game/src/Classes.h"
#include "game/src/Session.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"

namespace {

constexpr double kFrameTime = 1.0 / 60;
constexpr int kWarmupFrames = 60;

// The water-park level, or the demo level while the former is not registered yet.
std::unique_ptr<game::Session> startLevel(benchmark::State& state) {
    pf::log::setEcho(false);
    for (const char* level : {"waterpark", "demo"}) {
        game::Options o;
        o.level = level;
        auto session = std::make_unique<game::Session>(o);
        if (!session->start()) continue;
        state.SetLabel(level);
        for (int i = 0; i < kWarmupFrames; ++i) session->world().frame(kFrameTime);
        return session;
    }
    state.SkipWithError("neither the waterpark nor the demo level could be loaded");
    return nullptr;
}

void LevelSimulationFrame(benchmark::State& state) {
    auto session = startLevel(state);
    if (!session) return;
    for (auto _ : state) session->world().frame(kFrameTime);
    // What was simulated, so a figure from a near-empty level does not pass unnoticed.
    state.counters["bodies"] = double(session->world().findComponents<pf::Rigidbody>().size());
    state.counters["colliders"] = double(session->world().findComponents<pf::Collider>().size());
}
BENCHMARK(LevelSimulationFrame)->Unit(benchmark::kMillisecond);

void RenderedFrame1280x720(benchmark::State& state) {
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto session = startLevel(state);
    if (!session) return;
    auto context = pf::gl::GlContext::createHeadless(1280, 720);
    if (!context) {
        state.SkipWithError(("no EGL context: " + pf::gl::GlContext::lastError()).c_str());
        return;
    }
    pf::gl::GlRenderer renderer(*context);
    if (!renderer.ok()) {
        state.SkipWithError("the GL renderer did not build its programs");
        return;
    }
    renderer.render(session->world());  // first frame uploads meshes and textures
    for (auto _ : state) {
        renderer.render(session->world());
        // Reading the frame back waits for the rasteriser to finish it.
        benchmark::DoNotOptimize(renderer.screenshot());
    }
    state.counters["draw_calls"] = renderer.lastFrame().drawCalls;
    state.counters["particles"] = renderer.lastFrame().particles;
}
BENCHMARK(RenderedFrame1280x720)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    game::registerClasses();
    return wpt::runBenchmarks(argc, argv);
}
