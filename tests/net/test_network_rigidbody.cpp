// Networked bodies: pushes on every peer, the state record, its bounds and transit delay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ManagedGame.h"
#include "net/NetLimits.h"
#include "net/NetworkRigidbody.h"
#include "net/NetworkRigidbodySync.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/net/NetworkView.h"

namespace {

using net::NetworkRigidbody;
using net::NetworkRigidbodySync;
using pf::Vec3;
using wpt::ManagedGame;

// The length of one physics step in seconds, used to work out by hand how far a body gets in a
// frame.
constexpr float kDt = 0.02f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A free body with both components and a view observing the sync, built in code.
struct BodyWorld {
    wpt::TestWorld t;
    pf::World& w = t.world();
    pf::GameObject* o;
    pf::Rigidbody* rb;
    NetworkRigidbody* push;
    NetworkRigidbodySync* sync;
    // Everything is put together in code without a level or a connection, so the body acts locally
    // and the tests play the network's part by calling the sync component themselves.
    explicit BodyWorld(bool kinematic = false) {
        pf::log::setEcho(false);
        o = w.createObject("Crate");
        auto* view = o->addComponent<pf::net::NetworkView>();
        o->addComponent<pf::BoxCollider>();
        rb = o->addComponent<pf::Rigidbody>();
        // Without gravity, velocity and position change through nothing but the pushes and states
        // a test applies, so exact values can be expected.
        rb->useGravity = false;
        rb->isKinematic = kinematic;
        push = o->addComponent<NetworkRigidbody>();
        sync = o->addComponent<NetworkRigidbodySync>();
        // Has to happen before the first frame, in which the sync component looks for a view
        // observing it and warns when there is none.
        view->setObserved(sync);
        t.frame();
    }
    // A state as the network hands it over, sent `age` seconds ago.
    pf::net::StateStream received(std::vector<pf::Value> values) { return pf::net::StateStream(std::move(values)); }
    // Hands the sync component a record stamped age seconds before the network's present time. A
    // negative age gives a stamp in the future. The stream's failure flag is kept until the next
    // read, as the stream itself ends with the call.
    void read(std::vector<pf::Value> values, double age = 0) {
        auto s = received(std::move(values));
        double now = pf::net::Network::of(w).time();
        sync->onSerializeState(s, pf::MessageSource{{1}, now - age, {}, true});
        lastFailed = s.failed();
    }
    // Lets the component write into an empty stream and returns the number of values: 4 for
    // position, rotation, velocity and spin, 2 for a kinematic body, 0 when nothing is due.
    size_t written() {
        pf::net::StateStream s;
        sync->onSerializeState(s, pf::MessageSource{});
        return s.count();
    }
    bool lastFailed = false;
};

TEST(NetworkRigidbodyOffline, PushesActAtOnceAndSendNothing) {
    BodyWorld b;
    b.push->SetVelocity({1, 2, 3});
    EXPECT_TRUE(pf::approx(b.rb->velocity(), {1, 2, 3}));
    // Applied at the centre of mass, so that the force turns nothing and goes entirely into
    // velocity. One step adds 100 * 0.02 = 2 to the 3 along z, giving 5.
    b.push->AddForceAtPosition({0, 0, 100}, b.rb->worldCenterOfMass());
    b.t.frame();
    EXPECT_NEAR(b.rb->velocity().z, 3 + 100 * kDt, 1e-3f) << "a continuous force for one step";
    // The body is stopped so that the explosion is measured alone. Its centre lies one unit on the
    // negative x side, so the push must go along positive x.
    b.rb->setVelocity({0, 0, 0});
    b.push->AddExplosionForce(50, b.rb->position() + Vec3(-1, 0, 0), 10, 0);
    b.t.frame();
    EXPECT_GT(b.rb->velocity().x, 0.5f);
    EXPECT_EQ(pf::net::Network::of(b.w).stats().messagesSent, 0u);
}

TEST(NetworkRigidbodyOffline, PushesThatAreNotFiniteOrOutOfBoundsMoveNothing) {
    struct Case {
        const char* what;
        std::function<void(NetworkRigidbody&)> push;
    };
    // The cases cover each kind of push with values that are not finite and with finite ones
    // outside the bounds. The second kind matters too, since huge but finite numbers would pass a
    // plain test for NaN and infinity.
    const Case cases[] = {
        {"NaN velocity", [](NetworkRigidbody& p) { p.SetVelocity({kNaN, 0, 0}); }},
        {"velocity past the bound", [](NetworkRigidbody& p) { p.SetVelocity({net::limits::kMaxSpeed * 2, 0, 0}); }},
        {"infinite force", [](NetworkRigidbody& p) { p.AddForceAtPosition({0, INFINITY, 0}, {0, 0, 0}); }},
        {"force at a point past the world", [](NetworkRigidbody& p) { p.AddForceAtPosition({1, 0, 0}, {0, 1e9f, 0}); }},
        {"explosion of huge strength", [](NetworkRigidbody& p) { p.AddExplosionForce(1e20f, {0, 0, 0}, 5, 0); }},
        {"explosion with a NaN radius", [](NetworkRigidbody& p) { p.AddExplosionForce(10, {0, 0, 0}, kNaN, 0); }},
        {"explosion with a negative radius", [](NetworkRigidbody& p) { p.AddExplosionForce(10, {0, 0, 0}, -1, 0); }},
    };
    for (const Case& c : cases) {
        // A new body for each case, so that one bad push getting through cannot spoil the cases
        // after it.
        BodyWorld b;
        c.push(*b.push);
        b.t.frame();
        EXPECT_TRUE(pf::approx(b.rb->velocity(), {0, 0, 0})) << c.what;
        EXPECT_TRUE(pf::approx(b.rb->position(), {0, 0, 0})) << c.what;
    }
}

TEST(NetworkRigidbodyOffline, FindKnowsOnlyBodiesAlreadyLookedUp) {
    BodyWorld b;
    EXPECT_EQ(NetworkRigidbody::Find(b.rb), nullptr) << "not looked up before any push";
    // A push of zero changes nothing about the motion, but it makes the component look up its body
    // and enter itself in the list that Find searches.
    b.push->SetVelocity({0, 0, 0});
    EXPECT_EQ(NetworkRigidbody::Find(b.rb), b.push);
    pf::GameObject* plain = b.w.createObject("Plain");
    EXPECT_EQ(NetworkRigidbody::Find(plain->addComponent<pf::Rigidbody>()), nullptr);
    EXPECT_EQ(NetworkRigidbody::Find(nullptr), nullptr);
    b.w.destroy(b.o);
    b.t.frame();
    // The entry has to leave with the object; otherwise Find could return a pointer to a destroyed
    // component.
    EXPECT_TRUE(NetworkRigidbody::mList(b.w).empty());
}

TEST(NetworkRigidbodySyncState, TheOwnerWritesAsOftenAsItsFrequencySays) {
    struct Case {
        // The numbers are values written per call: three calls at rest, then two after a collision
        // begins. OnStart writes once and never again, OnCollision once more after each contact
        // event, and Frequent on each call.
        NetworkRigidbodySync::UpdateFrequency frequency;
        std::vector<size_t> atRest, afterCollision;
    };
    using F = NetworkRigidbodySync::UpdateFrequency;
    const Case cases[] = {
        {F::OnStart, {4, 0, 0}, {0, 0}},
        {F::OnCollision, {4, 0, 0}, {4, 0}},
        {F::Frequent, {4, 4, 4}, {4, 4}},
    };
    for (const Case& c : cases) {
        BodyWorld b;
        b.sync->updateFrequency = c.frequency;
        std::vector<size_t> rest, hit;
        for (int i = 0; i < 3; ++i) rest.push_back(b.written());
        // The collision is empty, as the event itself is what arms the next write. The second
        // write afterwards shows that it is used up by one.
        b.sync->onCollisionEnter(pf::Collision{});
        for (int i = 0; i < 2; ++i) hit.push_back(b.written());
        EXPECT_EQ(rest, c.atRest) << int(c.frequency);
        EXPECT_EQ(hit, c.afterCollision) << int(c.frequency);
        b.sync->onCollisionExit(pf::Collision{});
        EXPECT_EQ(b.written(), c.frequency == F::OnStart ? 0u : 4u) << "a collision's end arms a write too";
    }
    BodyWorld kinematic(true);
    // Velocity and spin are left out for a kinematic body, which is why a receiver has to accept
    // records of two vectors as well as four.
    EXPECT_EQ(kinematic.written(), 2u) << "position and rotation only";
}

TEST(NetworkRigidbodySyncState, ACopyIsExtrapolatedOverTheClampedTransitDelay) {
    struct Case {
        const char* what;
        double age;
        float expectedDelay;
    };
    // The delay is the present time minus the stamp, held between 0 and kMaxTransitDelay. NaN
    // needs its own case, because comparisons with it are false and a simple clamp may let it
    // through; here it counts as no delay.
    const Case cases[] = {
        {"a tenth of a second", 0.1, 0.1f},
        {"no delay", 0, 0},
        {"a stamp from the far future", -1e6, 0},
        {"a stamp from the far past", 1e6, net::limits::kMaxTransitDelay},
        {"a stamp that is not a number", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        BodyWorld b;
        // Starts at -1, which no clamped delay can be, so a subscriber that was never called is
        // not mistaken for a delay of 0.
        float heard = -1;
        b.sync->subscribe(b.sync, [&](float d) { heard = d; });
        // For an age of 0.1 the body is placed at 2 + 10 * 0.1 = 3 and the following step adds 10
        // * 0.02, so it ends at 3.2.
        b.read({Vec3(2, 0, 0), Vec3(0, 90, 0), Vec3(10, 0, 0), Vec3(0, 0, 0)}, c.age);
        EXPECT_FALSE(b.lastFailed) << c.what;
        EXPECT_NEAR(heard, c.expectedDelay, 1e-4f) << c.what;
        EXPECT_TRUE(pf::approx(b.rb->velocity(), {10, 0, 0})) << c.what;
        b.t.frame();
        // Placed at the received position moved by the delay, then one step at 10 m/s.
        EXPECT_NEAR(b.rb->position().x, 2 + 10 * c.expectedDelay + 10 * kDt, 1e-3f) << c.what;
        EXPECT_NEAR(pf::eulerAngles(b.rb->rotation()).y, 90, 1e-2f) << c.what;
    }
}

TEST(NetworkRigidbodySyncState, AKinematicCopyIsPlacedDirectlyAndSpinIsExtrapolated) {
    BodyWorld k(true);
    k.read({Vec3(1, 2, 3), Vec3(0, 45, 0)}, 0.2);
    EXPECT_TRUE(pf::approx(k.rb->position(), {1, 2, 3})) << "at once, no step needed";
    EXPECT_NEAR(pf::eulerAngles(k.rb->rotation()).y, 45, 1e-3f);
    // The velocity in this record is read but not used: extrapolated over 0.2 seconds, 5 units per
    // second would have put the body at 5 instead of 4.
    k.read({Vec3(4, 2, 3), Vec3(0, 45, 0), Vec3(5, 0, 0), Vec3(0, 0, 0)}, 0.2);
    EXPECT_TRUE(pf::approx(k.rb->position(), {4, 2, 3})) << "a simulated owner's record, read whole, placed as is";

    BodyWorld spin;
    spin.read({Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0)}, 0.1);
    // The spin just received is taken away before the step, so the angle measured comes from the
    // extrapolation alone: 1 radian per second over 0.1 seconds is about 5.73 degrees.
    spin.rb->setAngularVelocity({0, 0, 0});
    spin.t.frame();
    EXPECT_NEAR(pf::eulerAngles(spin.rb->rotation()).y, 0.1f * 57.29578f, 1e-2f);

    BodyWorld placed;
    // The velocity runs along z and the placement along x, so the step's own movement does not
    // disturb the position checked.
    placed.rb->setVelocity({0, 0, 1});
    placed.read({Vec3(5, 0, 0), Vec3(0, 0, 0)});
    placed.t.frame();
    EXPECT_NEAR(placed.rb->position().x, 5, 1e-4f) << "a kinematic owner's record places a simulated copy";
    EXPECT_TRUE(pf::approx(placed.rb->velocity(), {0, 0, 1})) << "and keeps its velocity";
}

TEST(NetworkRigidbodySyncState, RecordsOfAnyOtherLengthOrWithBadValuesAreRefused) {
    // The vector p lies away from the origin, where the body starts, so a record that is refused
    // but partly applied shows up in the position check.
    const Vec3 p(1, 1, 1), z(0, 0, 0);
    struct Case {
        const char* what;
        std::vector<pf::Value> values;
    };
    // The accepted lengths are 2 and 4, so the counts 0, 1, 3 and 5 lie around them. Six floats
    // hold as many numbers as two vectors but are of the wrong type. The later cases have a valid
    // length and a single bad value, and the whole record is still refused.
    const Case cases[] = {
        {"empty", {}},
        {"one vector", {p}},
        {"three vectors", {p, z, z}},
        {"five vectors", {p, z, z, z, z}},
        {"floats instead of vectors", {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}},
        {"a string", {std::string("p"), z}},
        {"NaN position", {Vec3(kNaN, 0, 0), z}},
        {"position past the world", {Vec3(0, 2e6f, 0), z}},
        {"infinite rotation", {p, Vec3(0, INFINITY, 0)}},
        {"velocity past the bound", {p, z, Vec3(5000, 0, 0), z}},
        {"NaN spin", {p, z, z, Vec3(0, kNaN, 0)}},
    };
    for (const Case& c : cases) {
        BodyWorld b;
        wpt::BroadcastProbe* probe = b.o->addComponent<wpt::BroadcastProbe>();
        b.read(c.values, 0.1);
        EXPECT_TRUE(b.lastFailed) << c.what;
        b.t.frame();
        EXPECT_TRUE(pf::approx(b.rb->position(), {0, 0, 0})) << c.what;
        EXPECT_TRUE(pf::approx(b.rb->velocity(), {0, 0, 0})) << c.what;
        EXPECT_EQ(probe->clientBodies, 0) << c.what << ": a refused state announces nothing";
    }
}

TEST(NetworkRigidbodySyncState, TheFirstReceivedStateAnnouncesItselfOnce) {
    BodyWorld b;
    auto* probe = b.o->addComponent<wpt::BroadcastProbe>();
    // Three accepted states in a row give one announcement, so listeners can treat it as the
    // moment the copy becomes live.
    for (int i = 0; i < 3; ++i) b.read({Vec3(0, 0, 0), Vec3(0, 0, 0)});
    EXPECT_EQ(probe->clientBodies, 1);
    int calls = 0;
    pf::GameObject* listener = b.w.createObject("Listener");
    auto* owner = listener->addComponent<wpt::BroadcastProbe>();
    // A subscription is tied to a component, which serves both to cancel it and to end it when
    // that component is destroyed.
    b.sync->subscribe(owner, [&](float) { ++calls; });
    b.read({Vec3(0, 0, 0), Vec3(0, 0, 0)});
    b.sync->unsubscribe(owner);
    b.read({Vec3(0, 0, 0), Vec3(0, 0, 0)});
    // Subscribed a second time so that the destruction has something to end. Of the three states
    // read since the first subscription, just the first finds a live subscriber.
    b.sync->subscribe(owner, [&](float) { ++calls; });
    b.w.destroy(listener);
    b.t.frame();
    b.read({Vec3(0, 0, 0), Vec3(0, 0, 0)});
    EXPECT_EQ(calls, 1) << "unsubscribed and destroyed subscribers hear nothing";
}

TEST(NetworkRigidbodySyncState, WithoutAnObservingViewItWarnsAndStays) {
    wpt::TestWorld t;
    pf::log::setEcho(false);
    pf::log::clear();
    pf::GameObject* o = t->createObject("Loose");
    // The object does have a view, but with synchronisation off and nothing set as observed, so
    // the mere presence of a view does not satisfy the check.
    o->addComponent<pf::net::NetworkView>()->stateSynchronization = pf::net::SyncMode::Off;
    o->addComponent<pf::Rigidbody>();
    o->addComponent<NetworkRigidbodySync>();
    t.frame();
    EXPECT_TRUE(pf::log::contains("NetworkRigidbodySync  on Loose needs to have a Linkbox observing it"));
    // Unlike the network manager in the same situation, the component is not removed.
    EXPECT_NE(o->getComponent<NetworkRigidbodySync>(), nullptr);
}

// ---- over the network ----------------------------------------------------------------

pf::GameObject* ball(pf::World& w) { return w.find("Ball"); }
// These helpers do not check for null, so they can be used once a level that holds the ball is
// loaded in the given world.
pf::Rigidbody* ballBody(pf::World& w) { return ball(w)->getComponent<pf::Rigidbody>(); }
NetworkRigidbody* ballPush(pf::World& w) { return ball(w)->getComponent<NetworkRigidbody>(); }

TEST(NetworkRigidbodyNetwork, APushReachesEveryCopyAndStateKeepsThemTogether) {
    ManagedGame g(2);
    g.start("Arena");
    g.step(30);
    // The push comes from a client although the ball is the server's, and must still reach all
    // three copies.
    ballPush(g.client(0))->SetVelocity({0, 0, 4});
    g.step(1);
    for (pf::World* w : {&g.server(), &g.client(0), &g.client(1)})
        EXPECT_NEAR(ballBody(*w)->velocity().z, 4, 0.3f) << "every peer applied the push";
    g.step(60);
    // The server's position is the reference, because the server owns the ball and sends its state
    // to the clients.
    Vec3 truth = ballBody(g.server())->position();
    EXPECT_GT(truth.z, 9.f);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT(pf::distance(ballBody(g.client(i))->position(), truth), 0.3f) << "the server's state leads the copies";
}

TEST(NetworkRigidbodyNetwork, KinematicBodiesTakeVelocityButNoForceOnEveryPeer) {
    ManagedGame g(1);
    g.start("Arena");
    // The flag is set by hand on both peers, as it is not part of the state record.
    for (pf::World* w : {&g.server(), &g.client(0)}) ballBody(*w)->isKinematic = true;
    ballPush(g.client(0))->AddForceAtPosition({0, 0, 1000}, ballBody(g.client(0))->position());
    // The steps give the force time to reach the server, so that zero velocity there means it was
    // ignored and not still on its way.
    g.step(3);
    for (pf::World* w : {&g.server(), &g.client(0)}) EXPECT_TRUE(pf::approx(ballBody(*w)->velocity(), {0, 0, 0}));
    ballPush(g.client(0))->SetVelocity({1, 0, 0});
    g.step(1);
    for (pf::World* w : {&g.server(), &g.client(0)}) {
        EXPECT_FALSE(ballBody(*w)->isKinematic) << "made simulated on every peer";
        EXPECT_NEAR(ballBody(*w)->velocity().x, 1, 0.3f) << "less what the floor took";
    }
}

TEST(NetworkRigidbodyNetwork, APushAtAViewGoingAwayIsDroppedBySender) {
    ManagedGame g(1);
    g.start("Arena");
    auto* view = ball(g.client(0))->getComponent<pf::net::NetworkView>();
    // The view is entered in the sender's list of destroyed views while the ball itself still
    // exists, which is the state between asking for a destruction and its completion.
    net::NetworkManager::shared(g.client(0)).mDestroyed.push_back({0, view->viewId()});
    uint64_t sent = g.net(g.client(0)).stats().messagesSent;
    ballPush(g.client(0))->SetVelocity({0, 0, 4});
    // Checked without a step, since the push is dropped inside the call. The local copy must not
    // move either, or it would run apart from the others.
    EXPECT_EQ(g.net(g.client(0)).stats().messagesSent, sent);
    EXPECT_TRUE(pf::approx(ballBody(g.client(0))->velocity(), {0, 0, 0}));
}

}  // namespace
