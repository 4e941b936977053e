// The physics layer against bare Bullet on the same scenes, so its overhead shows:
// N boxes dropped on a floor (stepped from spawn to rest) and batches of downward rays.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace {

constexpr double kStep = 0.02;
constexpr int kStepsPerDrop = 500;  // 10 s: falling, landing, settling, resting

pf::Vec3 spot(int i, int n) {
    int side = int(std::ceil(std::sqrt(double(n))));
    return {float(i % side) * 2.f, 3.f + float(i % 7) * 0.3f, float(i / side) * 2.f};
}

// ---- through the engine layer ----

struct EngineScene {
    pf::World world;
    std::vector<pf::Rigidbody*> bodies;
    explicit EngineScene(int n) {
        pf::log::setEcho(false);
        pf::GameObject* floor = world.createObject("Floor");
        floor->transform().setPosition({0, -0.5f, 0});
        floor->addComponent<pf::BoxCollider>()->size = {1000, 1, 1000};
        for (int i = 0; i < n; ++i) {
            pf::GameObject* o = world.createObject("Box");
            o->transform().setPosition(spot(i, n));
            o->addComponent<pf::BoxCollider>();
            bodies.push_back(o->addComponent<pf::Rigidbody>());
        }
    }
};

void DropBoxesEngine(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<EngineScene>(n);
        state.ResumeTiming();
        for (int s = 0; s < kStepsPerDrop; ++s) scene->world.physics().step(kStep);
        benchmark::DoNotOptimize(scene->bodies.front()->velocity());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] =
        benchmark::Counter(double(state.iterations()) * kStepsPerDrop, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DropBoxesEngine)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- bare Bullet, same shapes, gravity and step ----

struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(500, 0.5f, 500)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    explicit BulletScene(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(&floor);
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < n; ++i) {
            btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &boxShape, inertia);
            pf::Vec3 p = spot(i, n);
            ci.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(ci));
            world.addRigidBody(bodies.back().get());
        }
    }
    ~BulletScene() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(&floor);
    }
};

void DropBoxesBullet(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BulletScene>(n);
        state.ResumeTiming();
        for (int s = 0; s < kStepsPerDrop; ++s) scene->world.stepSimulation(btScalar(kStep), 0, btScalar(kStep));
        benchmark::DoNotOptimize(scene->bodies.front()->getLinearVelocity());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] =
        benchmark::Counter(double(state.iterations()) * kStepsPerDrop, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DropBoxesBullet)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- rays: 1000 downward rays over the resting boxes ----

void RaysEngine(benchmark::State& state) {
    int n = int(state.range(0));
    EngineScene scene(n);
    for (int s = 0; s < kStepsPerDrop; ++s) scene.world.physics().step(kStep);
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            pf::Vec3 p = spot(i % n, n);
            if (scene.world.physics().raycast({p.x + 0.1f, 20, p.z}, pf::vec::down, 40)) ++hits;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(RaysEngine)->Arg(1000)->Unit(benchmark::kMicrosecond);

void RaysBullet(benchmark::State& state) {
    int n = int(state.range(0));
    BulletScene scene(n);
    for (int s = 0; s < kStepsPerDrop; ++s) scene.world.stepSimulation(btScalar(kStep), 0, btScalar(kStep));
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            pf::Vec3 p = spot(i % n, n);
            btVector3 from(p.x + 0.1f, 20, p.z), to(p.x + 0.1f, -20, p.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            scene.world.rayTest(from, to, cb);
            if (cb.hasHit()) ++hits;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(RaysBullet)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
