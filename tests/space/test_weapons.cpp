// Weapons and projectiles alone: launch checks and velocity, the grace period against the own
// ship, bolts that damage and push (once, even on several colliders; static scenery too),
// charges, homing missiles and the missile lock.
#include <gtest/gtest.h>

#include "SpaceFixture.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "space/CombatEvents.h"
#include "space/Explosive.h"
#include "space/FiredObject.h"
#include "space/HeatSource.h"
#include "space/Missile.h"
#include "space/MissileLauncher.h"
#include "space/PlasmaBeam.h"
#include "space/Player.h"
#include "space/WeaponLauncher.h"

namespace {

using spacetest::makeShip;
using spacetest::Ship;

// Each test gets a world of its own with the four templates below. Shots come about in two ways:
// armedShip goes through a launcher, with its checks, energy and cooling, while bolt puts one
// straight into flight to look at the hit alone. The frame counts in the tests rest on a frame of
// 0.02 s.
class WeaponsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Bolt template names this material, so it is registered before any bolt is made.
        w->rendering().addMaterial(pf::Material::create(nullptr, "BoltGlow"));
        auto& sc = w->scenes();
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its templates. The damage of 10 and the cost of 2 set here lead to the 90 health and 98
        // energy expected further down.
        ASSERT_TRUE(sc.registerTemplate("Bolt", pf::Json::parse(R"({
            "layer": "No Collisions",
            "components": [
                {"type": "Rigidbody", "useGravity": false, "mass": 0.1},
                {"type": "NetworkRigidbody"},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
                {"type": "MeshFilter", "mesh": "Sphere"},
                {"type": "MeshRenderer", "materials": ["BoltGlow"]},
                {"type": "FiredObject", "timeToLive": 3, "energyCost": 2},
                {"type": "PlasmaBeam", "damageOnHit": 10, "forceOnCollision": 50}
            ]})")));
        // It has no components and so does nothing itself; it only leaves an object that count can
        // find after an explosion.
        ASSERT_TRUE(sc.registerTemplate("Boom", pf::Json::parse(R"({"components": []})")));
        ASSERT_TRUE(sc.registerTemplate("Missile", pf::Json::parse(R"({
            "components": [
                {"type": "Rigidbody", "useGravity": false, "mass": 0.2},
                {"type": "NetworkRigidbody"},
                {"type": "CapsuleCollider", "radius": 0.2, "height": 1.2, "direction": 2},
                {"type": "PowerGenerator"},
                {"type": "Spaceship", "maximumSpeed": 300},
                {"type": "FiredObject", "timeToLive": 8, "firingVelocity": 100, "energyCost": 10, "firingFrequency": 1},
                {"type": "Missile", "sensorRange": 150, "sensorAngle": 60},
                {"type": "Explosive", "radius": 10, "force": 50, "explosionPrefab": "Boom"}
            ]})")));
        // It has no FiredObject, which makes it a prefab that a launcher must refuse.
        ASSERT_TRUE(sc.registerTemplate("Crate", pf::Json::parse(R"({"components": [{"type": "BoxCollider"}]})")));
    }
    // The player's ship with a launcher of `prefab` on a muzzle in front of it.
    template <class L = space::WeaponLauncher>
    L* armedShip(Ship& s, const char* prefab = "Bolt", bool player = true, pf::Vec3 at = {}) {
        s = makeShip(w, player ? "Hero" : "Drone", at);
        if (player) s.object->addComponent<space::Player>();
        auto* muzzle = w.object("Muzzle", s.object);
        muzzle->transform().setLocalPosition({0, 0, 2.5f});
        // L lets the missile test get a MissileLauncher from the same set-up. The prefab is filled
        // in before the test runs its first frame, because launchers look at it from then on.
        auto* l = muzzle->addComponent<L>();
        l->prefab = prefab;
        return l;
    }
    // A bolt where the test wants it, flying as given.
    pf::Ref<pf::GameObject> bolt(pf::Vec3 at, pf::Vec3 velocity) {
        // Made without a launcher, so no energy is paid and no cooling starts. The returned Ref
        // tests false once the object is destroyed, which is how the tests see that a bolt is
        // spent.
        auto* b = w->scenes().instantiate("Bolt", at, pf::identity());
        b->getComponent<pf::Rigidbody>()->setVelocity(velocity);
        return b;
    }
    size_t count(const std::string& name) {
        // An object marked for destruction stays in the list until a frame removes it, so it is
        // left out here; otherwise one that is already spent would still be counted.
        return size_t(std::count_if(w->objects().begin(), w->objects().end(),
                                    [&](pf::GameObject* o) { return o->name == name && !o->destroyRequested(); }));
    }
    // GoogleTest builds a new fixture for each test, so objects, energy and cooling do not carry
    // over from one test to the next.
    wpt::TestWorld w;
};

// The expected speed is 50 + 150 / 3.6, about 91.67. A shot without the ship's share would leave
// at 41.67, slower than the ship that fired it.
TEST_F(WeaponsTest, AShotLeavesWithTheShipsVelocityPlusTheMuzzleVelocity) {
    Ship s;
    auto* gun = armedShip(s);
    w.frame();
    s.body->setVelocity({0, 0, 50});
    ASSERT_TRUE(gun->canFire());
    gun->Fire();
    auto* shot = w->find("Bolt(Clone)");
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(pf::approx(shot->getComponent<pf::Rigidbody>()->velocity(), {0, 0, 50 + 150 / 3.6f}, 1e-3f));
    EXPECT_TRUE(pf::approx(shot->transform().position(), gun->transform().position()));
    EXPECT_NEAR(s.generator->currentReserve, 98, 1e-4f) << "the shot's energy is paid";
    EXPECT_FALSE(gun->canFire()) << "cooling down";
    // 13 frames are 0.26 s, enough for the cooling time to pass.
    w.frames(13);
    EXPECT_TRUE(gun->canFire());
}

TEST_F(WeaponsTest, LaunchersRefuseWithoutEnergyOrAPlayerAndSayWhatIsMissing) {
    {
        Ship s;
        auto* gun = armedShip(s);
        w.frame();
        // The reserve of 1.5 is below the bolt's cost of 2, and with no output it cannot refill
        // while the test looks. Fire has to make the same check as canFire, since it is called
        // here in spite of the refusal.
        s.generator->currentReserve = 1.5f;
        s.generator->powerOutput = 0;
        EXPECT_FALSE(gun->canFire());
        gun->Fire();
        EXPECT_FLOAT_EQ(s.generator->currentReserve, 1.5f) << "no energy is drained";
    }
    {
        // canFire knows nothing of the player and says yes for the drone; the refusal comes from
        // Fire itself. A caller therefore cannot take canFire as a promise of a shot.
        Ship s;
        auto* gun = armedShip(s, "Bolt", false, {30, 0, 0});
        w.frame();
        EXPECT_TRUE(gun->canFire());
        gun->Fire();
        EXPECT_EQ(count("Bolt(Clone)"), 0u) << "a launcher that is not the player's never fires";
    }
    {
        // A world of its own gives an object without a generator and an empty log, so the message
        // can only come from this gun.
        wpt::TestWorld fresh;
        auto* o = fresh.object("Lone");
        auto* gun = fresh.object("Gun", o)->addComponent<space::WeaponLauncher>();
        gun->prefab = "Bolt";
        fresh.frame();
        EXPECT_TRUE(pf::log::contains("No generator powering /Lone/Gun"));
        EXPECT_FALSE(gun->canFire());
    }
    {
        Ship s;
        auto* gun = armedShip(s, "Crate", true, {0, 30, 0});
        w.frame();
        // The frame before may have logged the message already. Clearing the log here leaves
        // exactly the two canFire calls to be counted.
        pf::log::clear();
        EXPECT_FALSE(gun->canFire());
        EXPECT_FALSE(gun->canFire());
        EXPECT_EQ(pf::log::count("Weapon's prefab must have a FiredObject script attached to it"), 2u)
            << "each look while it is missing says so";
    }
}

TEST_F(WeaponsTest, AShotThePowerCannotFullyCoverIsNotLaunchedButIsPaid) {
    Ship s;
    auto* gun = armedShip(s);
    w.frame();
    // 30 is well above the cost of 2, so canFire agrees, yet no bolt appears and the reserve still
    // drops to 28. Being able to pay and being launched are separate steps in Fire.
    s.generator->currentReserve = 30;
    s.generator->powerOutput = 0;
    ASSERT_TRUE(gun->canFire());
    gun->Fire();
    EXPECT_EQ(count("Bolt(Clone)"), 0u);
    EXPECT_FLOAT_EQ(s.generator->currentReserve, 28);
    EXPECT_TRUE(pf::log::contains("TODO: Some kind of 'out of power' message"));
}

TEST_F(WeaponsTest, AShotIgnoresItsOwnShipForTheFirstSecondAndCollidesOnlyAsTheOwnersCopy) {
    Ship s;
    auto* gun = armedShip(s);
    w.frame();
    gun->Fire();
    auto* shot = w->find("Bolt(Clone)");
    ASSERT_NE(shot, nullptr);
    // The template's layer is still in place right after Fire. The switch to the projectile layer
    // comes with the next frame, so a bolt cannot hit anything before that.
    EXPECT_EQ(shot->layer(), spacetest::kNoCollisionsLayer);
    w.frame();
    EXPECT_EQ(shot->layer(), spacetest::kProjectileLayer);
    auto* own = shot->getComponent<pf::Collider>();
    auto* hull = s.object->getComponent<pf::Collider>();
    EXPECT_TRUE(w->physics().getIgnoreCollision(*own, *hull));
    // With the frame above this makes 56 frames, or 1.12 s, just past the one second in which the
    // pair of colliders is ignored.
    w.frames(55);
    EXPECT_FALSE(w->physics().getIgnoreCollision(*own, *hull));
}

TEST_F(WeaponsTest, ABoltDamagesAndPushesWhatItHitsAndIsGone) {
    // Without a shield the whole damage reaches the health, 100 - 10 = 90. The low mass of 10
    // makes the push large enough to measure.
    auto target = makeShip(w, "Target", {0, 0, 10}, {.shield = false, .mass = 10});
    w.frame();
    auto b = bolt({0, 0, 6}, {0, 0, 100});
    w.frames(3);
    EXPECT_FLOAT_EQ(target.unit->currentHealth, 90);
    EXPECT_GT(target.body->velocity().z, 0.1f) << "a share of the bolt's momentum";
    EXPECT_FALSE(b);
}

// One hit of 10 leaves 90. If each collider counted, the health would be 80, and if each frame of
// contact counted, it would be lower still after five frames.
TEST_F(WeaponsTest, ABoltIsSpentAtItsFirstHitThoughItTouchesSeveralCollidersOrStaysInContact) {
    auto target = makeShip(w, "Target", {0, 0, 10}, {.shield = false, .mass = 10});
    auto* fin = w.object("Fin", target.object);
    fin->addComponent<pf::BoxCollider>()->size = {2, 1, 4};  // overlapping the hull exactly
    w.frame();
    auto b = bolt({0, 0, 10}, {0, 0, 0});  // appears inside both, and stays
    // The long life rules out that the bolt is simply removed by age before it could hit again.
    b->getComponent<space::FiredObject>()->timeToLive = 100;
    w.frames(5);
    EXPECT_FLOAT_EQ(target.unit->currentHealth, 90);
}

TEST_F(WeaponsTest, ABoltThatHitsStaticSceneryDamagesWhatIsThereAndIsGone) {
    // The station has no Rigidbody, so the hit must be handled without a body to push, and the
    // damage must still find the GameUnit.
    auto* station = w.object("Station");
    station->transform().setPosition({0, 0, 10});
    station->addComponent<pf::BoxCollider>()->size = {6, 6, 1};
    auto* unit = station->addComponent<space::GameUnit>();
    w.frame();
    // At 2 units a frame the bolt reaches z 8 and then 10, inside the box, which spans 9.5 to
    // 10.5.
    auto b = bolt({0, 0, 6}, {0, 0, 100});
    w.frames(3);
    EXPECT_FLOAT_EQ(unit->currentHealth, 90);
    EXPECT_FALSE(b);
}

TEST_F(WeaponsTest, ABoltThatTouchesAMissileSetsItOffAndStillHurtsTheUnitThere) {
    auto* missile = w->scenes().instantiate("Missile", {0, 0, 10}, pf::identity());
    missile->addComponent<space::GameUnit>();
    // The unit goes with the missile; what reached it is heard on the way.
    float damage = 0;
    // The missile's unit is destroyed along with it, so its health cannot be read afterwards. The
    // listener adds up the damage while the unit still exists, and a sum of 10 also shows that the
    // bolt hit once.
    space::CombatEvents::of(w.world()).onDamage.push_back([&](space::GameUnit&, float d) { damage += d; });
    auto* crate = w.object("Crate");
    // 4 units to the side is out of the bolt's path but within the missile's blast radius of 10,
    // so a push along x can only come from the explosion.
    crate->transform().setPosition({4, 0, 10});
    auto* crateBody = crate->addComponent<pf::Rigidbody>();
    crateBody->useGravity = false;
    crate->addComponent<net::NetworkRigidbody>();
    crate->addComponent<pf::BoxCollider>();
    w.frame();
    auto b = bolt({0, 0, 8.5f}, {0, 0, 100});
    // Three frames are 0.06 s, far too short for the missile to explode for want of a target; the
    // bolt must have set it off.
    w.frames(3);
    EXPECT_FLOAT_EQ(damage, 10);
    EXPECT_FALSE(b);
    EXPECT_EQ(count("Missile(Clone)"), 0u);
    EXPECT_EQ(count("Boom(Clone)"), 1u);
    EXPECT_GT(crateBody->velocity().x, 0) << "the blast pushes what is near";
}

TEST_F(WeaponsTest, ABoltFadesOverItsLife) {
    auto b = bolt({0, 50, 0}, {0, 0, 0});
    w.frame();
    auto* beam = b->getComponent<space::PlasmaBeam>();
    ASSERT_NE(beam->mMat, nullptr);
    // With the frame before, 1.52 s of 3 s have passed. The alpha falls with the square of that
    // share: 1 - 0.507 * 0.507 is about 0.743, within 0.02 of 0.75. A linear fade would be near
    // 0.49 and fail.
    w.frames(75);  // half of its 3 s
    EXPECT_NEAR(beam->mMat->color().a, 1 - 0.25f, 0.02f);
    EXPECT_NEAR(beam->mMat->color().r, 1, 1e-6f);
    // 156 frames in all are 3.12 s, just over the time to live.
    w.frames(80);
    EXPECT_FALSE(pf::Ref<pf::GameObject>(b)) << "removed at the end of its life";
}

TEST_F(WeaponsTest, AChargeExplodesOnceHoweverManyThingsSetItOff) {
    auto* crate = w.object("Crate");
    auto* charge = crate->addComponent<space::Explosive>();
    charge->explosionPrefab = "Boom";
    w.frame();
    // Both calls come before a frame can remove the crate, so the charge itself must remember that
    // it has gone off.
    charge->Explode();
    charge->Explode();
    w.frame();
    EXPECT_EQ(count("Boom(Clone)"), 1u);
    EXPECT_EQ(w->find("Crate"), nullptr);
}

// Adds heat sources and missiles that start without a launcher, so the seeking can be tested apart
// from the lock.
class MissileTest : public WeaponsTest {
protected:
    space::HeatSource* heat(const std::string& name, pf::Vec3 at) {
        auto* o = w.object(name);
        o->transform().setPosition(at);
        return o->addComponent<space::HeatSource>();
    }
    space::Missile* missile(pf::Vec3 at = {}) {
        auto* m = w->scenes().instantiate("Missile", at, pf::identity());
        return m->getComponent<space::Missile>();
    }
};

TEST_F(MissileTest, AMissileTurnsTowardsTheBestHeatSourceAtFullThrust) {
    // The source is about 62 away and 13 degrees off the nose, inside the missile's sensor range
    // of 150 and angle of 60.
    heat("Above right", {10, 10, 60});
    auto* m = missile();
    w.frames(3);
    auto* ship = m->getComponent<space::Spaceship>();
    EXPECT_GT(ship->turningInput().x, 0) << "pitch up towards it";
    EXPECT_GT(ship->turningInput().y, 0) << "yaw right towards it";
    EXPECT_TRUE(pf::approx(ship->moveInput(), {0, 0, 1}));
    ASSERT_NE(m->currentTarget.get(), nullptr);
    EXPECT_EQ(m->currentTarget->gameObject().name, "Above right");
}

TEST_F(MissileTest, OneTargetKeepsTheLaunchersLockEvenWhenABetterSourceAppears) {
    auto* locked = heat("Locked", {20, 0, 100});
    auto* m = missile();
    // Flag and target are set before the first frame, so the missile's own search finds the lock
    // already there.
    m->oneTarget = true;
    m->currentTarget = locked;
    // Straight ahead and much nearer than the locked one, so a free search prefers it. Clearing
    // oneTarget below shows this: within two frames the missile changes over.
    heat("Better", {0, 0, 20});
    w.frames(5);
    EXPECT_EQ(m->currentTarget.get(), locked);
    m->oneTarget = false;
    w.frames(2);
    EXPECT_EQ(m->currentTarget->gameObject().name, "Better");
}

TEST_F(MissileTest, AMissileWithoutATargetExplodesAfterAboutTwoSeconds) {
    auto* m = missile({0, 100, 0});
    // The missile component goes with its object, so m must not be used after the explosion. The
    // Ref can still be asked.
    pf::Ref<pf::GameObject> obj(&m->gameObject());
    w.frames(90);  // 1.8 s
    EXPECT_TRUE(obj);
    // 110 frames are 2.2 s. The template's life of 8 s is far from over, so it is the lack of a
    // target that ends the missile.
    w.frames(20);
    EXPECT_FALSE(obj);
    EXPECT_EQ(count("Boom(Clone)"), 1u);
}

TEST_F(MissileTest, ThePlayersMissileLauncherLocksWhileReadyAndFiresOnlyWithALock) {
    Ship s;
    auto* launcher = armedShip<space::MissileLauncher>(s, "Missile");
    w.frame();
    ASSERT_NE(launcher->mMissile.get(), nullptr);
    // Energy and cooling would allow a shot here; the missing lock alone holds it back.
    EXPECT_FALSE(launcher->canFire()) << "no lock";
    EXPECT_EQ(space::Player::of(w.world()).target.get(), nullptr);

    auto* enemy = heat("Enemy", {0, 0, 60});
    // The lock is found during frames, not when canFire is called, and it is also handed to the
    // Player as its target.
    w.frames(2);
    EXPECT_EQ(launcher->mTarget.get(), enemy);
    EXPECT_EQ(space::Player::of(w.world()).targetTransform(), &enemy->transform());
    ASSERT_TRUE(launcher->canFire());
    launcher->Fire();
    auto* fired = w->find("Missile(Clone)");
    ASSERT_NE(fired, nullptr);
    // Fire passes the launcher's lock on to the new missile, which does not have to search first.
    EXPECT_EQ(fired->getComponent<space::Missile>()->currentTarget.get(), enemy);
    w.frame();
    EXPECT_EQ(launcher->mTarget.get(), nullptr) << "cooling down, no lock";

    // The ship here has a generator and the Dud has a FiredObject, so the missing Missile
    // component is the one thing left to complain about.
    wpt::TestWorld fresh;
    ASSERT_TRUE(fresh->scenes().registerTemplate("Dud", pf::Json::parse(R"({"components": [{"type": "FiredObject"}]})")));
    auto other = makeShip(fresh);
    auto* dud = fresh.object("Muzzle", other.object)->addComponent<space::MissileLauncher>();
    dud->prefab = "Dud";
    fresh.frame();
    EXPECT_TRUE(pf::log::contains("No missile found"));
}

}  // namespace
