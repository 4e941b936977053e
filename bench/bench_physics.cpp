// The physics layer against bare Bullet on the same scenes, so its overhead shows. Both sides
// get the same combined friction and restitution, the same sleep thresholds, a static ground
// body, one Bullet step per 0.02 s, and the engine's gravity and drag (added to the velocities
// before each step, Bullet's own gravity and damping off), so both run the same simulation and
// fall asleep in the same steps:
//   StackedBoxes  columns of five boxes that settle onto the floor and onto each other, stepped
//                 from spawn through settling to sleep;
//   Buoyancy      floating boxes, each pushed up at its four bottom corners every step;
//   Teardown      removing every body of a settled scene (the world going away);
//   Rays          batches of downward rays over the resting boxes.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace {

constexpr double kStep = 0.02;
constexpr int kStepsPerDrop = 500;  // 10 s: falling, landing, settling, sleeping
constexpr int kStackHeight = 5;
constexpr float kColumnSpacing = 1.5f;
constexpr float kGap = 0.05f;  // boxes start a little apart, so they land on each other
constexpr float kFriction = 0.6f;
constexpr float kSleepThreshold = 0.1f;
constexpr float kGravity = -9.81f;
constexpr float kAngularDrag = 0.05f;  // the engine's default

// Box i of n: columns of kStackHeight on a square grid.
pf::Vec3 stackSpot(int i, int n) {
    int columns = (n + kStackHeight - 1) / kStackHeight;
    int side = int(std::ceil(std::sqrt(double(columns))));
    int column = i / kStackHeight, level = i % kStackHeight;
    return {float(column % side) * kColumnSpacing, 0.5f + kGap + float(level) * (1.f + kGap),
            float(column / side) * kColumnSpacing};
}

// Floating boxes: apart, half a box under water, slightly tilted so the corners differ.
constexpr float kWaterLevel = 0.f;
constexpr float kBuoyancyPerCorner = 9.81f * 2.f / 4.f;  // floats half submerged (mass 1)
constexpr float kWaterDrag = 0.5f;                        // per corner, on the corner's velocity
const pf::Vec3 kCorners[4] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};

pf::Vec3 floatSpot(int i, int n) {
    int side = int(std::ceil(std::sqrt(double(n))));
    return {float(i % side) * 2.f, 0.2f, float(i / side) * 2.f};
}
pf::Quat floatTilt(int i) { return pf::euler({float(i % 5) * 4.f, float(i % 7) * 10.f, float(i % 3) * 5.f}); }

// Force at one corner: lift by depth (capped at a box), damping by the corner's velocity.
pf::Vec3 cornerForce(const pf::Vec3& corner, const pf::Vec3& cornerVelocity) {
    float depth = std::min(kWaterLevel - corner.y, 1.f);
    if (depth <= 0) return pf::Vec3(0);
    return pf::Vec3(0, depth * kBuoyancyPerCorner, 0) - cornerVelocity * (kWaterDrag * depth);
}

void perStep(benchmark::State& state, int steps) {
    state.counters["per_step"] =
        benchmark::Counter(double(state.iterations()) * steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- through the engine layer ----

struct EngineScene {
    std::unique_ptr<pf::World> world = std::make_unique<pf::World>();
    std::vector<pf::Rigidbody*> bodies;
    explicit EngineScene(bool withFloor = true) {
        pf::log::setEcho(false);
        if (!withFloor) return;
        pf::GameObject* floor = world->createObject("Floor");
        floor->transform().setPosition({0, -0.5f, 0});
        floor->addComponent<pf::BoxCollider>()->size = {1000, 1, 1000};
    }
    pf::GameObject* box(const pf::Vec3& at, const pf::Quat& rot = pf::identity()) {
        pf::GameObject* o = world->createObject("Box");
        o->transform().setPositionAndRotation(at, rot);
        o->addComponent<pf::BoxCollider>();
        bodies.push_back(o->addComponent<pf::Rigidbody>());
        return o;
    }
    void step(int n) {
        for (int s = 0; s < n; ++s) world->physics().step(kStep);
    }
};

std::unique_ptr<EngineScene> engineStacks(int n) {
    auto scene = std::make_unique<EngineScene>();
    for (int i = 0; i < n; ++i) scene->box(stackSpot(i, n));
    return scene;
}

// What a game's floating prop does each physics step.
class BenchFloater : public pf::Component {
public:
    pf::Rigidbody* body = nullptr;
    void fixedUpdate() override {
        const pf::Transform& t = transform();
        for (const pf::Vec3& c : kCorners) {
            pf::Vec3 p = t.transformPoint(c);
            body->addForceAtPosition(cornerForce(p, body->getPointVelocity(p)), p);
        }
    }
};

void StackedBoxesEngine(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = engineStacks(n);
        state.ResumeTiming();
        scene->step(kStepsPerDrop);
        benchmark::DoNotOptimize(scene->bodies.front()->velocity());
        state.PauseTiming();
        int asleep = 0;
        for (auto* b : scene->bodies) asleep += b->isSleeping();
        state.counters["asleep"] = asleep;
        scene.reset();
        state.ResumeTiming();
    }
    perStep(state, kStepsPerDrop);
}
BENCHMARK(StackedBoxesEngine)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BuoyancyEngine(benchmark::State& state) {
    int n = int(state.range(0));
    pf::registerClass<BenchFloater>("BenchFloater");  // as a game's classes are: only its phases run
    EngineScene scene(false);
    for (int i = 0; i < n; ++i) {
        pf::GameObject* o = scene.box(floatSpot(i, n), floatTilt(i));
        o->addComponent<BenchFloater>()->body = scene.bodies.back();
    }
    for (int s = 0; s < 50; ++s) scene.world->frame(kStep, 1);  // settle into the water
    for (auto _ : state)
        for (int s = 0; s < 100; ++s) scene.world->frame(kStep, 1);
    benchmark::DoNotOptimize(scene.bodies.front()->velocity());
    perStep(state, 100);
}
BENCHMARK(BuoyancyEngine)->Arg(200)->Unit(benchmark::kMillisecond);

void TeardownEngine(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = engineStacks(n);
        scene->step(100);
        state.ResumeTiming();
        scene.reset();
    }
}
BENCHMARK(TeardownEngine)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- bare Bullet, same shapes, materials, gravity and step ----

struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(500, 0.5f, 500)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btRigidBody floor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape)};
    bool withFloor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    explicit BulletScene(bool floorToo = true) : withFloor(floorToo) {
        world.setGravity(btVector3(0, 0, 0));
        world.setForceUpdateAllAabbs(false);  // as the engine: sleeping bodies keep their bounds
        if (!withFloor) return;
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        // Bullet multiplies the two frictions; the engine averages equal ones to the same value.
        floor.setFriction(std::sqrt(kFriction));
        floor.setRestitution(0);
        world.addRigidBody(&floor);
    }
    btRigidBody* box(const pf::Vec3& p, const pf::Quat& q = pf::identity()) {
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &boxShape, inertia);
        ci.m_startWorldTransform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
        ci.m_friction = std::sqrt(kFriction);
        ci.m_restitution = 0;
        ci.m_linearDamping = 0;
        ci.m_angularDamping = 0;
        ci.m_linearSleepingThreshold = kSleepThreshold;
        ci.m_angularSleepingThreshold = kSleepThreshold;
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    void step(int n) {
        const btScalar dt(kStep);
        for (int s = 0; s < n; ++s) {
            for (auto& b : bodies)
                if (b->isActive()) {
                    b->setLinearVelocity(b->getLinearVelocity() + btVector3(0, kGravity * dt, 0));
                    b->setAngularVelocity(b->getAngularVelocity() * (1 - kAngularDrag * dt));
                }
            world.stepSimulation(dt, 0, dt);
        }
    }
    void removeAll() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        bodies.clear();
        if (withFloor) world.removeRigidBody(&floor);
        withFloor = false;
    }
    ~BulletScene() { removeAll(); }
};

std::unique_ptr<BulletScene> bulletStacks(int n) {
    auto scene = std::make_unique<BulletScene>();
    for (int i = 0; i < n; ++i) scene->box(stackSpot(i, n));
    return scene;
}

void StackedBoxesBullet(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = bulletStacks(n);
        state.ResumeTiming();
        scene->step(kStepsPerDrop);
        benchmark::DoNotOptimize(scene->bodies.front()->getLinearVelocity());
        state.PauseTiming();
        int asleep = 0;
        for (auto& b : scene->bodies) asleep += b->getActivationState() == ISLAND_SLEEPING;
        state.counters["asleep"] = asleep;
        scene.reset();
        state.ResumeTiming();
    }
    perStep(state, kStepsPerDrop);
}
BENCHMARK(StackedBoxesBullet)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BuoyancyBullet(benchmark::State& state) {
    int n = int(state.range(0));
    BulletScene scene(false);
    for (int i = 0; i < n; ++i) scene.box(floatSpot(i, n), floatTilt(i));
    auto frame = [&] {
        for (auto& b : scene.bodies) {
            const btTransform& t = b->getWorldTransform();
            for (const pf::Vec3& c : kCorners) {
                btVector3 p = t * btVector3(c.x, c.y, c.z);
                btVector3 rel = p - t.getOrigin();
                btVector3 v = b->getVelocityInLocalPoint(rel);
                pf::Vec3 f = cornerForce({float(p.x()), float(p.y()), float(p.z())},
                                         {float(v.x()), float(v.y()), float(v.z())});
                b->applyForce(btVector3(f.x, f.y, f.z), rel);
            }
            b->activate(true);  // the engine wakes a body that is pushed
        }
        scene.step(1);
    };
    for (int s = 0; s < 50; ++s) frame();
    for (auto _ : state)
        for (int s = 0; s < 100; ++s) frame();
    benchmark::DoNotOptimize(scene.bodies.front()->getLinearVelocity());
    perStep(state, 100);
}
BENCHMARK(BuoyancyBullet)->Arg(200)->Unit(benchmark::kMillisecond);

void TeardownBullet(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = bulletStacks(n);
        scene->step(100);
        state.ResumeTiming();
        scene->removeAll();
        scene.reset();
    }
}
BENCHMARK(TeardownBullet)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- rays: 1000 downward rays over the resting boxes ----

void RaysEngine(benchmark::State& state) {
    int n = int(state.range(0));
    auto scene = engineStacks(n);
    scene->step(kStepsPerDrop);
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            pf::Vec3 p = stackSpot(i % n, n);
            if (scene->world->physics().raycast({p.x + 0.1f, 20, p.z}, pf::vec::down, 40)) ++hits;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(RaysEngine)->Arg(1000)->Unit(benchmark::kMicrosecond);

void RaysBullet(benchmark::State& state) {
    int n = int(state.range(0));
    auto scene = bulletStacks(n);
    scene->step(kStepsPerDrop);
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            pf::Vec3 p = stackSpot(i % n, n);
            btVector3 from(p.x + 0.1f, 20, p.z), to(p.x + 0.1f, -20, p.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            scene->world.rayTest(from, to, cb);
            if (cb.hasHit()) ++hits;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(RaysBullet)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
