// Units, factions and damage alone: protection layers in order, shields paid by the
// generator, the effectiveness curve, death and removal, heat sources, and the checks on what
// remote calls may set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SpaceFixture.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/MeshRenderer.h"
#include "platform/Scenes.h"
#include "space/HeatSource.h"

namespace {

using spacetest::makeShip;

// A protection layer that records what reaches it and passes on a fixed share.
class RecordingLayer : public space::DamageReduction {
public:
    // 1 lets everything through, so a layer that is not set up only records.
    float passShare = 1;
    std::vector<float> received;
    // What is returned is the damage still left, which becomes the input of the next layer inwards
    // or of the hull.
    float OnAbsorbDamage(float damage) override {
        received.push_back(damage);
        return damage * passShare;
    }
};

class UnitTest : public ::testing::Test {
protected:
    // The second name declares the base class, so the unit can find this layer when it looks for
    // damage reductions in general.
    void SetUp() override { pf::registerClass<RecordingLayer>("RecordingLayer", "DamageReduction"); }
    // Health is set before the first frame runs, so the unit starts up with these values already
    // in place.
    space::GameUnit* unit(float health = 100, float max = 100) {
        auto* u = w.object("Unit")->addComponent<space::GameUnit>();
        u->currentHealth = health;
        u->maxHealth = max;
        return u;
    }
    wpt::TestWorld w;
};

TEST_F(UnitTest, HealthChangesFollowDamageAndHealingWithinTheBounds) {
    struct Case {
        const char* name;
        float health, damage, expected;
    };
    // Healing is negative damage and takes the same path, so both limits and the rule for dead
    // units are checked through one call. Health 0 is final: neither sign changes it.
    for (const Case& c : {
             Case{"damage lowers health", 100, 30, 70},
             Case{"healing at full health changes nothing", 100, -10, 100},
             Case{"healing stops at the maximum", 95, -10, 100},
             Case{"damage stops at zero", 20, 50, 0},
             Case{"a dead unit ignores healing", 0, -10, 0},
             Case{"a dead unit ignores damage", 0, 10, 0},
         }) {
        wpt::TestWorld fresh;
        auto* u = fresh.object("Unit")->addComponent<space::GameUnit>();
        u->currentHealth = c.health;
        fresh.frame();
        u->ApplyDamage(c.damage);
        EXPECT_FLOAT_EQ(u->currentHealth, c.expected) << c.name;
        // The maximum is left at its default of 100, which is what the division relies on.
        EXPECT_FLOAT_EQ(u->healthPercent(), c.expected / 100) << c.name;
    }
}

TEST_F(UnitTest, ProtectionMeetsDamageFromTheHighestLayerDownAndStopsWhenNothingIsLeft) {
    auto* u = unit();
    // One layer on a child and one on the unit itself: both must be gathered, and their order has
    // to come from the layer number and not from the place in the hierarchy.
    auto* outer = w.object("Outer", &u->gameObject())->addComponent<RecordingLayer>();
    auto* inner = u->gameObject().addComponent<RecordingLayer>();
    outer->layer = 5;
    inner->layer = 1;
    outer->passShare = 0.5f;
    inner->passShare = 0.5f;
    w.frame();
    ASSERT_EQ(u->mProtection.size(), 2u);
    // The list ascends by layer, so damage walks it from the back. With half passed on each time,
    // 40 reaches the outer layer, 20 the inner one and 10 the hull.
    EXPECT_EQ(u->mProtection.front().get(), inner);

    u->ApplyDamage(40);
    EXPECT_EQ(outer->received, std::vector<float>({40}));
    EXPECT_EQ(inner->received, std::vector<float>({20}));
    EXPECT_FLOAT_EQ(u->currentHealth, 90);

    outer->passShare = 0;
    u->ApplyDamage(40);
    EXPECT_EQ(inner->received.size(), 1u) << "the inner layer is not reached when the outer one takes all";
    EXPECT_FLOAT_EQ(u->currentHealth, 90);

    // Healing passes no protection; a removed layer drops out when damage next reaches it.
    u->ApplyDamage(-5);
    // Still the two hits of 40. A negative amount sent through the layers would have added a third
    // entry.
    EXPECT_EQ(outer->received.size(), 2u);
    w->destroy(outer);
    w.frame();
    u->ApplyDamage(10);
    // The dead entry is dropped during the damage call, so the walk must cope with removing while
    // it goes. The 10 reaches the inner layer whole because the outer one, which passed nothing
    // on, is gone.
    EXPECT_EQ(u->mProtection.size(), 1u);
    EXPECT_EQ(inner->received.back(), 10);
}

TEST_F(UnitTest, ShieldsAtTwoLayersOnlyTheOuterOneFlashesWhenItTakesTheWholeHit) {
    auto ship = makeShip(w);
    auto* inner = w.object("Inner", ship.object)->addComponent<space::DamageShield>();
    // The inner shield must be the lower number; with the order reversed it would meet the hit
    // first and flash instead.
    ship.shield->layer = 5;
    inner->layer = 1;
    w.frames(30);  // past the start-up flash
    ship.unit->ApplyDamage(10);
    EXPECT_FLOAT_EQ(ship.unit->currentHealth, 100);
    EXPECT_GT(ship.shield->mHitTime, 0);
    // The hit was used up one layer further out, so this shield was never asked and its hit time
    // stays at rest.
    EXPECT_EQ(inner->mHitTime, 0);
}

TEST_F(UnitTest, DrainingPowerReportsWhatTheEffectiveReserveCouldNotCover) {
    struct Case {
        const char* name;
        float reserve, request, uncovered, left;
    };
    // What counts is the reserve times the effectiveness. At 10 of 100 the effectiveness is 0.03 -
    // 0.002 = 0.028, so 0.28 is covered and 49.72 is not, yet the whole reserve is spent. No frame
    // runs, so nothing refills in between.
    for (const Case& c : {
             Case{"a full generator covers everything", 100, 50, 0, 50},
             Case{"a low generator covers little", 10, 50, 49.72f, 0},
             Case{"an empty generator covers nothing", 0, 5, 5, 0},
         }) {
        wpt::TestWorld fresh;
        auto* g = fresh.object("Generator")->addComponent<space::PowerGenerator>();
        g->currentReserve = c.reserve;
        EXPECT_NEAR(g->DrainPower(c.request), c.uncovered, 0.01f) << c.name;
        EXPECT_FLOAT_EQ(g->currentReserve, c.left) << c.name;
    }
}

TEST_F(UnitTest, TheDefaultEffectivenessCurveIsSmoothAndHoldsItsEnds) {
    auto* g = w.object("Generator")->addComponent<space::PowerGenerator>();
    for (float p : {0.f, 0.1f, 0.25f, 0.5f, 0.9f, 1.f}) {
        g->currentReserve = p * 100;
        // The curve is 3p^2 - 2p^3: a quarter full gives 0.1875 - 0.03125 = 0.156, half full gives
        // 0.5. It is flat at both ends, so a nearly empty generator is weaker than its reserve
        // suggests.
        EXPECT_NEAR(g->effectiveness(), 3 * p * p - 2 * p * p * p, 1e-5f) << p;
    }
    // A reserve above the capacity counts as full; beyond p = 1 the cubic would fall again.
    g->currentReserve = 150;
    EXPECT_FLOAT_EQ(g->effectiveness(), 1);
    EXPECT_FLOAT_EQ(g->powerPercent(), 1);
}

TEST_F(UnitTest, GeneratorRefillsByItsOutputUpToItsCapacity) {
    auto* g = w.object("Generator")->addComponent<space::PowerGenerator>();
    g->currentReserve = 50;
    w.frames(50);  // one second
    // 20 units a second, or 0.4 a frame. The next 200 frames would add 80 more, so ending at
    // exactly 100 shows the limit.
    EXPECT_NEAR(g->currentReserve, 70, 1e-3f);
    w.frames(200);
    EXPECT_FLOAT_EQ(g->currentReserve, 100);
}

TEST_F(UnitTest, AShieldOnAFullGeneratorAbsorbsAHitByDrainingTwiceItsSize) {
    auto ship = makeShip(w);
    w.frame();
    ship.unit->ApplyDamage(30);
    EXPECT_FLOAT_EQ(ship.unit->currentHealth, 100);
    // A hit of 30 asks for 60. At full reserve the effectiveness is 1, so all of it is covered and
    // 40 remain.
    EXPECT_NEAR(ship.generator->currentReserve, 40, 0.05f);
}

TEST_F(UnitTest, ShieldShowsOnHitsAndWhileBrakingAndHidesWithoutAGenerator) {
    auto ship = makeShip(w);
    ship.shield->gameObject().addComponent<pf::MeshFilter>();
    auto* ren = ship.shield->gameObject().addComponent<pf::MeshRenderer>();
    auto mat = pf::Material::create(nullptr, "ShieldGlow");
    mat->setColor({0.2f, 0.6f, 1, 1});
    ren->setSharedMaterial(mat);
    // The shield flashes at start-up for half a second; 30 frames are 0.6 s, so that flash is over
    // before the first check.
    w.frames(30);
    EXPECT_FALSE(ren->enabled()) << "no hit and no brake: hidden";

    ship.unit->ApplyDamage(1);
    w.frame();
    EXPECT_TRUE(ren->enabled());
    EXPECT_GT(ship.shield->alpha(), 0.8f);
    EXPECT_FLOAT_EQ(ship.shield->mMat->color().b, 1) << "the colour stays, only alpha changes";
    w.frames(30);
    EXPECT_FALSE(ren->enabled()) << "the flash is gone after half a second";

    // Reverse input is enough although the ship is not moving, and no hit is involved, so the
    // shield can only be showing because of the brake.
    ship.ship->setMoveInput({0, 0, -1});
    w.frames(30);
    EXPECT_TRUE(ren->enabled()) << "a braking ship shows its shield";

    wpt::TestWorld bare;
    auto lone = makeShip(bare, "Lone", {}, {.generator = false});
    auto* loneRen = lone.shield->gameObject().addComponent<pf::MeshRenderer>();
    bare.frame();
    lone.unit->ApplyDamage(10);
    bare.frame();
    EXPECT_FLOAT_EQ(lone.unit->currentHealth, 90) << "without a generator the shield passes everything";
    EXPECT_FALSE(loneRen->enabled());
}

TEST_F(UnitTest, ALethalHitMakesTheExplosionOnceAndRemovesTheUnit) {
    ASSERT_TRUE(w->scenes().registerTemplate("Boom", pf::Json::parse(R"({"components": []})")));
    // Without a shield both hits reach the hull in full.
    auto ship = makeShip(w, "Ship", {3, 4, 5}, {.shield = false});
    ship.unit->explosionPrefab = "Boom";
    w.frame();
    ship.unit->ApplyDamage(150);
    // The second hit lands in the same frame, while the unit still exists with health 0. It must
    // not create another explosion.
    ship.unit->ApplyDamage(150);
    // Read before the next frame, because that frame removes the ship and its pointers must not be
    // used afterwards.
    EXPECT_EQ(ship.unit->currentHealth, 0);
    w.frame();
    EXPECT_EQ(w->find("Ship"), nullptr);
    auto booms = std::count_if(w->objects().begin(), w->objects().end(),
                               [](pf::GameObject* o) { return o->name == "Boom(Clone)"; });
    EXPECT_EQ(booms, 1);
    EXPECT_TRUE(pf::approx(w->find("Boom(Clone)")->transform().position(), {3, 4, 5}));
}

TEST_F(UnitTest, SetFactionReachesTheObjectAndItsActiveChildrenOnlyWhenItChanges) {
    auto* root = w.object("Root")->addComponent<space::GameUnit>();
    auto* child = w.object("Turret", &root->gameObject())->addComponent<space::GameFaction>();
    auto* hidden = w.object("Hidden", &root->gameObject())->addComponent<space::GameFaction>();
    // The inactive child keeps faction 0 below, since the change travels as a message and those
    // pass inactive objects by.
    hidden->gameObject().setActive(false);
    w.frame();
    root->SetFaction(3);
    EXPECT_EQ(root->factionID, 3);
    EXPECT_EQ(child->factionID, 3);
    EXPECT_EQ(hidden->factionID, 0);
    // A marker value: if setting the same faction again were passed on, the child would go back to
    // 3.
    child->factionID = 7;
    root->SetFaction(3);
    EXPECT_EQ(child->factionID, 7) << "an unchanged faction sends nothing";
}

TEST_F(UnitTest, RemoteValuesOutOfRangeAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto* u = unit(80, 100);
    auto* g = u->gameObject().addComponent<space::PowerGenerator>();
    w.frame();
    struct Health {
        const char* name;
        float current, max;
    };
    // The last two pairs satisfy "current is not above maximum", so they need rules of their own:
    // the maximum has to be positive and both have to be finite.
    for (const Health& h : {Health{"not a number", nan, 100}, Health{"above the maximum", 120, 100},
                            Health{"negative", -1, 100}, Health{"no maximum", 0, 0}, Health{"endless", inf, inf}}) {
        u->SetHealthRPC(h.current, h.max);
        EXPECT_FLOAT_EQ(u->currentHealth, 80) << h.name;
        EXPECT_FLOAT_EQ(u->maxHealth, 100) << h.name;
    }
    // Valid values are taken together, and the maximum itself may rise, so 200 is fine although
    // the old one was 100.
    u->SetHealthRPC(40, 200);
    EXPECT_FLOAT_EQ(u->currentHealth, 40);
    EXPECT_FLOAT_EQ(u->maxHealth, 200);

    // Each bad value would ruin the health for good or settle it in one call: NaN spreads through
    // the arithmetic, and minus infinity would be endless healing. 1e9 is finite, so the size is
    // limited as well.
    for (float bad : {nan, inf, -inf, 1e9f}) u->ApplyDamageRPC(bad);
    EXPECT_FLOAT_EQ(u->currentHealth, 40);
    u->ApplyDamageRPC(10);
    EXPECT_FLOAT_EQ(u->currentHealth, 30);

    g->currentReserve = 50;
    // 101 is just over the capacity of 100, so the limit is tested close to its edge and not only
    // with absurd values.
    for (float bad : {nan, -5.f, 101.f, inf}) g->SetPowerLevel(bad);
    EXPECT_FLOAT_EQ(g->currentReserve, 50);
    g->SetPowerLevel(75);
    EXPECT_FLOAT_EQ(g->currentReserve, 75);
}

class HeatSourceTest : public ::testing::Test {
protected:
    space::HeatSource* source(const std::string& name, pf::Vec3 at) {
        auto* o = w.object(name);
        o->transform().setPosition(at);
        return o->addComponent<space::HeatSource>();
    }
    // Looks from the origin with a range of 100 and a cone of 30 degrees; the positions in the
    // tests are chosen against these numbers.
    space::HeatSource* find(pf::Vec3 dir = {0, 0, 1}) { return space::HeatSource::Find(w.world(), {0, 0, 0}, dir, 100, 30); }
    wpt::TestWorld w;
};

TEST_F(HeatSourceTest, FindTakesTheNearestMostCentredSourceInsideTheCone) {
    // Near and Far both lie exactly on the axis, so distance alone decides between them.
    auto* far = source("Far", {0, 0, 80});
    auto* near = source("Near", {0, 0, 20});
    source("Behind", {0, 0, -10});
    source("OutOfRange", {0, 0, 150});
    w.frame();
    EXPECT_EQ(find(), near);
    w->destroy(&near->gameObject());
    // The frame lets the removal take effect, after which the search must no longer return the
    // destroyed source.
    w.frame();
    EXPECT_EQ(find(), far);
    // Ends the test on null, because the next line dereferences the result.
    ASSERT_NE(find({0, 0, -1}), nullptr);
    EXPECT_EQ(find({0, 0, -1})->gameObject().name, "Behind");
    EXPECT_EQ(find({1, 0, 0}), nullptr) << "nothing lies in a cone looking sideways";
}

TEST_F(HeatSourceTest, SourcesAtTheEdgesOfTheSearchAreSkipped) {
    struct Case {
        const char* name;
        pf::Vec3 at;
        bool found;
    };
    // All limits are exclusive. With a 45 degree cone (20, 0, 20) lies exactly on the edge and
    // fails, while (19, 0, 20) is at about 43.5 degrees and passes.
    for (const Case& c : {
             Case{"closer than a centimetre", {0, 0, 0.005f}, false},
             Case{"exactly at the cone's edge", {20, 0, 20}, false},
             Case{"just inside the cone", {19, 0, 20}, true},
             Case{"exactly at the range", {0, 0, 100}, false},
         }) {
        wpt::TestWorld fresh;
        auto* o = fresh.object("Source");
        o->transform().setPosition(c.at);
        auto* h = o->addComponent<space::HeatSource>();
        fresh.frame();
        auto* got = space::HeatSource::Find(fresh.world(), {0, 0, 0}, {0, 0, 1}, 100, 45);
        // The world holds a single source, so the search gives either that one or null.
        EXPECT_EQ(got == h, c.found) << c.name;
    }
}

TEST_F(HeatSourceTest, EachWorldSearchesOnlyItsOwnSources) {
    // Straight ahead and well in range, so only its belonging to another world can keep it from
    // being found.
    source("Here", {0, 0, 10});
    wpt::TestWorld other;
    w.frame();
    EXPECT_EQ(space::HeatSource::Find(other.world(), {0, 0, 0}, {0, 0, 1}, 100, 30), nullptr);
}

}  // namespace
