// Per-step actions for engine code: when they run within a step, how they follow their owner's
// and body's life, and a car on Bullet's own raycast vehicle driving and steering on a plane.
#include <gtest/gtest.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <functional>

#include "platform/Physics.h"
#include "support/TestWorld.h"

namespace {

using namespace pf;
// The length of one physics step in seconds, and the time that each action is expected to be
// handed.
constexpr float kDt = 0.02f;

// Actions and components all write to this one list, which is how their order relative to each
// other can be checked. It outlives a single test, so each test has to clear it.
std::vector<std::string> trace;

// A Bullet action that records each call and can run a hook at that moment, letting a test look at
// the world in the middle of a step.
struct TraceAction : btActionInterface {
    std::string label;
    std::vector<float> steps;  // deltaTimeStep of each call
    std::function<void()> during;
    void updateAction(btCollisionWorld*, btScalar dt) override {
        trace.push_back(label);
        steps.push_back(float(dt));
        if (during) during();
    }
    // Bullet declares this pure virtual, so it needs a body even though nothing is drawn.
    void debugDraw(btIDebugDraw*) override {}
};

// Owns its action as a vehicle component would; logs its physics-step work and contacts.
class ActionOwner : public Component {
public:
    // The action is part of the component and dies with it, so physics must have let go of it by
    // the time the owner is freed.
    TraceAction action;
    std::string label;
    void fixedUpdate() override { trace.push_back(label + " fixed"); }
    void onCollisionEnter(const Collision&) override { trace.push_back(label + " hit"); }
};

class PhysicsActionTest : public ::testing::Test {
protected:
    // Lines left by an earlier test would otherwise break the comparisons of the whole trace.
    void SetUp() override { trace.clear(); }
    wpt::TestWorld w;
    Physics& phys() { return w->physics(); }

    GameObject* ground(int layer = 0) {
        GameObject* o = w.object("Ground");
        o->setLayer(layer);
        // The box is 1 thick and centred at -0.5, which puts its top at y = 0. The heights in the
        // tests count from there.
        o->transform().setPosition({0, -0.5f, 0});
        o->addComponent<BoxCollider>()->size = {400, 1, 400};
        return o;
    }
    // The label is set on both the component and its action, so trace lines such as "A fixed" and
    // "A action" show which of the two wrote them.
    ActionOwner* owner(std::string label, Vec3 at) {
        GameObject* o = w.object(label);
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>();
        o->addComponent<Rigidbody>();
        auto* a = o->addComponent<ActionOwner>();
        a->label = label;
        a->action.label = label + " action";
        return a;
    }
};

TEST_F(PhysicsActionTest, ActionsRunOncePerStepAfterTheMotionAndBeforeContacts) {
    ground();
    ActionOwner* a = owner("A", {0, 5, 0});    // falling freely
    ActionOwner* b = owner("B", {3, 0.5f, 0});  // resting on the ground from the start
    auto* body = a->getComponent<Rigidbody>();
    float yBefore = 0, yInside = 0;
    // The position is read from the Bullet body itself, so the hook sees the simulation's own
    // state during the step.
    a->action.during = [&] { yInside = float(body->bulletBody()->getWorldTransform().getOrigin().y()); };
    // B is added before A although A was created first. Components run as A, B and actions as B,
    // A, which shows that actions follow the order of adding.
    phys().addAction(b->action, *b);
    phys().addAction(a->action, *a, body);
    phys().addAction(b->action, *b);  // again: keeps its place
    // A frame with no physics step must not run any action, and adding alone must not either.
    w.frame(kDt, 0);
    EXPECT_TRUE(trace.empty()) << "no step, no action";

    yBefore = body->transform().position().y;
    w.frame(3 * kDt, 3);
    using Lines = std::vector<std::string>;
    // One frame holds three steps, and each goes through fixed updates, then actions, then
    // contacts. B touches the ground from the start, so its hit comes once, after the first step's
    // actions, and is not repeated while the contact lasts.
    EXPECT_EQ(trace, (Lines{"A fixed", "B fixed", "B action", "A action", "B hit",  //
                            "A fixed", "B fixed", "B action", "A action",          //
                            "A fixed", "B fixed", "B action", "A action"}));
    // Each call gets the length of one step, not the 0.06 seconds of the whole frame.
    EXPECT_EQ(a->action.steps, (std::vector<float>{kDt, kDt, kDt}));
    // The first step's action saw the body after it had moved in that step.
    EXPECT_LT(yInside, yBefore);
    EXPECT_TRUE(phys().hasAction(a->action));
}

// One way for an action to stop running and, if there is one, the way to bring it back. afterUndo
// is the order expected then; by default the action returns to its old place ahead of the steady
// one.
struct LifeCase {
    const char* name;
    std::function<void(wpt::TestWorld&, ActionOwner&)> change;
    std::function<void(wpt::TestWorld&, ActionOwner&)> undo;  // null: gone for good
    std::vector<std::string> afterUndo{"run", "steady"};
};
// GoogleTest finds this by name and uses it to print the case, which would otherwise appear as raw
// bytes.
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class PhysicsActionLife : public ::testing::TestWithParam<LifeCase> {};

TEST_P(PhysicsActionLife, ActionsFollowTheirOwnerAndBody) {
    const LifeCase& lc = GetParam();
    // This suite does not use the fixture that clears the trace, so the test does it itself.
    trace.clear();
    {
        // The inner scope destroys the world while the test is still running, so a crash during
        // teardown counts against this case.
        wpt::TestWorld w;
        GameObject* car = w.object("Car");
        car->addComponent<BoxCollider>();
        auto* chassis = car->addComponent<Rigidbody>();
        // Nothing holds the car up, and without gravity it stays where it is while the steps run.
        chassis->useGravity = false;
        auto* owner = car->addComponent<ActionOwner>();
        owner->action.label = "run";
        // A second action keeps running throughout: the first may come and go around it.
        GameObject* other = w.object("Other");
        auto* steady = other->addComponent<ActionOwner>();
        steady->action.label = "steady";
        w->physics().addAction(owner->action, *owner, chassis);
        w->physics().addAction(steady->action, *steady);
        // Runs exactly one step and returns only the action lines, in order. The fixed update
        // lines of both owners are filtered out.
        auto runs = [&] {
            trace.clear();
            w.frame(kDt, 1);
            std::vector<std::string> actions;
            for (auto& t : trace)
                if (t == "run" || t == "steady") actions.push_back(t);
            return actions;
        };
        using Lines = std::vector<std::string>;
        ASSERT_EQ(runs(), (Lines{"run", "steady"}));
        // A Ref becomes null once its object is destroyed, so the check at the end can ask whether
        // the owner is still there without touching freed memory.
        Ref<ActionOwner> alive = owner;
        lc.change(w, *owner);
        w.frame(kDt, 0);  // destroys take effect at the end of a frame
        // The second action must still run exactly once, so removing its neighbour neither skips
        // nor repeats it.
        EXPECT_EQ(runs(), Lines{"steady"});
        if (lc.undo) {
            lc.undo(w, *owner);
            EXPECT_EQ(runs(), lc.afterUndo);
            EXPECT_TRUE(w->physics().hasAction(owner->action));
        } else {
            EXPECT_EQ(runs(), Lines{"steady"});
            // Among the cases without an undo, only BodyDestroyed leaves the owner alive. Its
            // action must then be forgotten altogether, not just paused.
            if (ActionOwner* survivor = alive.get()) {
                EXPECT_FALSE(w->physics().hasAction(survivor->action));
            }
        }
        // The world goes with actions still held; their owners are freed before the physics.
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsActionLife,
    ::testing::Values(
        LifeCase{"OwnerDisabled", [](wpt::TestWorld&, ActionOwner& o) { o.setEnabled(false); },
                 [](wpt::TestWorld&, ActionOwner& o) { o.setEnabled(true); }},
        LifeCase{"OwnerObjectInactive", [](wpt::TestWorld&, ActionOwner& o) { o.gameObject().setActive(false); },
                 [](wpt::TestWorld&, ActionOwner& o) { o.gameObject().setActive(true); }},
        LifeCase{"BodyDisabled", [](wpt::TestWorld&, ActionOwner& o) { o.getComponent<Rigidbody>()->setEnabled(false); },
                 [](wpt::TestWorld&, ActionOwner& o) { o.getComponent<Rigidbody>()->setEnabled(true); }},
        LifeCase{"RemovedAndAddedAgain", [](wpt::TestWorld& w, ActionOwner& o) { w->physics().removeAction(o.action); },
                 [](wpt::TestWorld& w, ActionOwner& o) {
                     // Adding after a removal puts the action at the end of the list, so this case
                     // expects steady before run, while the disabled cases keep their place.
                     w->physics().addAction(o.action, o, o.getComponent<Rigidbody>());
                 },
                 {"steady", "run"}},
        LifeCase{"BodyDestroyed", [](wpt::TestWorld& w, ActionOwner& o) { w->destroy(o.getComponent<Rigidbody>()); },
                 nullptr},
        LifeCase{"OwnerDestroyed", [](wpt::TestWorld& w, ActionOwner& o) { w->destroy(&o); }, nullptr},
        LifeCase{"ObjectDestroyed", [](wpt::TestWorld& w, ActionOwner& o) { w->destroy(&o.gameObject()); }, nullptr}),
    [](const ::testing::TestParamInfo<LifeCase>& i) { return std::string(i.param.name); });

// ---- a car on Bullet's raycast vehicle ----

// What a vehicle component does: a chassis body, four wheels, engine force and steering.
class TestCar : public Component {
public:
    // The vehicle keeps a plain pointer to the raycaster. Members are destroyed in reverse order,
    // so declaring the raycaster first makes it outlive the vehicle.
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    float engineForce = 0, steering = 0;

    // Call this after the Rigidbody has been added and before the first physics step, because
    // fixedUpdate uses the vehicle without checking that it exists.
    void build(uint32_t mask) {
        auto* chassis = getComponent<Rigidbody>();
        raycaster = world().physics().makeVehicleRaycaster(mask, chassis);
        btRaycastVehicle::btVehicleTuning tuning;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis->bulletBody(), raycaster.get());
        // The numbers are the axis indices for right, up and forward: X, Y and Z.
        vehicle->setCoordinateSystem(0, 1, 2);
        const btVector3 down(0, -1, 0), axle(-1, 0, 0);
        // Wheels 0 and 1 are the front pair and 2 and 3 the rear pair; even numbers sit at -X and
        // odd ones at +X. fixedUpdate relies on this order.
        for (int i = 0; i < 4; ++i) {
            bool front = i < 2;
            btVector3 at(i % 2 ? 0.9f : -0.9f, -0.1f, front ? 1.4f : -1.4f);
            // 0.4 is the suspension's rest length and 0.35 the wheel radius, so each wheel's ray
            // reaches 0.75 below its mounting point.
            btWheelInfo& wheel = vehicle->addWheel(at, down, axle, 0.4f, 0.35f, tuning, front);
            // addWheel copies the tuning into the wheel, so these values are set on the returned
            // wheel and override that copy.
            wheel.m_suspensionStiffness = 30;
            wheel.m_wheelsDampingRelaxation = 4.4f;
            wheel.m_wheelsDampingCompression = 2.3f;
            wheel.m_frictionSlip = 2;
        }
        // The chassis is passed along so that the vehicle stops when its body is disabled or
        // destroyed, and not only when this component is.
        world().physics().addAction(*vehicle, *this, chassis);
    }
    // Fixed updates run before the actions of the same step, so the vehicle uses these values at
    // once. The rear wheels drive and the front wheels steer.
    void fixedUpdate() override {
        for (int i = 0; i < 4; ++i) {
            vehicle->applyEngineForce(i < 2 ? 0 : engineForce, i);
            vehicle->setSteeringValue(i < 2 ? steering : 0, i);
        }
    }
    int wheelsOnGround() const {
        int n = 0;
        // The contact flag is a bool, and each true adds 1 to the count.
        for (int i = 0; i < vehicle->getNumWheels(); ++i) n += vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
        return n;
    }
};

class PhysicsVehicleTest : public PhysicsActionTest {
protected:
    TestCar* car(uint32_t mask = kDefaultRaycastLayers) {
        GameObject* o = w.object("Car");
        o->transform().setPosition({0, 1, 0});
        // The chassis is 0.5 tall, so a car lying on the ground has its centre at y = 0.25. The
        // tests use that height to tell lying from standing on wheels.
        o->addComponent<BoxCollider>()->size = {1.8f, 0.5f, 3.6f};
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = 800;
        auto* c = o->addComponent<TestCar>();
        // build looks up the Rigidbody, so it has to come after that component is added.
        c->build(mask);
        return c;
    }
};

TEST_F(PhysicsVehicleTest, CarRestsOnItsWheelsDrivesForwardAndSteersBothWays) {
    ground();
    TestCar* c = car();
    Transform& t = c->transform();
    w.frames(100);  // settles onto its suspension
    EXPECT_EQ(c->wheelsOnGround(), 4);
    float restY = t.position().y;
    // 0.25 is the centre height of a chassis lying flat, and the extra 0.05 leaves room for
    // contact error.
    EXPECT_GT(restY, 0.25f + 0.05f) << "held up by the wheels, not lying on its chassis";
    EXPECT_LT(std::abs(t.position().z), 0.05f);

    // The force applies to each of the two rear wheels, so 3200 in all pushes a mass of 800, at
    // most about 4 units per second squared.
    c->engineForce = 1600;
    w.frames(100);
    Vec3 p = t.position();
    EXPECT_GT(p.z, 3.f) << "drives forward (+Z)";
    EXPECT_LT(std::abs(p.x), 0.1f) << "straight ahead";
    EXPECT_NEAR(t.position().y, restY, 0.1f);

    // Positive steering turns right (towards +X), as positive yaw does.
    c->steering = 0.3f;
    w.frames(100);
    // f is a copy of the heading before the steering is reversed, and the check further down
    // compares the new heading with it.
    Vec3 f = t.forward();
    EXPECT_GT(f.x, 0.3f) << "turned right";
    c->steering = -0.3f;
    w.frames(200);
    EXPECT_LT(t.forward().x, f.x - 0.3f) << "turned back left";
    EXPECT_EQ(c->wheelsOnGround(), 4);
    EXPECT_GT(t.up().y, 0.95f) << "on its wheels throughout";
}

TEST_F(PhysicsVehicleTest, WheelRaysSeeOnlyTheLayersAskedForAndNoTriggers) {
    // The ground is on layer 8; a trigger volume fills the space under both cars.
    ground(8);
    GameObject* zone = w.object("Zone");
    zone->transform().setPosition({0, 0.5f, 0});
    auto* z = zone->addComponent<BoxCollider>();
    z->size = {40, 1, 40};
    z->isTrigger = true;
    // The mask limits only the wheel rays. The chassis still collides with the ground on layer 8,
    // so this car drops onto its body instead of falling through.
    TestCar* blind = car(kDefaultRaycastLayers & ~LayerMask::bit(8));
    TestCar* seeing = car(LayerMask::bit(8));
    // Both cars are created at the same spot, so this one is moved aside before the first step to
    // keep them from overlapping.
    seeing->transform().setPosition({6, 1, 0});
    w.frames(100);
    EXPECT_EQ(blind->wheelsOnGround(), 0);
    EXPECT_NEAR(blind->transform().position().y, 0.25f, 0.05f) << "lies on its chassis";
    EXPECT_EQ(seeing->wheelsOnGround(), 4);
    EXPECT_GT(seeing->transform().position().y, 0.3f);
    // The trigger's top is at y = 1. A car standing on it would ride a full unit higher than one
    // on the ground, well above this limit.
    EXPECT_LT(seeing->transform().position().y, 1.2f) << "on the ground, not on the trigger's top";
}

}  // namespace
