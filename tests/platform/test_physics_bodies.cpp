// Rigid bodies: gravity, the engine's drag, force modes, explosions, kinematic following,
// teleports, centre of mass, shapes built from colliders, bad input.
#include <gtest/gtest.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include "platform/ClassInfo.h"
#include "platform/Physics.h"
#include "support/TestWorld.h"

namespace {

using namespace pf;
// Seconds of one physics step. Tests that call w.frame() without arguments still expect exactly
// one step of this length, so the value has to agree with the default of the test world.
constexpr float kDt = 0.02f;
// Has to match the default world gravity, which the fixture does not set; one test below replaces
// it, on its own world.
constexpr float kG = 9.81f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Adds the same force every physics step, as gameplay code does in fixedUpdate.
class PhysTestThruster : public Component {
public:
    // Added again on every fixed step, because a continuous force is used up by the step that
    // applies it. The object must also carry a Rigidbody: the lookup result is used without a
    // check.
    Vec3 force{0};
    ForceMode mode = ForceMode::Force;
    void fixedUpdate() override { getComponent<Rigidbody>()->addForce(force, mode); }
};
class PhysicsBodyTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the world already exists here. The fixture is
    // built anew for each test, so registering the same name repeatedly has to be accepted.
    PhysicsBodyTest() { pf::registerClass<PhysTestThruster>("PhysTestThruster"); }
    wpt::TestWorld w;
    Physics& phys() { return w->physics(); }

    // Builds a dynamic sphere. Angular drag is zeroed so that spins can be compared with plain
    // formulas; linear drag keeps its default, and the free fall test relies on that default
    // having no effect.
    GameObject* ball(Vec3 at, float mass = 1, float radius = 0.5f) {
        GameObject* o = w.object("Ball");
        o->transform().setPosition(at);
        o->addComponent<SphereCollider>()->radius = radius;
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = mass;
        rb->angularDrag = 0;
        return o;
    }
    // A static box, since it gets no Rigidbody. It is 1 thick and centred half a unit below top:
    // top = 2 puts the centre at 1.5 and the surface at 2. It reaches 20 units from the origin
    // along x and z.
    GameObject* ground(float top = 0) {
        GameObject* o = w.object("Ground");
        o->transform().setPosition({0, top - 0.5f, 0});
        o->addComponent<BoxCollider>()->size = {40, 1, 40};
        return o;
    }
};

TEST_F(PhysicsBodyTest, FreeFallGainsGravityTimesStepEveryStep) {
    auto* rb = ball({0, 100, 0})->getComponent<Rigidbody>();
    for (int n = 1; n <= 25; ++n) {
        // One step per frame, so the speed after step n is 0.1962 * n, reaching 4.905 downwards at
        // step 25.
        w.frame(kDt, 1);
        EXPECT_NEAR(rb->velocity().y, -kG * kDt * float(n), 1e-4f) << "step " << n;
        EXPECT_NEAR(rb->velocity().x, 0, 1e-6f);
    }
    // Semi-implicit Euler: each step moves by the new velocity.
    EXPECT_NEAR(rb->transform().position().y, 100 - kG * kDt * kDt * 25 * 26 / 2, 1e-3f);
    // The position check above sums 1 to 25 = 325 steps of 0.003924, a drop of 1.2753. Moving by
    // the old velocity would sum 0 to 24 = 300 and drop 1.1772, far outside the tolerance.
    EXPECT_EQ(phys().stats().steps, 25u);
}

TEST_F(PhysicsBodyTest, GravitySwitchAndWorldGravity) {
    auto* rb = ball({0, 100, 0})->getComponent<Rigidbody>();
    // The flag is a plain field that the step reads, so both edits in this test take effect at the
    // next frame without further calls.
    rb->useGravity = false;
    w.frames(5);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
    rb->useGravity = true;
    phys().setGravity({0, 0, -1});
    w.frame();
    // The new gravity replaces the old one instead of adding to it: one step gives z = -0.02 while
    // y stays 0.
    EXPECT_NEAR(rb->velocity().z, -kDt, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
}

TEST_F(PhysicsBodyTest, DragSettlesAtTheSpeedOfThePerStepFormula) {
    // v' = (v + a dt)(1 - drag dt)  =>  v* = a dt (1 - drag dt) / (drag dt)
    GameObject* o = ball({0, 50, 0});
    auto* rb = o->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 1;
    // Mass is 1, so the force of 10 is also an acceleration of 10.
    auto* t = o->addComponent<PhysTestThruster>();
    t->force = {10, 0, 0};
    w.frames(2000);
    // This gives 9.8, not the 10 that force over drag gives in continuous time. The gap of 0.2
    // comes from applying drag after the force within a step, so swapping that order would fail
    // here.
    float expected = 10 * kDt * (1 - kDt) / kDt;
    EXPECT_NEAR(rb->velocity().x, expected, 1e-3f);
    // One more step keeps it there exactly.
    float before = rb->velocity().x;
    w.frame();
    EXPECT_NEAR(rb->velocity().x, before, 1e-5f);
}

TEST_F(PhysicsBodyTest, DragOfOverOneStepStopsTheBody) {
    auto* rb = ball({0, 50, 0})->getComponent<Rigidbody>();
    rb->useGravity = false;
    // Without the clamp the factor would be -0.2 and the body would bounce back at -1 instead of
    // stopping. A factor of exactly 0 is also why the result can be compared exactly.
    rb->drag = 60;  // 1 - 60 * 0.02 < 0: clamped to 0
    rb->setVelocity({5, 0, 0});
    w.frame();
    EXPECT_EQ(rb->velocity(), Vec3(0));
}

// One row per force mode, with the velocity changes expected after a single step. The numbers hold
// for the sphere built in the test below: mass 2, radius 0.5.
struct ModeCase {
    ForceMode mode;
    float linear;   // dv of a (4,0,0) push on mass 2
    float angular;  // dw of a (0,0,1) torque with inertia 0.2
};

class PhysicsForceModeTest : public PhysicsBodyTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PhysicsForceModeTest, EachModeChangesVelocityByItsFormula) {
    ModeCase c = GetParam();
    auto* rb = ball({0, 50, 0}, 2, 0.5f)->getComponent<Rigidbody>();
    rb->useGravity = false;
    // Lifts the spin cap well above the largest spin in the table, 5, so that the angular check
    // measures the mode formula alone.
    rb->maxAngularVelocity = 1000;
    // The angular column divides by 0.2, so a different tensor would make those rows meaningless;
    // hence an assertion that ends the test. The tensor can be read before any step has run.
    ASSERT_NEAR(rb->inertiaTensor().x, 0.4f * 2 * 0.25f, 1e-5f);  // solid sphere: 2/5 m r^2
    rb->addForce({4, 0, 0}, c.mode);
    rb->addTorque({0, 0, 1}, c.mode);
    // Force and torque are both queued and applied by this one step. For Force that is 4 / 2 *
    // 0.02 = 0.04 linear and 1 / 0.2 * 0.02 = 0.1 angular; Impulse drops the time factor and gives
    // 2 and 5.
    w.frame();
    EXPECT_NEAR(rb->velocity().x, c.linear, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().z, c.angular, 1e-3f);
    // A continuous force lasts one step only.
    w.frame();
    // A force that stayed in the queue would double the Force row to 0.08. The impulse-like modes
    // must not be applied twice either.
    EXPECT_NEAR(rb->velocity().x, c.linear, 1e-4f);
}

// Acceleration and VelocityChange ignore mass and inertia, so their rows divide by neither.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsForceModeTest,
                         ::testing::Values(ModeCase{ForceMode::Force, 4.f / 2 * kDt, 1 / 0.2f * kDt},
                                           ModeCase{ForceMode::Acceleration, 4 * kDt, kDt},
                                           ModeCase{ForceMode::Impulse, 2.f, 5.f},
                                           ModeCase{ForceMode::VelocityChange, 4.f, 1.f}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                             // Uses the enumerator value as an index, so the name table must
                             // follow the order of the enum. GoogleTest needs unique test names,
                             // which holds while each mode appears once.
                             return std::string(enumNames<ForceMode>[size_t(i.param.mode)]);
                         });

TEST_F(PhysicsBodyTest, PendingChangesAccumulateAndSurviveSettingVelocity) {
    auto* rb = ball({0, 50, 0})->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->addForce({1, 0, 0}, ForceMode::VelocityChange);
    rb->addForce({0, 0, 2}, ForceMode::Impulse);
    // Replaces the current velocity but leaves the queued changes alone. The step then adds 1 + 1
    // on x and 2 / 1 on z to the set velocity, giving (2, 3, 2); clearing the queue here would
    // give (1, 3, 0).
    rb->setVelocity({0, 3, 0});
    rb->addForce({1, 0, 0}, ForceMode::VelocityChange);
    w.frame();
    EXPECT_NEAR(rb->velocity().x, 2, 1e-5f);
    EXPECT_NEAR(rb->velocity().y, 3, 1e-5f);
    EXPECT_NEAR(rb->velocity().z, 2, 1e-5f);
}

TEST_F(PhysicsBodyTest, RelativeForceUsesTheBodyAxes) {
    GameObject* o = ball({0, 50, 0});
    o->transform().setRotation(euler(0, 90, 0));  // local +Z is world +X
    auto* rb = o->getComponent<Rigidbody>();
    rb->useGravity = false;
    // The direction is turned by the body's rotation, so a push along local z must come out on
    // world x. VelocityChange keeps the mass out of the result.
    rb->addRelativeForce({0, 0, 3}, ForceMode::VelocityChange);
    w.frame();
    EXPECT_TRUE(approx(rb->velocity(), {3, 0, 0}, 1e-4f)) << rb->velocity().x << " " << rb->velocity().z;
}

TEST_F(PhysicsBodyTest, ExplosionCutsOffAtTheRadiusAndFallsOffWithDistance) {
    GameObject* o = w.object("Crate");
    o->transform().setPosition({5, 50, 0});
    o->addComponent<BoxCollider>();  // closest point to the centre is (4.5, 50, 0)
    auto* rb = o->addComponent<Rigidbody>();
    rb->useGravity = false;
    Vec3 centre{0, 50, 0};

    // Distance is measured to the closest point of the collider, 4.5, which lies beyond the radius
    // of 4, so nothing at all is added.
    rb->addExplosionForce(10, centre, 4, 0, ForceMode::Impulse);
    w.frame();
    EXPECT_EQ(rb->velocity(), Vec3(0)) << "4.5 away, radius 4";

    // Halfway to the radius the falloff leaves half the strength, an impulse of 5, which on the
    // default mass of 1 is a speed of 5.
    rb->addExplosionForce(10, centre, 9, 0, ForceMode::Impulse);
    w.frame();
    EXPECT_TRUE(approx(rb->velocity(), {5, 0, 0}, 1e-4f)) << "magnitude 10 * (1 - 4.5/9)";

    // The upwards modifier lowers the centre the direction is taken from.
    rb->setVelocity({0, 0, 0});
    // The last step already moved the crate by 5 * 0.02 = 0.1, so position and velocity are both
    // put back to keep the numbers of the next case exact.
    o->transform().setPosition({5, 50, 0});
    rb->addExplosionForce(10, centre, 9, 4.5f, ForceMode::Impulse);
    w.frame();
    Vec3 v = rb->velocity();
    // The lowered centre (0, 45.5, 0) sees the closest point (4.5, 50, 0) at 45 degrees. The
    // falloff still uses the real centre: measured from the lowered one the distance would be
    // about 6.36 and the speed about 2.9 instead of 5.
    EXPECT_NEAR(glm::length(v), 5, 1e-3f);
    EXPECT_NEAR(v.x, v.y, 1e-3f) << "45 degrees up";
}

TEST_F(PhysicsBodyTest, ConstraintsFreezeWorldAxes) {
    auto* rb = ball({0, 50, 0})->getComponent<Rigidbody>();
    // Gravity stays on, so the frozen Y axis has to hold against it on every step, while X remains
    // free for the push.
    rb->constraints = constraints::FreezePositionY | constraints::FreezeRotation;
    rb->addForce({1, 0, 0}, ForceMode::VelocityChange);
    rb->addTorque({0, 5, 0}, ForceMode::VelocityChange);
    w.frames(3);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
    EXPECT_NEAR(rb->transform().position().y, 50, 1e-5f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0, 1e-6f);
}

TEST_F(PhysicsBodyTest, AngularVelocityIsCappedByMaxAngularVelocity) {
    auto* rb = ball({0, 50, 0})->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->setAngularVelocity({0, 100, 0});
    w.frame();
    // The cap of 7 is the default of maxAngularVelocity, as the test does not set it. The ball has
    // no angular drag, so the capped value is met exactly.
    EXPECT_NEAR(rb->angularVelocity().y, 7, 1e-4f);
}

// Two equal planks get the same push at their object origin; only the one whose centre of mass was
// moved should turn.
TEST_F(PhysicsBodyTest, CentreOfMassOffsetTurnsAPushThroughTheOrigin) {
    auto make = [&](Vec3 at) {
        GameObject* o = w.object("Plank");
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>()->size = {1, 2, 1};
        auto* rb = o->addComponent<Rigidbody>();
        rb->useGravity = false;
        rb->angularDrag = 0;
        return rb;
    };
    Rigidbody* centred = make({0, 50, 0});
    Rigidbody* offset = make({10, 50, 0});
    // Given in local space: half a unit below an origin at y = 50 puts the centre of mass at 49.5,
    // readable before any step.
    offset->setCenterOfMass({0, -0.5f, 0});
    EXPECT_TRUE(approx(offset->worldCenterOfMass(), {10, 49.5f, 0}));
    for (Rigidbody* rb : {centred, offset}) rb->addForceAtPosition({1, 0, 0}, rb->transform().position(), ForceMode::Impulse);
    w.frame();
    EXPECT_NEAR(glm::length(centred->angularVelocity()), 0, 1e-6f);
    // r = (0, 0.5, 0) above the centre of mass, push +X: torque about -Z.
    EXPECT_LT(offset->angularVelocity().z, -0.1f);
    // An off-centre push still gives the full linear change, impulse over mass, on top of the
    // spin.
    EXPECT_NEAR(offset->velocity().x, 1, 1e-4f);
    // The object turns about the centre of mass, not its origin.
    w.frames(10);
    Vec3 com = offset->worldCenterOfMass();
    EXPECT_NEAR(com.y, 49.5f, 1e-3f);
    // Compares the origin with the point half a unit above the centre of mass, where it would
    // still be if the plank had slid without turning.
    EXPECT_GT(glm::length(offset->transform().position() - Vec3(com.x, 50, 0)), 1e-3f);
}

TEST_F(PhysicsBodyTest, InertiaTensorCanBeScaled) {
    GameObject* o = w.object("Car");
    o->addComponent<BoxCollider>()->size = {2, 1, 4};
    auto* rb = o->addComponent<Rigidbody>();
    // Mass 12 cancels the 1/12 of the box formula, so the axes read 1 + 16 = 17 for x and 4 + 16 =
    // 20 for y. The edited mass and size must show in the tensor without a step.
    rb->mass = 12;
    Vec3 it = rb->inertiaTensor();
    EXPECT_NEAR(it.x, 12.f / 12 * (1 + 16), 1e-3f);
    EXPECT_NEAR(it.y, 12.f / 12 * (4 + 16), 1e-3f);
    rb->setInertiaTensor(it * 1.5f);
    EXPECT_TRUE(approx(rb->inertiaTensor(), it * 1.5f, 1e-4f));
    rb->useGravity = false;
    rb->maxAngularVelocity = 100;
    rb->addTorque({0, 3, 0}, ForceMode::Impulse);
    w.frame();
    // The angular impulse of 3 is divided by the overridden 20 * 1.5 = 30, giving 0.1. Using the
    // computed tensor would give 0.15.
    EXPECT_NEAR(rb->angularVelocity().y, 3 / (it.y * 1.5f), 1e-4f);
}

TEST_F(PhysicsBodyTest, KinematicBodyFollowsItsParentAndIsHitThere) {
    GameObject* parent = w.object("Carrier");
    GameObject* child = w.object("Platform", parent);
    child->transform().setLocalPosition({0, 0, 5});
    child->addComponent<BoxCollider>();
    auto* rb = child->addComponent<Rigidbody>();
    rb->isKinematic = true;
    w.frame();
    EXPECT_TRUE(phys().raycast({0, 10, 5}, vec::down, 20).has_value());
    // Moves the parent, not the body itself, so the physics has to notice a change that comes down
    // the hierarchy.
    parent->transform().setPosition({20, 0, 0});
    w.frame();
    EXPECT_TRUE(approx(rb->position(), {20, 0, 5})) << rb->position().x;
    auto hit = phys().raycast({20, 10, 5}, vec::down, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody.get(), rb);
    // The old place must be empty too: the body has to leave its former spot in the ray queries,
    // not merely appear at the new one.
    EXPECT_FALSE(phys().raycast({0, 10, 5}, vec::down, 20).has_value());
    // Read as motion, 20 units in one step would be 1000 per second and would be passed on to
    // whatever the body touches.
    EXPECT_LT(glm::length(rb->velocity()), 1e-3f) << "a 20 m jump is a teleport, not a motion";
    parent->transform().setPosition({20.1f, 0, 0});
    w.frame();
    // 0.1 in one step of 0.02 is a speed of 5. The limit between motion and teleport therefore
    // lies somewhere between these two moves.
    EXPECT_TRUE(approx(rb->velocity(), {0.1f / kDt, 0, 0}, 1e-2f)) << "a small move is motion";
    // Kinematic bodies never fall.
    w.frames(5);
    EXPECT_TRUE(approx(child->transform().position(), {20.1f, 0, 5}));
}

TEST_F(PhysicsBodyTest, KinematicBodyCarriedByAFallingBodyIsHitWhereItIsCarried) {
    // The carrier is moved by the physics, not by game code: what rides below it must still
    // be noticed, step after step, while nothing else in the world moves.
    GameObject* crate = ball({0, 10, 0});
    // The lamp is kinematic and has its own body, so it does not join the crate's shape; it is
    // moved purely by being a child of the falling crate.
    GameObject* lamp = w.object("Lamp", crate);
    lamp->transform().setLocalPosition({0, 0, 5});
    lamp->addComponent<BoxCollider>();
    auto* lampBody = lamp->addComponent<Rigidbody>();
    lampBody->isKinematic = true;
    w.frames(50);
    float y = lamp->transform().position().y;
    // Fifty steps of free fall drop the crate by 0.003924 * 1275, about 5, so both end near y = 5.
    ASSERT_LT(y, 7.f) << "the crate falls and carries the lamp";
    auto hit = phys().raycast({0, 20, 5}, vec::down, 40);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody.get(), lampBody);
    // The box top is half a unit above its centre. At this point one step covers about 0.2, so the
    // tolerance allows the query to lag by one step but not by two.
    EXPECT_NEAR(hit->point.y, y + 0.5f, 0.3f) << "hit at " << hit->point.y << ", carried to " << y;
}

TEST_F(PhysicsBodyTest, BulletLevelVehicleRaysSeeStaticGround) {
    ground();
    // No frame runs after the ground is made, so the collider must be in the Bullet world by the
    // time it is used here. This caster reports hits on btRigidBody objects with contact response
    // and returns null for others, so a static collider has to be such a body too.
    btDefaultVehicleRaycaster caster(&phys().bulletWorld());
    btVehicleRaycaster::btVehicleRaycasterResult r;
    void* hit = caster.castRay(btVector3(0, 2, 0), btVector3(0, -2, 0), r);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(r.m_hitPointInWorld.y(), 0, 1e-3f);
}

TEST_F(PhysicsBodyTest, MovingADynamicBodysTransformTeleportsItKeepingVelocity) {
    auto* rb = ball({0, 50, 0})->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({1, 0, 0});
    w.frame();
    // Written between two steps. The next step must take over the new place and then move on from
    // it by 1 * 0.02, ending at x = 100.02, without turning the jump into velocity.
    rb->transform().setPosition({100, 10, 0});
    w.frame();
    EXPECT_TRUE(approx(rb->transform().position(), {100 + kDt, 10, 0}, 1e-4f));
    EXPECT_TRUE(approx(rb->velocity(), {1, 0, 0}, 1e-5f));
}

TEST_F(PhysicsBodyTest, MovePositionAppliesAtTheNextStep) {
    GameObject* o = w.object("Lift");
    o->addComponent<BoxCollider>();
    auto* rb = o->addComponent<Rigidbody>();
    rb->isKinematic = true;
    // Only queues the target; the transform stays where it is until the step runs, which the next
    // check confirms.
    rb->movePosition({0, 3, 0});
    EXPECT_TRUE(approx(o->transform().position(), {0, 0, 0}));
    w.frame();
    EXPECT_TRUE(approx(o->transform().position(), {0, 3, 0}));
    // 3 units in one step is a speed of 150. Unlike the transform jump of the carried platform
    // above, a move requested this way counts as motion.
    EXPECT_TRUE(approx(rb->velocity(), {0, 3 / kDt, 0}, 1e-2f)) << "what it pushes feels its motion";
}

TEST_F(PhysicsBodyTest, SwitchingKinematicIsFreeWhenUnchangedAndTakesEffect) {
    ground();
    auto* rb = ball({0, 5, 0})->getComponent<Rigidbody>();
    rb->isKinematic = true;
    w.frames(3);
    // Baseline taken after the switch to kinematic has been through a few steps. Writing the same
    // value again each frame must not raise the count of broadphase re-adds.
    uint64_t readds = phys().stats().broadphaseReadds;
    for (int i = 0; i < 20; ++i) {
        rb->isKinematic = true;
        w.frame();
    }
    EXPECT_EQ(phys().stats().broadphaseReadds, readds);
    EXPECT_NEAR(rb->transform().position().y, 5, 1e-6f);
    rb->isKinematic = false;
    // Set after the flag is cleared but before a step has acted on it, so the change to a dynamic
    // body must carry this velocity over: -1 - 0.1962 = -1.1962 after one step.
    rb->setVelocity({0, -1, 0});
    w.frame();
    EXPECT_NEAR(rb->velocity().y, -1 - kG * kDt, 1e-4f) << "the velocity set while kinematic is kept";
    w.frames(200);
    // The centre rests one radius, 0.5, above the floor.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.05f) << "rests on the ground";
}

TEST_F(PhysicsBodyTest, ShapeIsTheCompoundOfCollidersBelowWithoutTheirOwnBody) {
    GameObject* root = w.object("Ship");
    // The body is added before any collider exists below it, so its shape must be rebuilt as
    // children and their colliders arrive.
    auto* rb = root->addComponent<Rigidbody>();
    rb->isKinematic = true;
    GameObject* wing = w.object("Wing", root);
    wing->transform().setLocalPosition({3, 0, 0});
    wing->addComponent<BoxCollider>();
    GameObject* pod = w.object("Pod", root);
    pod->transform().setLocalPosition({-3, 0, 0});
    pod->addComponent<SphereCollider>();
    // A body on a child ends the parent's compound there: the pod's sphere belongs to the pod, not
    // to the ship.
    pod->addComponent<Rigidbody>()->isKinematic = true;  // its own body
    w.frame();
    auto hit = phys().raycast({3, 10, 0}, vec::down, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody.get(), rb);
    EXPECT_EQ(hit->gameObject.get(), wing);
    // The hit names the wing as the object that was struck, but its transform is that of the body
    // which owns the shape.
    EXPECT_EQ(hit->transform(), &root->transform());
    auto podHit = phys().raycast({-3, 10, 0}, vec::down, 20);
    ASSERT_TRUE(podHit);
    EXPECT_EQ(podHit->rigidbody.get(), pod->getComponent<Rigidbody>());
    EXPECT_EQ(wing->getComponent<BoxCollider>()->attachedRigidbody(), rb);

    // Disabling the body turns its colliders static; re-parenting moves them to another body.
    rb->setEnabled(false);
    // Checked without a frame in between: the attached body must follow the enabled state at once.
    EXPECT_EQ(wing->getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    rb->setEnabled(true);
    // The nearest body above the wing is now the pod's, which wins over the ship's body further
    // up.
    wing->transform().setParent(&pod->transform());
    w.frame();
    EXPECT_EQ(wing->getComponent<BoxCollider>()->attachedRigidbody(), pod->getComponent<Rigidbody>());
}

TEST_F(PhysicsBodyTest, LossyScaleAndFieldEditsReshapeColliders) {
    GameObject* parent = w.object("Scaled");
    parent->transform().setLocalScale({2, 2, 2});
    GameObject* o = w.object("Box", parent);
    auto* box = o->addComponent<BoxCollider>();
    box->center = {0, 0.25f, 0};
    // No frame has run since the collider was added, so a query has to see the centre set after
    // adding. With scale 2 the top is at 0.25 * 2 + 0.5 * 2 = 1.5.
    auto hit = phys().raycast({0, 10, 0}, vec::down, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1.5f, 1e-5f) << "centre 0.5 up and half height 1 after scaling";
    w.frame();
    box->size = {1, 3, 1};
    EXPECT_NEAR(phys().raycast({0, 10, 0}, vec::down, 20)->point.y, 1.5f, 1e-5f) << "field edits wait for the step";
    w.frame();
    hit = phys().raycast({0, 10, 0}, vec::down, 20);
    ASSERT_TRUE(hit);
    // After the step the half height is 3 / 2 * 2 = 3, plus the scaled centre offset of 0.5. The
    // bounds below report half sizes in world units.
    EXPECT_NEAR(hit->point.y, 3.5f, 1e-5f);
    Bounds b = box->bounds();
    EXPECT_TRUE(approx(b.extents, {1, 3, 1}, 1e-5f));
}

TEST_F(PhysicsBodyTest, BadInputIsLoggedAndNeverPoisonsTheBody) {
    auto* rb = ball({0, 50, 0})->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->addForce({NAN, 0, 0});
    rb->addTorque({0, INFINITY, 0}, ForceMode::Impulse);
    // One bad component rejects the whole vector: the valid 1s on y and z must not reach the final
    // velocity.
    rb->setVelocity({NAN, 1, 1});
    rb->addExplosionForce(NAN, {0, 0, 0}, 5);
    // A valid push after the bad calls shows that the body still works and that nothing non-finite
    // was left in the queue.
    rb->addForce({1, 0, 0}, ForceMode::VelocityChange);
    w.frame();
    EXPECT_TRUE(approx(rb->velocity(), {1, 0, 0}, 1e-5f));
    EXPECT_GE(log::count("not finite"), 3u);

    GameObject* o = w.object("Broken");
    o->addComponent<BoxCollider>()->size = {NAN, 1, 1};
    // The body is built on a collider with unusable size; the step must log it and still leave a
    // finite position.
    o->addComponent<Rigidbody>();
    w.frame();
    EXPECT_TRUE(log::contains("BoxCollider size or center is not finite"));
    EXPECT_TRUE(finite(o->transform().position()));

    rb->mass = -3;
    w.frame();
    EXPECT_TRUE(log::contains("mass must be positive"));
    EXPECT_TRUE(finite(rb->transform().position()));
}

TEST_F(PhysicsBodyTest, RestingBodiesFallAsleepAndWakeWhenPushed) {
    ground();
    // Starts exactly in contact with the floor, so the 200 steps, 4 seconds, go to settling
    // instead of falling.
    auto* rb = ball({0, 0.5f, 0})->getComponent<Rigidbody>();
    w.frames(200);
    EXPECT_TRUE(rb->isSleeping());
    Vec3 rest = rb->transform().position();
    w.frames(10);
    // Exact comparison: a body that was still being simulated could drift by tiny amounts and fail
    // here.
    EXPECT_EQ(rb->transform().position(), rest) << "a sleeping body does not gather gravity";
    rb->addForce({0, 5, 0}, ForceMode::VelocityChange);
    w.frame();
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_GT(rb->transform().position().y, rest.y);
    // Both calls change the state immediately, with no step between the call and the check.
    rb->sleep();
    EXPECT_TRUE(rb->isSleeping());
    rb->wakeUp();
    EXPECT_FALSE(rb->isSleeping());
}

TEST_F(PhysicsBodyTest, MaterialsSetFriction) {
    ground();
    auto ice = std::make_shared<PhysicMaterial>();
    ice->dynamicFriction = 0;
    // Minimum lets the zero of the ice win over whatever friction the floor has, so the floor
    // needs no material of its own.
    ice->frictionCombine = PhysicMaterialCombine::Minimum;
    auto slide = [&](PhysicMaterialPtr m, float z) {
        GameObject* o = w.object("Puck");
        o->transform().setPosition({0, 0.5f, z});
        o->addComponent<BoxCollider>()->material = m;
        auto* rb = o->addComponent<Rigidbody>();
        rb->setVelocity({4, 0, 0});
        return rb;
    };
    // The pucks run in separate lanes, z = 0 and z = 5, and cover at most about 4 units in the 50
    // steps, so they neither meet nor leave the floor.
    Rigidbody* rough = slide(nullptr, 0);
    Rigidbody* smooth = slide(ice, 5);
    w.frames(50);
    // Losing 3.5 of speed in one second needs a friction coefficient of about 0.36 or more, which
    // the default material has to supply.
    EXPECT_LT(rough->velocity().x, 0.5f);
    EXPECT_NEAR(smooth->velocity().x, 4, 0.05f);
}

TEST_F(PhysicsBodyTest, ConcaveMeshOnADynamicBodyCollidesAsItsHull) {
    ground();
    auto m = std::make_shared<Mesh>();
    // Four corners and four faces, so the convex hull has the same form as the mesh. Bullet's
    // triangle mesh shapes are meant for static objects, which is why a moving body needs the
    // hull.
    m->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0, -0.5f, 0.5f}, {0, 0.5f, 0}};
    m->triangles = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    GameObject* o = w.object("Tetra");
    o->transform().setPosition({0, 3, 0});
    o->addComponent<MeshCollider>()->mesh = m;
    auto* rb = o->addComponent<Rigidbody>();
    w.frames(150);
    // It comes to rest on one of its faces: origin 0.1 to 0.5 above the floor.
    EXPECT_GT(o->transform().position().y, 0.08f);
    EXPECT_LT(o->transform().position().y, 0.55f);
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    EXPECT_FALSE(log::contains("MeshCollider")) << "a mesh set right after adding is no fault";
}

TEST_F(PhysicsBodyTest, RemovingTheSupportWakesSleepers) {
    // The surface is at 2, so the ball of radius 0.5 starts resting at 2.5.
    GameObject* shelf = ground(2);
    auto* rb = ball({0, 2.5f, 0})->getComponent<Rigidbody>();
    w.frames(200);
    ASSERT_TRUE(rb->isSleeping());
    w->destroy(shelf);
    w.frames(10);
    EXPECT_FALSE(rb->isSleeping());
    // Ten steps of free fall drop about 0.22, clearly past this limit; a ball left asleep would
    // still be at 2.5.
    EXPECT_LT(rb->transform().position().y, 2.4f);
}

// Columns of three boxes asleep on the floor; what is taken out of each decides what falls.
TEST_F(PhysicsBodyTest, TakingBodiesOutOfASleepingPileWakesOnlyWhatTheyHeld) {
    ground();
    struct Column {
        const char* what;
        int removed;        // level taken out (-1: none)
        bool bodyOnly;      // only its Rigidbody: the box stays as a static collider
        bool topFalls;
    };
    const Column columns[] = {
        {"untouched", -1, false, false},     {"bottom box destroyed", 0, false, true},
        {"middle box destroyed", 1, false, true}, {"top box destroyed", 2, false, false},
        {"bottom body removed", 0, true, false},
    };
    // The references read as null once their object is destroyed, which the loops below use to
    // skip boxes that are gone.
    std::vector<std::array<Ref<GameObject>, 3>> boxes;
    for (size_t c = 0; c < std::size(columns); ++c) {
        boxes.push_back({});
        for (int level = 0; level < 3; ++level) {
            GameObject* o = w.object("Box");
            // Columns stand 3 apart with boxes 1 wide, so none can touch its neighbour. Centres
            // are at 0.5, 1.5 and 2.5, each box resting on the one below.
            o->transform().setPosition({float(c) * 3.f, 0.5f + float(level), 0});
            o->addComponent<BoxCollider>();
            o->addComponent<Rigidbody>();
            boxes.back()[size_t(level)] = o;
        }
    }
    w.frames(250);
    for (auto& col : boxes)
        for (auto& o : col) ASSERT_TRUE(o->getComponent<Rigidbody>()->isSleeping());
    size_t removed = 0;
    for (size_t c = 0; c < std::size(columns); ++c) {
        if (columns[c].removed < 0) continue;
        GameObject* o = boxes[c][size_t(columns[c].removed)].get();
        // Taking the component alone leaves the collider in place as a static one, so the boxes
        // above keep their support.
        if (columns[c].bodyOnly) w->destroy(o->getComponent<Rigidbody>());
        else w->destroy(o);
        ++removed;
    }
    w.frame();
    // Four of the five columns lose a body, by either route, so 11 remain.
    EXPECT_EQ(phys().stats().bodies, 15u - removed);
    w.frames(60);
    for (size_t c = 0; c < std::size(columns); ++c) {
        GameObject* top = boxes[c][2].get();
        if (!top) continue;
        float y = top->transform().position().y;
        // When a lower box goes, the top one drops a level to about 1.5. Where support remains it
        // must stay at 2.5. The column whose top was destroyed is skipped above.
        if (columns[c].topFalls) EXPECT_LT(y, 2.f) << columns[c].what;
        else EXPECT_NEAR(y, 2.5f, 0.02f) << columns[c].what;
    }
    // Everything else goes at once, in creation order, then the world steps on.
    for (auto& col : boxes)
        for (auto& o : col)
            if (o.get()) w->destroyImmediate(o.get());
    w.frames(5);
    EXPECT_EQ(phys().stats().bodies, 0u);
}

TEST_F(PhysicsBodyTest, ComponentsDescribeTheirFields) {
    const ClassInfo* info = classes::find("Rigidbody");
    ASSERT_TRUE(info);
    // Fields are looked up by string, so renaming one in the class description breaks this check.
    for (const char* f : {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints"})
        EXPECT_TRUE(info->findField(f)) << f;
    const ClassInfo* cap = classes::find("CapsuleCollider");
    ASSERT_TRUE(cap);
    EXPECT_TRUE(cap->isA("Collider"));
    std::vector<std::string> names;
    for (auto* f : cap->allFields()) names.push_back(f->name);
    for (const char* f : {"isTrigger", "material", "center", "radius", "height", "direction"})
        EXPECT_NE(std::find(names.begin(), names.end(), f), names.end()) << f;
    GameObject* o = w.object();
    // Creation by name returns a pointer of a more general type; the cast proves that the object
    // made is really a MeshCollider.
    EXPECT_TRUE(dynamic_cast<MeshCollider*>(o->addComponent("MeshCollider")));
}

}  // namespace
