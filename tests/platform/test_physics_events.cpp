// Contacts and triggers: who hears what and in which order, relative velocity before the
// solver, the layer matrix, ignored pairs, and callbacks that destroy.
#include <gtest/gtest.h>

#include "platform/ClassInfo.h"
#include "platform/Physics.h"
#include "support/TestWorld.h"

namespace {

using namespace pf;
// step() uses this as the frame length, and the landing test multiplies it by gravity to work out
// one step's gain in speed, so it has to equal the physics step.
constexpr float kDt = 0.02f;
constexpr float kG = 9.81f;

// Shared by the recorders in a world, which is what lets a test compare the order of callbacks
// across objects and not just within one.
std::vector<std::string> trace;

// Turns each callback into a "label what other" line. The label names the listener and the last
// word the object on the far side, so "zone enter Ball" was heard by the zone.
class PhysTestRecorder : public Component {
public:
    std::string label;
    std::vector<Collision> entered;
    std::function<void(const Collision&)> onEnter;
    std::function<void(Collider&)> onTrigger;
    void say(const std::string& what, const std::string& other) { trace.push_back(label + " " + what + " " + other); }
    void onTriggerEnter(Collider& o) override {
        // The line is written before the hook runs, because the hook may destroy objects and the
        // enter still has to show in the trace.
        say("enter", o.gameObject().name);
        if (onTrigger) onTrigger(o);
    }
    void onTriggerStay(Collider& o) override { say("stay", o.gameObject().name); }
    void onTriggerExit(Collider& o) override { say("exit", o.gameObject().name); }
    void onCollisionEnter(const Collision& c) override {
        // The handle can be empty when the other object has been destroyed during delivery, so the
        // name is read only after a check.
        say("hit", c.gameObject ? c.gameObject->name : "?");
        // Keeps a copy so tests can look at the contact after the step is over, and does so before
        // onEnter gets a chance to destroy anything.
        entered.push_back(c);
        if (onEnter) onEnter(c);
    }
    void onCollisionStay(const Collision& c) override { say("touch", c.gameObject ? c.gameObject->name : "?"); }
    void onCollisionExit(const Collision& c) override { say("part", c.gameObject ? c.gameObject->name : "?"); }
};

// Remembers the body's velocity in each physics step, before the simulation.
class PhysTestVelocityProbe : public Component {
public:
    Vec3 last{0};
    // Overwritten on each step, so after a landing it holds the speed at the start of the landing
    // step. It needs a Rigidbody on the same object.
    void fixedUpdate() override { last = getComponent<Rigidbody>()->velocity(); }
};
class PhysicsEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trace is a global and outlives a test, so lines left by the previous one must go.
        trace.clear();
        pf::registerClass<PhysTestVelocityProbe>("PhysTestVelocityProbe");
    }
    wpt::TestWorld w;
    Physics& phys() { return w->physics(); }

    PhysTestRecorder* record(GameObject* o, std::string label) {
        auto* r = o->addComponent<PhysTestRecorder>();
        r->label = std::move(label);
        return r;
    }
    // The box is 1 high and centred at -0.5, which puts its top at y = 0. A unit crate at rest
    // therefore has its centre at 0.5. There is no body, so it counts as static.
    GameObject* ground(int layer = 0) {
        GameObject* o = w.object("Ground");
        o->setLayer(layer);
        o->transform().setPosition({0, -0.5f, 0});
        o->addComponent<BoxCollider>()->size = {40, 1, 40};
        return o;
    }
    GameObject* crate(Vec3 at, int layer = 0, std::string name = "Crate") {
        GameObject* o = w.object(std::move(name));
        o->setLayer(layer);
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>();
        o->addComponent<Rigidbody>();
        return o;
    }
    // No position is set, so the volume is centred on the origin; the default size covers -1 to 1
    // on each axis. It has no body, so a visitor has to bring one.
    GameObject* zone(Vec3 size = {2, 2, 2}) {
        GameObject* o = w.object("Zone");
        auto* b = o->addComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = true;
        return o;
    }
    // Kinematic, so it stays where a test puts it while still supplying the body that a trigger
    // pair needs.
    GameObject* mover(std::string name, Vec3 at) {
        GameObject* o = w.object(std::move(name));
        o->transform().setPosition(at);
        o->addComponent<SphereCollider>()->radius = 0.25f;
        o->addComponent<Rigidbody>()->isKinematic = true;
        return o;
    }
    std::vector<std::string> step() {
        // Clearing first means the result holds the callbacks of this one frame. Calls to w.frame
        // or w.frames do not clear, so their lines pile up in the trace.
        trace.clear();
        w.frame(kDt, 1);
        return trace;
    }
    using Lines = std::vector<std::string>;
};

TEST_F(PhysicsEventTest, TriggerEnterStayExitReachBothObjects) {
    record(zone(), "zone");
    GameObject* m = mover("Ball", {-5, 0, 0});
    record(m, "ball");
    EXPECT_EQ(step(), Lines{});
    // From x = -5, well outside, to the middle of a zone that ends at x = -1. The whole vector is
    // compared below, so the zone being told before the ball is part of what is checked.
    m->transform().setPosition({0, 0, 0});
    EXPECT_EQ(step(), (Lines{"zone enter Ball", "ball enter Zone"}));
    EXPECT_EQ(step(), (Lines{"zone stay Ball", "ball stay Zone"}));
    EXPECT_EQ(step(), (Lines{"zone stay Ball", "ball stay Zone"}));
    m->transform().setPosition({5, 0, 0});
    EXPECT_EQ(step(), (Lines{"zone exit Ball", "ball exit Zone"}));
    EXPECT_EQ(step(), Lines{});
}

TEST_F(PhysicsEventTest, TwoCollidersOfOneBodyCountSeparatelyAndStaysComeBeforeExits) {
    record(zone({4, 2, 2}), "zone");
    GameObject* ship = w.object("Ship");
    ship->addComponent<Rigidbody>()->isKinematic = true;
    record(ship, "ship");
    GameObject* a = w.object("A", ship);
    a->addComponent<SphereCollider>()->radius = 0.25f;
    GameObject* b = w.object("B", ship);
    // The zone covers x from -2 to 2. B reaches from 1.25 to 1.75, so both child spheres start
    // inside.
    b->transform().setLocalPosition({1.5f, 0, 0});
    b->addComponent<SphereCollider>()->radius = 0.25f;

    Lines first = step();
    EXPECT_EQ(std::count(first.begin(), first.end(), "zone enter A"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "zone enter B"), 1);
    // The recorder sits on the object with the body while the colliders sit on its children. Both
    // enters name the same zone, hence two equal lines.
    EXPECT_EQ(std::count(first.begin(), first.end(), "ship enter Zone"), 2) << "the body's object hears each collider";

    // A now covers -3.25 to -2.75, past the zone's edge at -2, and B covers -1.75 to -1.25, still
    // within it.
    ship->transform().setPosition({-3, 0, 0});  // A at -3 leaves, B at -1.5 stays
    Lines t = step();
    auto stay = std::find(t.begin(), t.end(), "zone stay B");
    auto exit = std::find(t.begin(), t.end(), "zone exit A");
    // Both lines must exist before their positions are compared; an end iterator would make the
    // order check meaningless.
    ASSERT_NE(stay, t.end());
    ASSERT_NE(exit, t.end());
    EXPECT_LT(stay, exit);
    EXPECT_EQ(std::count(t.begin(), t.end(), "zone stay A"), 0);
}

TEST_F(PhysicsEventTest, TriggersNeedABodyOnOneSideAndTheFlagSwitchesAtRunTime) {
    record(zone(), "zone");
    GameObject* rock = w.object("Rock");
    rock->addComponent<SphereCollider>();
    EXPECT_EQ(step(), Lines{}) << "two static colliders never meet";
    // The rock has not moved. Gaining a body is enough to turn the existing overlap into an enter,
    // and disabling that body below turns it into an exit.
    rock->addComponent<Rigidbody>()->isKinematic = true;
    EXPECT_EQ(step(), Lines{"zone enter Rock"});
    rock->getComponent<Rigidbody>()->setEnabled(false);
    EXPECT_EQ(step(), Lines{"zone exit Rock"});

    // A falling crate passes a trigger volume and lands on solid ground once it is solid.
    GameObject* floor = ground();
    auto* floorBox = floor->getComponent<BoxCollider>();
    floorBox->isTrigger = true;
    // At x = 5 the crate is clear of the zone around the origin. Its underside starts 0.1 above
    // the floor, so ending below y = 0 shows that the trigger floor did not hold it.
    GameObject* c = crate({5, 0.6f, 0});
    w.frames(30);
    EXPECT_LT(c->transform().position().y, 0);
    floorBox->isTrigger = false;
    c->transform().setPosition({5, 3, 0});
    w.frames(150);
    EXPECT_NEAR(c->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsEventTest, DisabledColliderExitsAndDestroyedColliderNeverDangles) {
    record(zone({6, 2, 2}), "zone");
    GameObject* a = mover("A", {-1, 0, 0});
    GameObject* b = mover("B", {1, 0, 0});
    step();
    // Only A's collider is switched off. The zone must report A's exit and go on reporting B in
    // the same step.
    a->getComponent<SphereCollider>()->setEnabled(false);
    Lines t = step();
    EXPECT_NE(std::find(t.begin(), t.end(), "zone exit A"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "zone stay B"), t.end());

    w->destroy(b);
    step();  // destroyed at the end of this frame
    t = step();
    // Searching for a space followed by B matches the name at the end of a line, so a late stay or
    // exit for the destroyed object would be caught.
    for (auto& line : t) EXPECT_EQ(line.find(" B"), std::string::npos) << line;
}

TEST_F(PhysicsEventTest, LandingReportsRelativeVelocityFromBeforeTheSolver) {
    GameObject* g = ground();
    auto* groundRec = record(g, "ground");
    GameObject* c = crate({0, 3, 0});
    auto* rec = record(c, "crate");
    auto* probe = c->addComponent<PhysTestVelocityProbe>();
    auto* rb = c->getComponent<Rigidbody>();
    int steps = 0;
    // Stops on the step that delivers the first contact, so the probe and the body still hold that
    // step's values. The cap of 200 ends the loop if no contact ever comes.
    while (rec->entered.empty() && steps < 200) {
        step();
        ++steps;
    }
    ASSERT_EQ(rec->entered.size(), 1u);
    const Collision& hit = rec->entered.front();
    // Other minus this, with this step's gravity already in the falling speed.
    float falling = probe->last.y - kG * kDt;
    // The ground is at rest, so other minus this is 0 - falling. The crate drops 2.5 before
    // touching, which gives about sqrt(2 * 9.81 * 2.5) = 7, hence roughly +7 here and a lower
    // bound of 5 below.
    EXPECT_NEAR(hit.relativeVelocity.y, -falling, 1e-3f);
    EXPECT_GT(hit.relativeVelocity.y, 5.f);
    EXPECT_LT(std::abs(rb->velocity().y), 0.5f * hit.relativeVelocity.y) << "the solver has stopped it since";
    ASSERT_FALSE(hit.contacts.empty());
    for (auto& cp : hit.contacts) {
        // The normal points towards the listener: up for the crate, and down in the ground's copy
        // of the same contact.
        EXPECT_TRUE(approx(cp.normal, vec::up, 1e-3f));
        EXPECT_EQ(cp.thisCollider.get(), c->getComponent<BoxCollider>());
        EXPECT_EQ(cp.otherCollider.get(), g->getComponent<BoxCollider>());
        EXPECT_NEAR(cp.point.y, 0, 0.1f);
    }
    EXPECT_EQ(hit.gameObject.get(), g);
    // The ground has no Rigidbody, so the crate gets an empty handle, while the ground's report
    // below carries the crate's body.
    EXPECT_EQ(hit.rigidbody.get(), nullptr);
    // The impulse is seen from the listener too. The crate is pushed up, so the ground's copy has
    // a negative y.
    EXPECT_GT(hit.impulse.y, 0);

    ASSERT_EQ(groundRec->entered.size(), 1u);
    const Collision& seen = groundRec->entered.front();
    EXPECT_EQ(seen.rigidbody.get(), rb);
    EXPECT_NEAR(seen.relativeVelocity.y, falling, 1e-3f);
    EXPECT_TRUE(approx(seen.contacts.front().normal, vec::down, 1e-3f));
    EXPECT_LT(seen.impulse.y, 0);

    EXPECT_EQ(step(), (Lines{"ground touch Crate", "crate touch Ground"}));
    // Lifting the crate away by hand ends the contact at the next step, and both sides hear it in
    // the same order as before.
    c->transform().setPosition({0, 10, 0});
    EXPECT_EQ(step(), (Lines{"ground part Crate", "crate part Ground"}));
}

TEST_F(PhysicsEventTest, LayerMatrixStopsContactsButNotQueries) {
    LayerMask::setLayerName(8, "Floor");
    LayerMask::setLayerName(9, "Ghost");
    EXPECT_EQ(LayerMask::nameToLayer("Floor"), 8);
    EXPECT_EQ(LayerMask::nameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::layerToName(0), "Default");
    EXPECT_EQ(LayerMask::layerToName(2), "Ignore Raycast");
    EXPECT_EQ(LayerMask::layerToName(40), "");
    EXPECT_EQ(LayerMask::nameToLayer("Nope"), -1);
    // The unknown name adds no bit, so the result is 256 + 512 = 768 and the call does not fail.
    EXPECT_EQ(LayerMask::getMask({"Floor", "Ghost", "Nope"}), (1u << 8) | (1u << 9));

    phys().ignoreLayerCollision(8, 9);
    // Set as (8, 9) and read as (9, 8): the order of the layers does not matter.
    EXPECT_TRUE(phys().getIgnoreLayerCollision(9, 8));
    GameObject* g = ground(8);
    record(g, "ground");
    GameObject* ghost = crate({0, 1, 0}, 9, "Ghost");
    record(ghost, "ghost");
    w.frames(40);
    EXPECT_LT(ghost->transform().position().y, -1.f) << "fell through";
    // w.frames does not clear the trace, so this covers all 40 frames. front() is evaluated only
    // if the check fails, and then there is a line to show.
    EXPECT_TRUE(trace.empty()) << trace.front();
    // The matrix still has 8 and 9 ignoring each other here, but a query goes by its own mask and
    // finds the floor.
    auto hit = phys().raycast({5, 5, 5}, vec::down, 10, LayerMask::bit(8));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject.get(), g);

    // Matrix changes apply to pairs already overlapping as well.
    phys().ignoreLayerCollision(8, 9, false);
    GameObject* solid = crate({3, 1, 0}, 9, "Solid");
    w.frames(100);
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsEventTest, LayerMatrixAppliesPerColliderWithinOneBody) {
    phys().ignoreLayerCollision(8, 9);
    ground(8);
    GameObject* body = w.object("Body");
    body->transform().setPosition({0, 3, 0});
    auto* rb = body->addComponent<Rigidbody>();
    // Keeps the body upright although one of its colliders hangs out at x = 3, so its height can
    // be compared directly.
    rb->constraints = constraints::FreezeRotation;
    GameObject* solid = w.object("Solid", body);
    solid->addComponent<BoxCollider>();
    GameObject* ghost = w.object("Ghost", body);
    ghost->setLayer(9);
    // This box's underside is 1.5 below the body's centre. If it met the floor the body would stop
    // at y = 1.5; resting at 0.5 shows that only the other box counted.
    ghost->transform().setLocalPosition({3, -1, 0});
    ghost->addComponent<BoxCollider>();
    w.frames(150);
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.05f) << "rests on the collider that meets the floor";
}

TEST_F(PhysicsEventTest, LayerMatrixFiltersTriggerEventsPerCollider) {
    phys().ignoreLayerCollision(8, 9);
    GameObject* z = zone({6, 2, 2});
    z->setLayer(8);
    record(z, "zone");
    // One kinematic body with a collider on each layer, both inside the volume.
    GameObject* ship = w.object("Ship");
    ship->addComponent<Rigidbody>()->isKinematic = true;
    GameObject* seen = w.object("Seen", ship);
    seen->addComponent<SphereCollider>()->radius = 0.25f;
    GameObject* hidden = w.object("Hidden", ship);
    hidden->setLayer(9);
    hidden->transform().setLocalPosition({1, 0, 0});
    hidden->addComponent<SphereCollider>()->radius = 0.25f;
    // The ship has no recorder, so the zone's lines are the whole trace.
    EXPECT_EQ(step(), Lines{"zone enter Seen"});
    phys().ignoreLayerCollision(8, 9, false);
    // Nothing moved. Allowing the layer pair makes the overlap begin now, and the new enter is
    // reported ahead of the running stay.
    EXPECT_EQ(step(), (Lines{"zone enter Hidden", "zone stay Seen"}));
}

TEST_F(PhysicsEventTest, ContactsNameTheChildColliderThatTouched) {
    GameObject* g = ground();
    GameObject* body = w.object("Body");
    body->transform().setPosition({0, 2, 0});
    body->addComponent<Rigidbody>()->constraints = constraints::FreezeRotation;
    auto* rec = record(body, "body");
    GameObject* low = w.object("Low", body);
    low->addComponent<BoxCollider>();
    GameObject* high = w.object("High", body);
    // The sphere sits one unit higher than the box, so the box reaches the floor first and has to
    // be the one named in the contact.
    high->transform().setLocalPosition({3, 1, 0});
    high->addComponent<SphereCollider>();
    for (int i = 0; i < 100 && rec->entered.empty(); ++i) step();
    ASSERT_EQ(rec->entered.size(), 1u);
    const Collision& c = rec->entered.front();
    EXPECT_EQ(c.gameObject.get(), g);
    ASSERT_FALSE(c.contacts.empty());
    for (auto& cp : c.contacts) EXPECT_EQ(cp.thisCollider.get(), low->getComponent<BoxCollider>());
    EXPECT_EQ(c.collider.get(), g->getComponent<BoxCollider>());
}

TEST_F(PhysicsEventTest, TriggerRidingOnAFallingBodyMeetsWhatItPasses) {
    GameObject* post = w.object("Post");
    post->transform().setPosition({0, -5, 0});
    // The post covers x from -0.5 to 0.5 and y from -6 to -4. At x = 1.2 the ship's own sphere
    // starts at x = 1.0 and misses it, while the sensor of radius 1 reaches in to x = 0.2.
    post->addComponent<BoxCollider>()->size = {1, 2, 1};
    GameObject* ship = w.object("Ship");
    ship->addComponent<Rigidbody>();
    ship->addComponent<SphereCollider>()->radius = 0.2f;
    record(ship, "ship");
    GameObject* sensor = w.object("Sensor", ship);
    auto* s = sensor->addComponent<SphereCollider>();
    s->radius = 1;
    s->isTrigger = true;
    record(sensor, "sensor");
    // Keep the body clear of the post: it passes beside it, the sensor sweeps over it.
    ship->transform().setPosition({1.2f, 0, 0});
    // step() empties the trace each time, so the lines are gathered here to search the whole fall.
    Lines all;
    for (int i = 0; i < 80; ++i) {
        auto t = step();
        all.insert(all.end(), t.begin(), t.end());
    }
    EXPECT_NE(std::find(all.begin(), all.end(), "sensor enter Post"), all.end());
    // The sensor is a child collider of the ship's body, so the ship's object hears the trigger as
    // well as the sensor's own object.
    EXPECT_NE(std::find(all.begin(), all.end(), "ship enter Post"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "sensor exit Post"), all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), "ship hit Post"), 0) << "the body itself never touched it";
}

TEST_F(PhysicsEventTest, IgnoredColliderPairsPassThrough) {
    GameObject* g = ground();
    GameObject* c = crate({0, 1, 0});
    // The pair is given as crate and ground and read back the other way round, so the setting has
    // to be symmetric.
    phys().ignoreCollision(*c->getComponent<BoxCollider>(), *g->getComponent<BoxCollider>());
    EXPECT_TRUE(phys().getIgnoreCollision(*g->getComponent<BoxCollider>(), *c->getComponent<BoxCollider>()));
    w.frames(40);
    EXPECT_LT(c->transform().position().y, -1.f);
}

TEST_F(PhysicsEventTest, CallbacksMayDestroyAndPushWithoutDanglingCalls) {
    GameObject* g = ground();
    auto* groundRec = record(g, "ground");
    GameObject* c = crate({0, 1, 0});
    auto* rec = record(c, "crate");
    // Same height as the first crate, so both land in the same step and the second one is involved
    // while callbacks are already destroying things.
    GameObject* other = crate({3, 1, 0}, 0, "Other");
    record(other, "other");
    rec->onEnter = [&](const Collision& col) {
        w->destroyImmediate(col.gameObject.get());  // the ground, in the middle of delivery
        c->getComponent<Rigidbody>()->addForce({0, 20, 0}, ForceMode::VelocityChange);
    };
    // This is the deferred destroy, in contrast to the immediate one above. It has to run before
    // the crate's callback removes the ground, and the check on "Other" shows that it did.
    groundRec->onEnter = [&](const Collision&) { w->destroy(other); };
    for (int i = 0; i < 60 && rec->entered.empty(); ++i) step();
    ASSERT_EQ(rec->entered.size(), 1u);
    EXPECT_EQ(w->find("Ground"), nullptr);
    step();
    // One step of gravity takes only about 0.2 from the push of 20, so a value above 10 means the
    // force was kept and not lost in the callback.
    EXPECT_GT(c->getComponent<Rigidbody>()->velocity().y, 10.f) << "the push applied at the next step";
    EXPECT_EQ(w->find("Other"), nullptr);
    w.frames(20);
    // Covers the last step() and the 20 frames after it: no stay, and not even an exit, may name
    // the destroyed ground.
    for (auto& line : trace) EXPECT_EQ(line.find("Ground"), std::string::npos) << line;
}

// Registered classes: physics sends each contact callback only to classes that have it.
class PhysTestToucher : public Component {
public:
    std::vector<std::string> heard;
    void onCollisionEnter(const Collision& c) override { heard.push_back("hit " + c.gameObject->name); }
    void onCollisionStay(const Collision& c) override {
        // Repeated touches from the same object are folded into one entry, so the tests do not
        // depend on how many steps a contact lasts.
        if (heard.empty() || heard.back() != "touch " + c.gameObject->name) heard.push_back("touch " + c.gameObject->name);
    }
    void onCollisionExit(const Collision& c) override { heard.push_back("part " + c.gameObject->name); }
};
// Has no stay callback, so it hears just the two ends of an overlap.
class PhysTestVisitorLog : public Component {
public:
    std::vector<std::string> heard;
    void onTriggerEnter(Collider& o) override { heard.push_back("enter " + o.gameObject().name); }
    void onTriggerExit(Collider& o) override { heard.push_back("exit " + o.gameObject().name); }
};

TEST_F(PhysicsEventTest, ListenersAddedWhileTouchingHearTheContactFromTheNextStep) {
    pf::registerClass<PhysTestToucher>("PhysTestToucher");
    pf::registerClass<PhysTestVisitorLog>("PhysTestVisitorLog");
    GameObject* g = ground();
    GameObject* c = crate({0, 0.5f, 0});
    GameObject* z = zone({4, 4, 4});
    w.frames(50);  // resting on the ground, inside the zone, nobody listening
    auto* toucher = c->addComponent<PhysTestToucher>();
    auto* visitor = c->addComponent<PhysTestVisitorLog>();
    auto* groundSide = g->addComponent<PhysTestToucher>();
    // The first of these steps brings the hit, the later ones touches, which the listener folds
    // into one.
    w.frames(3);
    EXPECT_EQ(toucher->heard, (Lines{"hit Ground", "touch Ground"})) << "a late listener starts with an enter";
    EXPECT_EQ(groundSide->heard, (Lines{"hit Crate", "touch Crate"}));
    EXPECT_TRUE(visitor->heard.empty()) << "trigger membership is kept for everyone: no second enter";
    // High enough to leave both the ground and the zone, whose top is at y = 2. The visitor then
    // hears an exit without ever having heard an enter.
    c->transform().setPosition({0, 10, 0});
    w.frame();
    EXPECT_EQ(toucher->heard.back(), "part Ground");
    EXPECT_EQ(groundSide->heard.back(), "part Crate");
    EXPECT_EQ(visitor->heard, Lines{"exit Zone"});
    (void)z;
}

TEST_F(PhysicsEventTest, TriggerCallbackDestroyingTheVisitor) {
    GameObject* z = zone();
    auto* zr = record(z, "zone");
    // The zone is told first, so the ball is destroyed between the two callbacks of one pair. The
    // next step must not report an exit for it either.
    zr->onTrigger = [&](Collider& other) { w->destroyImmediate(&other.gameObject()); };
    GameObject* m = mover("Ball", {0, 0, 0});
    record(m, "ball");
    Lines t = step();
    EXPECT_EQ(t, Lines{"zone enter Ball"}) << "the ball was gone before its own callback";
    EXPECT_EQ(step(), Lines{});
}

}  // namespace
