// The water's effects and looks at game rates.
//
// EffectSystems: 200 effect emitters moving through a wavy pool, sampling the water thirty times a
// second, feeding the module's five shared systems, which hold 5,000 live particles clamped to the
// surface four times a second; one 1/60 s frame without rendering. Goal: under 1 ms on one core.
//
// PoolFrame1280x720: the water park's pool drawn at 1280x720 on the software rasteriser, with its
// caustics (light pool and projector) and reflections on, and the same frame with both off.
// Goal: with them, within 1.5x of without (the "ratio" counter of the first over the second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
#include "game/src/Classes.h"
#include "game/src/Session.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/JsonValue.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleFX.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"
#include "water/WaterShaders.h"
#include "water/WaterTextures.h"
#include "water/causticsProjector.h"
#include "water/fx_EffectObject.h"
#include "water/fx_causticModule.h"

namespace {

constexpr double kFrameTime = 1.0 / 60;

// Moves its object round a circle through the surface, so the emitters' rules keep changing.
class Swimmer : public pf::Component {
public:
    float radius = 3, speed = 1, phase = 0, depth = 0.3f;
    void update() override {
        const float t = float(world().time.time) * speed + phase;
        transform().setPosition({std::cos(t) * radius, std::sin(t * 1.7f) * depth, std::sin(t) * radius});
    }
    static void describe(pf::ClassBuilder<Swimmer>&) {}
};

void EffectSystems(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::World w;
    w.seed(7);
    auto& r = w.rendering();
    water::loadWaterTextures(r, "");
    water::registerWaterAssets(r);

    auto* mo = w.createObject(water::kModuleObjectName);
    auto* module = mo->addComponent<water::UndaraModule>();
    auto* lib = mo->addComponent<water::UndaraModuleLib>();
    lib->texHeight1 = lib->texDisplace = r.findTexture(water::kWaveTextureName);
    w.createObject(water::kParticleParentName, mo);
    // Five systems of 1,000 long-lived particles each: bubbles below the surface, rings and foam
    // on it, splash and drops free.
    for (int i = 0; i < 5; ++i)
        w.scenes().registerTemplate("System" + std::to_string(i), pf::Json::parse(R"({"components": [
            {"type": "ParticleSystem", "playOnAwake": false, "enableEmission": false, "simulationSpace": "World",
             "startSpeed": 0, "startLifetime": 1000, "maxParticles": 1000}, {"type": "ParticleSystemRenderer"}]})"));
    auto* fx = mo->addComponent<water::UndaraModuleFX>();
    for (int i = 0; i < 5; ++i) fx->effectsSystems.push_back(pf::TemplateRef("System" + std::to_string(i)));
    fx->clampIndex = {2, 1, 1, 0, 0};

    auto* cam = w.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<pf::Camera>();
    cam->transform().setPosition({0, 6, -12});

    // A 20 m pool with waves, fed by its surface component.
    auto* waterObj = w.createObject("Water");
    auto* main = w.createObject(water::kSurfaceChildName, waterObj);
    main->setLayer(water::kWaterLayer);
    auto mesh = water::makeWaterPlane("bench water", 20, 16);
    main->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
    main->addComponent<pf::MeshRenderer>();
    main->addComponent<pf::MeshCollider>()->mesh = mesh;
    w.beginLoading();
    auto* surface = waterObj->addComponent<water::UndaraObject>();
    surface->typeIndex = int(water::SurfaceType::Waves3D);
    w.endLoading();
    w.awakeLoaded({waterObj});
    surface->waveHeight = 0.4f;
    surface->detailHeight = 0.2f;
    surface->waveScale = 2;
    surface->detailScale = 0.1f;

    for (int i = 0; i < 200; ++i) {
        auto* o = w.createObject("Emitter");
        auto* s = o->addComponent<Swimmer>();
        s->radius = 1 + float(i % 8);
        s->phase = float(i) * 0.7f;
        s->speed = 0.5f + float(i % 5) * 0.2f;
        auto* e = o->addComponent<water::fx_EffectObject>();
        e->systemIndex = 1 + i % 5;
        e->effectRule = {water::Und_FX_Rules::waterDepthLess, water::Und_FX_Rules::waterDepthGreater};
        e->ruleIndex = {7, 6};
        e->effectData = {0.6f, -0.4f};
        e->emitSpeed = 0.3f;
        e->emitAtWaterLevel = true;
        e->effectDistance = 1000;
    }
    for (int i = 0; i < 3; ++i) w.frame(kFrameTime);
    // Fill the systems to 5,000 live particles spread over the pool.
    pf::Random& rng = w.random();
    for (int i = 0; i < 5; ++i) {
        pf::ParticleSystem* ps = fx->system(i);
        for (int k = 0; k < 1000; ++k)
            module->AddFX(i, {rng.range(-9.f, 9.f), rng.range(-1.f, 1.f), rng.range(-9.f, 9.f)}, 1, 0.5f, 0, 0,
                          {0, 0, 0}, pf::Color(1, 1, 1, 1));
        (void)ps;
    }
    for (int i = 0; i < 60; ++i) w.frame(kFrameTime);
    for (auto _ : state) w.frame(kFrameTime);
    int live = 0;
    for (int i = 0; i < 5; ++i) live += fx->system(i)->particleCount();
    state.counters["particles"] = live;
    state.counters["emitters"] = 200;
}
BENCHMARK(EffectSystems)->Unit(benchmark::kMillisecond);

// ---- the pool frame ---------------------------------------------------------------------------

struct PoolView {
    std::unique_ptr<game::Session> session;
    std::unique_ptr<pf::gl::GlContext> context;
    std::unique_ptr<pf::gl::GlRenderer> renderer;
};

// The water park, the camera held on the pool from its south rim.
bool openPool(benchmark::State& state, PoolView& v) {
    pf::log::setEcho(false);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    game::Options o;
    o.level = "waterpark";
    v.session = std::make_unique<game::Session>(o);
    if (!v.session->start()) {
        state.SkipWithError("the waterpark level could not be loaded");
        return false;
    }
    pf::World& w = v.session->world();
    for (auto* c : w.findComponents<pf::Component>())
        if (c->classInfo().name == "HeroCamera") c->setEnabled(false);
    pf::Camera* cam = pf::Camera::main(w);
    cam->transform().setPosition({1, 2.2f, 15});
    cam->transform().lookAt({-1, -2.5f, 26});
    for (int i = 0; i < 90; ++i) w.frame(kFrameTime);
    v.context = pf::gl::GlContext::createHeadless(1280, 720);
    if (!v.context) {
        state.SkipWithError(("no EGL context: " + pf::gl::GlContext::lastError()).c_str());
        return false;
    }
    v.renderer = std::make_unique<pf::gl::GlRenderer>(*v.context);
    if (!v.renderer->ok()) {
        state.SkipWithError("the GL renderer did not build its programs");
        return false;
    }
    return true;
}

void setCausticsAndReflections(pf::World& w, bool on) {
    for (auto* m : w.findComponents<water::UndaraModule>()) m->enableDynamicReflections = on;
    for (auto* c : w.findComponents<water::fx_causticModule>()) c->enableCaustics = on;
    for (auto* p : w.findComponents<pf::Projector>()) p->setEnabled(on);
}

double timeFrames(PoolView& v, int frames) {
    pf::World& w = v.session->world();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        w.frame(kFrameTime);
        v.renderer->render(w);
        benchmark::DoNotOptimize(v.renderer->screenshot());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void PoolFrame1280x720(benchmark::State& state) {
    PoolView v;
    if (!openPool(state, v)) return;
    pf::World& w = v.session->world();
    const bool effects = state.range(0) != 0;
    setCausticsAndReflections(w, effects);
    for (int i = 0; i < 10; ++i) w.frame(kFrameTime);
    v.renderer->render(w);  // first frame uploads meshes and textures
    for (auto _ : state) {
        w.frame(kFrameTime);
        v.renderer->render(w);
        benchmark::DoNotOptimize(v.renderer->screenshot());
    }
    state.SetLabel(effects ? "caustics and reflections" : "without them");
    state.counters["texture_cameras"] = v.renderer->lastFrame().textureCameras;
    state.counters["projected"] = v.renderer->lastFrame().projected;
    state.counters["draw_calls"] = v.renderer->lastFrame().drawCalls;
    if (effects) {
        // The same session both ways, interleaved, so the ratio compares like with like.
        double with = 0, without = 0;
        for (int round = 0; round < 3; ++round) {
            setCausticsAndReflections(w, false);
            for (int i = 0; i < 6; ++i) w.frame(kFrameTime);
            without += timeFrames(v, 8);
            setCausticsAndReflections(w, true);
            for (int i = 0; i < 6; ++i) w.frame(kFrameTime);
            with += timeFrames(v, 8);
        }
        state.counters["ratio"] = with / without;
    }
}
BENCHMARK(PoolFrame1280x720)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    game::registerClasses();
    pf::registerClass<Swimmer>("BenchSwimmer");  // flow has a Swimmer of its own
    return wpt::runBenchmarks(argc, argv);
}
