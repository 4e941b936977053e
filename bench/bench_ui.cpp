// Screen widgets at the size of a busy interface: 500 sprites in 4 batches (material, layer,
// group), 50 of them changing every frame. The goal: the frame's widget work (every widget's
// change check, then rebuilding the batches that changed) under 0.3 ms on one core, and one
// draw call per batch. Counters: batches rebuilt and vertices built per frame, draw calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Material.h"
#include "platform/Mesh.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "ui/Classes.h"
#include "ui/Classes.h"
#include "ui/SGScreen.h"
#include "ui/SGSprite.h"

namespace {

constexpr int kWidgets = 500;
constexpr int kBatches = 4;
constexpr int kChanging = 50;

struct WidgetScreen {
    pf::World w;
    std::vector<ui::SGSprite*> sprites;
    std::vector<bool> moved = std::vector<bool>(kWidgets, false);

    WidgetScreen() {
        pf::log::setEcho(false);
        ui::registerClasses();
        w.rendering().setScreenSize(800, 480);
        auto shader = w.rendering().registerShader("Unlit/Transparent Colored",
                                                   {pf::ShaderProperty::makeTexture("_MainTex")},
                                                   pf::renderQueue::Transparent);
        std::vector<pf::MaterialPtr> mats;
        for (int b = 0; b < kBatches; ++b) {
            auto m = pf::Material::create(shader, "Batch" + std::to_string(b));
            auto t = std::make_shared<pf::Texture2D>(64, 64, pf::TextureFormat::RGBA32, false);
            t->fill({1, 1, 1, 1});
            t->apply(false);
            m->setMainTexture(t);
            mats.push_back(m);
        }
        auto* cam = w.createObject("HudCamera")->addComponent<pf::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 240;
        for (int i = 0; i < kWidgets; ++i) {
            pf::GameObject* o = w.createObject("Widget");
            o->transform().setPosition({float(i % 25) * 30 - 380, float(i / 25) * 22 - 230, 10});
            o->transform().setLocalScale({24, 16, 1});
            auto* s = o->addComponent<ui::SGSprite>();
            s->material = mats[size_t(i % kBatches)];
            s->textureRect = {0, 0, 16, 16};
            s->depth = i % 7;
            sprites.push_back(s);
        }
        w.frame(1.0 / 60, 0);
        w.frame(1.0 / 60, 0);
    }

    // 50 widgets a frame, every 11th, so that every batch has some (the worst case: all four
    // rebuild); each is moved by a pixel or has its alpha toggled, so that every one changes.
    void change(uint64_t frame) {
        for (int k = 0; k < kChanging; ++k) {
            const size_t i = size_t((frame * kChanging + uint64_t(k) * 11) % kWidgets);
            ui::SGSprite* s = sprites[i];
            if (k % 2) {
                pf::Vec3 p = s->transform().position();
                p.x += moved[i] ? -1.f : 1.f;
                moved[i] = !moved[i];
                s->transform().setPosition(p);
            } else {
                s->color.a = s->color.a < 1 ? 1.f : 0.9f;
            }
        }
    }

    uint64_t meshVersions() {
        uint64_t v = 0;
        for (ui::SGScreen* s : ui::SGScreen::mScreens(w))
            if (s->mMesh) v += s->mMesh->version;
        return v;
    }
};

void WidgetFrame50Changing(benchmark::State& state) {
    WidgetScreen screen;
    uint64_t frame = 0, rebuilt = 0;
    for (auto _ : state) {
        screen.change(++frame);
        const uint64_t before = screen.meshVersions();
        screen.w.frame(1.0 / 60, 0);
        rebuilt += screen.meshVersions() - before;
    }
    state.counters["batches_rebuilt_per_frame"] = double(rebuilt) / double(state.iterations());
    state.counters["batches"] = double(ui::SGScreen::mScreens(screen.w).size());
}
BENCHMARK(WidgetFrame50Changing)->Unit(benchmark::kMicrosecond);

// The same screen with nothing changing: the comparison pass alone.
void WidgetFrameQuiet(benchmark::State& state) {
    WidgetScreen screen;
    for (auto _ : state) screen.w.frame(1.0 / 60, 0);
}
BENCHMARK(WidgetFrameQuiet)->Unit(benchmark::kMicrosecond);

// The frame drawn headless through the GL renderer: draw calls per batch and the upload of
// the rebuilt meshes (skipped without an EGL context).
void WidgetDraw50Changing(benchmark::State& state) {
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto context = pf::gl::GlContext::createHeadless(800, 480);
    if (!context) {
        state.SkipWithError("no EGL context");
        return;
    }
    WidgetScreen screen;
    pf::gl::GlRenderer renderer(*context);
    uint64_t frame = 0;
    int64_t draws = 0, uploads = 0;
    for (auto _ : state) {
        screen.change(++frame);
        screen.w.frame(1.0 / 60, 0);
        renderer.render(screen.w);
        draws += renderer.lastFrame().drawCalls;
        uploads += renderer.lastFrame().meshUploads;
    }
    const double batches = double(ui::SGScreen::mScreens(screen.w).size());
    state.counters["draw_calls_per_batch"] = double(draws) / double(state.iterations()) / batches;
    state.counters["mesh_uploads_per_frame"] = double(uploads) / double(state.iterations());
}
BENCHMARK(WidgetDraw50Changing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ui::registerClasses();
    return wpt::runBenchmarks(argc, argv);
}
