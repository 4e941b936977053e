// A hostile client beside two honest ones, speaking the game's own messages: wrong senders,
// other players' ids and objects, unknown levels, bad names, pushes and states out of bounds,
// floods. Nothing it sends that fails a check is executed or relayed, and the honest peers'
// lists, bodies and the shared prop stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ManagedGame.h"
#include "net/NetworkRigidbody.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/net/NetworkView.h"
#include "platform/net/Wire.h"

namespace {

using net::NetworkManager;
using pf::PlayerHandle;
using pf::Value;
using pf::Vec3;
using pf::net::Channel;
using pf::net::Drop;
using wpt::ManagedGame;

using Records = std::vector<std::pair<int, std::string>>;
// Keeps ids and names in list order, so comparing two snapshots also catches a reordered list.
Records records(pf::World& w) {
    Records out;
    for (auto& p : NetworkManager::players(w)) out.emplace_back(p.id, p.name);
    return out;
}

pf::ViewId viewOf(pf::GameObject* o) { return o->getComponent<pf::net::NetworkView>()->viewId(); }

// Two managed clients and one raw peer in a running arena. The raw peer sends hand-built messages
// through call() and send(), and the tests judge by the drop counters of the server and the
// clients and by the snapshots taken here.
struct Hostile {
    ManagedGame g{2};
    // Built from the hub inside g, so g has to be declared first.
    wpt::RawPeer bad{g.game.hub};
    pf::ViewId manager, ball, honestBody;
    std::vector<pf::net::Message> heard;  // what the hostile peer was sent
    Records serverList, clientList;

    // The honest lists are complete before the raw peer joins, and the snapshots are taken after
    // it has joined, so they include its record. A later difference then comes from what a test
    // sends.
    Hostile() {
        g.start("Arena");
        EXPECT_TRUE(bad.join(g.game));
        g.step(5);
        listen();
        manager = viewOf(&g.manager(g.server()).gameObject());
        ball = viewOf(g.server().find("Ball"));
        for (pf::GameObject* o : g.server().objects())
            if (o->name == "Body(Clone)" && viewOf(o).owner() == g.net(g.client(0)).localPlayer()) honestBody = viewOf(o);
        EXPECT_TRUE(bool(honestBody));
        g.step(3);
        listen();
        serverList = records(g.server());
        clientList = records(g.client(0));
        // Counters restart once the joining is over, so a test can expect a client's total to be
        // exactly 0.
        for (size_t i = 0; i < 2; ++i) g.net(g.client(i)).resetStats();
        g.net(g.server()).resetStats();
    }
    // Takes the events already stored, then those still to be drained, and adds the ones that
    // decode to heard. Other event types and undecodable data are skipped. The stored list is
    // cleared explicitly because a moved-from container's contents are unspecified.
    void listen() {
        auto events = std::move(bad.received);
        bad.received.clear();
        for (auto& e : bad.drain()) events.push_back(std::move(e));
        for (auto& e : events) {
            pf::net::Message m;
            std::string error;
            if (e.type == pf::net::TransportEvent::Type::Received && pf::net::decodeMessage(e.data, m, error))
                heard.push_back(std::move(m));
        }
    }
    // Finds the raw peer by its network handle rather than by name; -1 means the server has not
    // listed it. The cast is there because server() is not const, and the list is only read.
    int badId() const {
        for (auto& p : NetworkManager::players(const_cast<ManagedGame&>(g).server()))
            if (p.net == bad.me) return p.id;
        return -1;
    }
    // Aimed at everyone by default, so a call the server let through would reach the honest
    // clients too and show up in their state.
    void call(pf::ViewId view, std::string name, std::vector<Value> args,
              pf::net::Target target = pf::net::Target::All) {
        pf::net::CallMsg c;
        c.view = view;
        c.target = target;
        c.name = std::move(name);
        c.args = std::move(args);
        send(Channel::Reliable, c);
    }
    // At the current level: anything older is dropped before any other check.
    void send(Channel ch, pf::net::Body body, double stamp = 0) {
        bad.send(ch, std::move(body), {-2}, g.net(g.server()).levelPrefix(), stamp);
    }
    Vec3 ballVelocity(pf::World& w) { return w.find("Ball")->getComponent<pf::Rigidbody>()->velocity(); }
};

// Sends each message alone and expects the matching server counter to rise by exactly one, which
// shows that the message arrived and was refused for the expected reason. The clients are checked
// at the end, once for all cases.
TEST(NetworkHostile, TheGamesMessagesFromTheWrongSenderOrWithBadValuesReachNobody) {
    Hostile h;
    const int me = h.badId();
    ASSERT_GT(me, 0);
    // One byte over the limit, the shortest name that must be refused.
    const std::string longName(NetworkManager::kMaxPlayerNameBytes + 1, 'a');
    struct Case {
        const char* what;
        pf::ViewId view;
        const char* name;
        std::vector<Value> args;
    };
    // Renames that use the sender's own id have only the name at fault, while the one with id 1 is
    // at fault for whose record it touches. The pushes on the ball use a call name and argument
    // types the handler takes, so only the values can cause the refusal.
    const Case cases[] = {
        {"an id handed out by a client", h.manager, "ClientSetID", {Value(5)}},
        {"a player added by a client", h.manager, "ClientAddPlayer",
         {Value(50), Value(std::string("ghost")), Value(PlayerHandle{50})}},
        {"a player removed by a client", h.manager, "ClientRemovePlayer", {Value(1)}},
        {"another player's name", h.manager, "GenericSetPlayerName", {Value(1), Value(std::string("Hacked"))}},
        {"a name with control characters", h.manager, "GenericSetPlayerName", {Value(me), Value(std::string("\x1b[2J"))}},
        {"a name past the bound", h.manager, "GenericSetPlayerName", {Value(me), Value(longName)}},
        {"a level change from a client", h.manager, "GenericLoadLevel", {Value(std::string("Arena2")), Value(9)}},
        {"an unknown level", h.manager, "GenericLoadLevel", {Value(std::string("../../etc/passwd")), Value(9)}},
        {"another player's object recorded as destroyed", h.manager, "OnRemoteDestroy", {Value(h.honestBody)}},
        {"the server's prop recorded as destroyed", h.manager, "OnRemoteDestroy", {Value(h.ball)}},
        {"a velocity past the bound", h.ball, "OnSetVelocity", {Value(Vec3(1e9f, 0, 0))}},
        {"a force past the bound", h.ball, "OnAddForceAtPosition", {Value(Vec3(0, 1e30f, 0)), Value(Vec3(0, 0, 8))}},
        {"a force at a point past the world", h.ball, "OnAddForceAtPosition", {Value(Vec3(0, 1, 0)), Value(Vec3(0, 0, 1e8f))}},
        {"an explosion with a negative radius", h.ball, "OnAddExplosionForce",
         {Value(100.f), Value(Vec3(0, 0, 8)), Value(-5.f), Value(0.f)}},
        {"an explosion of huge strength", h.ball, "OnAddExplosionForce",
         {Value(1e30f), Value(Vec3(0, 0, 8)), Value(5.f), Value(0.f)}},
    };
    for (const Case& c : cases) {
        uint64_t before = h.g.net(h.g.server()).stats().droppedFor(Drop::NotAllowed);
        h.call(c.view, c.name, c.args);
        h.g.step(2);
        EXPECT_EQ(h.g.net(h.g.server()).stats().droppedFor(Drop::NotAllowed), before + 1) << c.what;
    }
    // The engine's own checks hold for the game's messages too.
    struct Other {
        const char* what;
        pf::net::Body body;
        Drop reason;
    };
    const Other others[] = {
        {"the destruction of another player's body", pf::net::DestroyMsg{h.honestBody}, Drop::ForeignView},
        {"state for the server's prop", pf::net::StateMsg{h.ball, 1, {Value(Vec3(9, 9, 9)), Value(Vec3(0, 0, 0))}},
         Drop::ForeignView},
        {"a call of no handler", pf::net::CallMsg{h.manager, pf::net::Target::All, {}, "Explode", {}}, Drop::UnknownName},
        {"a push with the wrong arguments", pf::net::CallMsg{h.ball, pf::net::Target::All, {}, "OnSetVelocity", {Value(1)}},
         Drop::BadArguments},
    };
    for (const Other& o : others) {
        uint64_t before = h.g.net(h.g.server()).stats().droppedFor(o.reason);
        // State travels on the unreliable channel and the rest on the reliable one. The type has
        // to be tested as well as the reason, because the destruction also expects ForeignView.
        h.send(o.reason == Drop::ForeignView && std::holds_alternative<pf::net::StateMsg>(o.body) ? Channel::Unreliable
                                                                                                        : Channel::Reliable,
                   o.body);
        h.g.step(2);
        EXPECT_EQ(h.g.net(h.g.server()).stats().droppedFor(o.reason), before + 1) << o.what;
    }
    // Gives a message relayed by mistake time to reach the clients before their state is compared.
    h.g.step(3);
    EXPECT_EQ(records(h.g.server()), h.serverList);
    EXPECT_EQ(records(h.g.client(0)), h.clientList);
    for (size_t i = 0; i < 2; ++i) {
        pf::World& w = h.g.client(i);
        EXPECT_EQ(h.g.net(w).stats().droppedTotal(), 0u) << "client " << i << ": nothing rejected was relayed";
        EXPECT_EQ(w.scenes().loadedLevelName(), "Arena");
        EXPECT_EQ(NetworkManager::shared(w).mLevelCounter, 1);
        EXPECT_TRUE(NetworkManager::shared(w).mDestroyed.empty());
        EXPECT_LT(pf::magnitude(h.ballVelocity(w)), 1.f) << "the prop was not thrown";
        EXPECT_NE(h.g.net(w).findView(h.honestBody), nullptr);
    }
    EXPECT_EQ(NetworkManager::GetPlayer(h.g.server(), me)->name, NetworkManager::kAnonymous);
}

// The sender owns this body, so ownership cannot be the reason for a refusal and the record's
// contents decide.
TEST(NetworkHostile, AHostileBodysStateIsCheckedAndItsStampCannotThrowACopy) {
    Hostile h;
    // The hostile peer makes a body of its own, as any player may.
    pf::net::CreateMsg create{pf::ViewId::make(h.bad.me, 1), 1, 0, "Body", {0, 1, 0}, pf::identity()};
    h.send(Channel::Reliable, create);
    h.g.step(3);
    pf::ViewId body = create.firstView;
    // Stops here if a copy is missing, because positionOn uses the view without a null check.
    for (size_t i = 0; i < 2; ++i) ASSERT_NE(h.g.net(h.g.client(i)).findView(body), nullptr);
    auto positionOn = [&](pf::World& w) { return h.g.net(w).findView(body)->gameObject().transform().position(); };

    struct Case {
        const char* what;
        std::vector<Value> values;
        bool applied;
    };
    const Vec3 zero(0, 0, 0);
    // Accepted records here hold two vectors or, in the stamp loop below, four; three fit neither.
    // The good record comes last because it moves the copies to (5, 1, 0), where the earlier rows
    // check that they are not.
    const Case cases[] = {
        {"a record of three vectors", {Value(Vec3(5, 1, 0)), Value(zero), Value(zero)}, false},
        {"a position past the world", {Value(Vec3(5e6f, 1, 0)), Value(zero)}, false},
        {"a speed past the bound", {Value(Vec3(5, 1, 0)), Value(zero), Value(Vec3(1e5f, 0, 0)), Value(zero)}, false},
        {"a good record", {Value(Vec3(5, 1, 0)), Value(zero)}, true},
    };
    // Carries on into the stamp loop, so no state message reuses a number, even after a refusal.
    uint32_t sequence = 1;
    for (const Case& c : cases) {
        uint64_t bad = h.g.net(h.g.server()).stats().droppedFor(Drop::BadState);
        h.send(Channel::Unreliable, pf::net::StateMsg{body, sequence++, c.values});
        h.g.step(2);
        EXPECT_EQ(h.g.net(h.g.server()).stats().droppedFor(Drop::BadState), bad + (c.applied ? 0 : 1)) << c.what;
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(pf::approx(positionOn(h.g.client(i)), {5, 1, 0}), c.applied) << c.what << " on client " << i;
    }
    // Stamped far in the future or the past: the server bounds the stamp by its own clock and
    // the copies by the longest transit they extrapolate over.
    for (double stamp : {1e12, -1e12}) {
        h.send(Channel::Unreliable,
               pf::net::StateMsg{body, sequence++, {Value(Vec3(6, 1, 0)), Value(zero), Value(Vec3(100, 0, 0)), Value(zero)}},
               stamp);
        h.g.step(2);
        for (size_t i = 0; i < 2; ++i) {
            // At 100 units per second, two frames of 1/60 s would carry a copy about 3.3 units,
            // and the raw stamp vastly further; the 0.01 tolerance allows neither.
            EXPECT_LT(pf::distance(positionOn(h.g.client(i)), {6, 1, 0}), 0.01f) << "a kinematic copy is placed as sent";
            EXPECT_TRUE(std::isfinite(positionOn(h.g.client(i)).x));
        }
    }
    // Zero drops show that the server passed on none of the refused records and that the copies
    // accepted those it did relay.
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(h.g.net(h.g.client(i)).stats().droppedTotal(), 0u);
}

TEST(NetworkHostile, AFloodOfPushesIsCutAndTheHonestPushesStillLand) {
    Hostile h;
    // Each call is valid by itself, and all 5000 are sent before the next step, so only their
    // number can get them cut.
    for (int i = 0; i < 5000; ++i) h.call(h.ball, "OnSetVelocity", {Value(Vec3(0, 0, 1))});
    h.g.step(2);
    EXPECT_GT(h.g.net(h.g.server()).stats().droppedFor(Drop::Flood), 2000u);
    h.g.step(60);
    h.g.step(60);
    net::NetworkRigidbody* push = h.g.client(1).find("Ball")->getComponent<net::NetworkRigidbody>();
    push->SetVelocity({0, 0, -3});
    h.g.step(2);
    // The flood pushes towards +1 and the honest client towards -3, so a value under -2 can only
    // come from the honest push, with up to 1 left for slowing down.
    for (pf::World* w : {&h.g.server(), &h.g.client(0), &h.g.client(1)}) EXPECT_LT(h.ballVelocity(*w).z, -2.f);
    EXPECT_EQ(records(h.g.server()), h.serverList);
}

TEST(NetworkHostile, PlayerRecordsCarryAnOpaqueHandleAndNoAddress) {
    Hostile h;
    // What the server told the newcomer about everyone else.
    std::vector<pf::net::CallMsg> adds;
    for (auto& m : h.heard)
        if (auto* c = std::get_if<pf::net::CallMsg>(&m.body); c && c->name == "ClientAddPlayer") adds.push_back(*c);
    ASSERT_EQ(adds.size(), 4u) << "itself, the server and the two earlier clients";
    for (auto& c : adds) {
        ASSERT_EQ(c.args.size(), 3u);
        EXPECT_TRUE(std::holds_alternative<int>(c.args[0]));
        EXPECT_TRUE(std::holds_alternative<std::string>(c.args[1]));
        const auto* handle = std::get_if<PlayerHandle>(&c.args[2]);
        ASSERT_NE(handle, nullptr) << "an opaque number";
        const std::string& name = std::get<std::string>(c.args[1]);
        EXPECT_EQ(name.find("loopback"), std::string::npos);
        int id = std::get<int>(c.args[0]);
        // Id 0 is the server, which has no entry in its own player list; every other id is looked
        // up there.
        PlayerHandle expected = id == 0 ? PlayerHandle::server() : NetworkManager::GetPlayer(h.g.server(), id)->net;
        EXPECT_EQ(*handle, expected);
    }
    // No message to any client carries an address.
    for (auto& m : h.heard) {
        auto* c = std::get_if<pf::net::CallMsg>(&m.body);
        // A message that is not a call leaves c null, which ends the loop at once.
        for (size_t i = 0; c && i < c->args.size(); ++i) {
            auto* s = std::get_if<std::string>(&c->args[i]);
            EXPECT_TRUE(!s || s->find("loopback") == std::string::npos) << c->name;
        }
    }
    EXPECT_EQ(h.g.net(h.g.client(0)).playerAddress(NetworkManager::GetPlayer(h.g.client(0), 2)->net).host, "");
}

}  // namespace
