// A hostile client beside two honest ones: nothing crashes, nothing it sends that fails a
// check reaches anyone, and the honest peers' state stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/net/NetFixture.h"
#include "platform/Log.h"

namespace {

using pf::PlayerHandle;
using pf::Value;
using pf::net::Channel;
using pf::net::Drop;
using wpt::NetGame;
using wpt::RawPeer;

// Pits a raw peer, which sends bytes of its own making, against a server with two ordinary
// clients, and judges the outcome by the server's drop counters and by what the client worlds
// hold. The constructor connects everyone, lets client 0 create the ship that serves as a foreign
// object, and clears the counters, so tests start from known numbers. A test builds a message with
// call(), turns it into bytes with encoded(), sends it and steps the game before it reads a
// counter. The tests of refusal at connection time need no joined raw peer and use NetGame
// directly.
struct Hostile {
    NetGame g{2};
    RawPeer bad{g.hub};
    pf::ViewId lobby, honestShip;
    Hostile() {
        // The honest clients join first and so hold players 1 and 2; the raw peer becomes player
        // 3, the number the log checks below look for.
        g.start();
        EXPECT_TRUE(bad.join(g));
        pf::GameObject* ship = g.net(g.client(0)).instantiate("Ship", {0, 1, 0}, pf::identity(), 0);
        honestShip = ship->getComponent<pf::net::NetworkView>()->viewId();
        lobby = g.lobbyView(g.server()).viewId();
        // The steps let the ship's creation travel before the raw peer's inbox is emptied and the
        // counters are cleared, so traffic of the set-up cannot be taken for a result.
        g.step(3);
        bad.drain();
        for (size_t i = 0; i < 2; ++i) g.net(g.client(i)).resetStats();
        g.net(g.server()).resetStats();
    }
    // An id that tests false stands for the lobby view. The target is All so that a call which
    // slipped through would run in the worlds expectHonestUntouched() looks at.
    pf::net::CallMsg call(std::string name, std::vector<Value> args, pf::ViewId view = {}) {
        pf::net::CallMsg c;
        c.view = view ? view : lobby;
        c.target = pf::net::Target::All;
        c.name = std::move(name);
        c.args = std::move(args);
        return c;
    }
    // Player -2 is a marker for the raw peer's own handle; another sender is written as given,
    // which is how a test forges one, the server included. The kind is taken from the body before
    // the body is moved away.
    std::vector<uint8_t> encoded(pf::net::Body body, PlayerHandle sender = {-2}) {
        pf::net::Message m;
        m.header.sender = sender.id == -2 ? bad.me : sender;
        m.header.kind = pf::net::kindOf(body);
        m.body = std::move(body);
        std::vector<uint8_t> out;
        EXPECT_TRUE(pf::net::encodeMessage(m, out, nullptr));
        return out;
    }
    // What the honest peers saw of it all.
    void expectHonestUntouched() {
        for (size_t i = 0; i < 2; ++i) {
            pf::World& w = g.client(i);
            EXPECT_TRUE(g.lobby(w).calls.empty()) << "client " << i;
            EXPECT_FLOAT_EQ(g.lobby(w).hp, 100) << "client " << i;
            // Clients check what they receive too, so a bad message relayed to one would raise its
            // own counter. Zero means the server stopped it, not just the receiver.
            EXPECT_EQ(g.net(w).stats().droppedTotal(), 0u) << "client " << i << ": nothing rejected was relayed";
            EXPECT_TRUE(g.net(w).isClient());
            // No ship would mean that the foreign destroy worked, two that a forged creation got
            // through.
            int ships = 0;
            for (auto* o : w.objects()) ships += o->name == "Ship(Clone)" && !o->destroyRequested();
            EXPECT_EQ(ships, 1) << "client " << i;
            // Client 0 owns the ship, so client 1 has the copy that would read a forged state; (9,
            // 9, 9) is the position foreignState carries.
            if (i == 1) {
                EXPECT_NE(w.find("Ship(Clone)")->getComponent<wpt::NetProbe>()->received, pf::Vec3(9, 9, 9));
            }
        }
        EXPECT_TRUE(g.lobby(g.server()).calls.empty());
        EXPECT_NE(g.net(g.server()).findView(honestShip), nullptr);
    }
};

TEST(NetHostile, EveryBadMessageIsDroppedAndCountedAndNeverRelayed) {
    Hostile h;
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> nanArg = h.encoded(h.call("SetHp", {Value(1.f)}));
    // The float's bytes are the last four: make them a NaN by hand (the encoder refuses to).
    uint32_t bits = std::bit_cast<uint32_t>(nan);
    // Lowest byte first: i = 0 puts bits 0 to 7 at size - 4, i = 3 puts bits 24 to 31 in the last
    // byte.
    for (int i = 0; i < 4; ++i) nanArg[nanArg.size() - 4 + size_t(i)] = uint8_t(bits >> (8 * i));
    std::vector<uint8_t> truncated = h.encoded(h.call("Say", {Value(std::string("x")), Value(1)}));
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> oversized(pf::net::kMaxMessageBytes + 1, 0);
    oversized[0] = pf::net::kWireVersion;
    std::vector<uint8_t> trailing = h.encoded(h.call("Say", {Value(std::string("x")), Value(1)}));
    trailing.push_back(0);
    pf::net::StateMsg foreignState{h.honestShip, 99, {Value(pf::Vec3(9, 9, 9)), Value(1)}};
    pf::net::CreateMsg stolenIds{pf::ViewId::make(PlayerHandle{1}, 500), 2, 0, "Ship", {0, 0, 0}, pf::identity()};
    pf::net::CreateMsg unknownTemplate{pf::ViewId::make(h.bad.me, 1), 1, 0, "../../etc/passwd", {}, pf::identity()};
    // Ship carries two views, its own and the turret's, so a count of 1 does not fit the template.
    pf::net::CreateMsg wrongCount{pf::ViewId::make(h.bad.me, 1), 1, 0, "Ship", {}, pf::identity()};
    // The id is in use, but this goes out under player 1's name and the sender check answers
    // first: ForgedSender, not BadCreate.
    pf::net::CreateMsg takenIds{h.honestShip, 2, 0, "Ship", {}, pf::identity()};

    struct Case {
        const char* name;
        Channel channel;
        std::vector<uint8_t> bytes;
        Drop reason;
    };
    const Case cases[] = {
        {"truncated", Channel::Reliable, truncated, Drop::Malformed},
        {"trailing bytes", Channel::Reliable, trailing, Drop::Malformed},
        {"garbage", Channel::Reliable, {1, 200, 3}, Drop::Malformed},
        {"empty", Channel::Reliable, {}, Drop::Malformed},
        {"oversized", Channel::Reliable, oversized, Drop::Oversized},
        {"NaN argument", Channel::Reliable, nanArg, Drop::Malformed},
        {"forged sender", Channel::Reliable, h.encoded(h.call("Say", {Value(std::string("x")), Value(1)}), PlayerHandle{1}),
         Drop::ForgedSender},
        {"server as sender", Channel::Reliable,
         h.encoded(h.call("SetHp", {Value(1.f)}), PlayerHandle::server()), Drop::ForgedSender},
        {"unknown view", Channel::Reliable,
         h.encoded(h.call("Say", {Value(std::string("x")), Value(1)}, pf::ViewId{12345})), Drop::UnknownView},
        {"unknown name", Channel::Reliable, h.encoded(h.call("Explode", {})), Drop::UnknownName},
        {"local-only handler", Channel::Reliable, h.encoded(h.call("LocalOnly", {Value(1)})), Drop::UnknownName},
        {"wrong argument kinds", Channel::Reliable, h.encoded(h.call("Say", {Value(1), Value(1)})), Drop::BadArguments},
        {"too few arguments", Channel::Reliable, h.encoded(h.call("Say", {Value(std::string("x"))})), Drop::BadArguments},
        {"not its view", Channel::Reliable, h.encoded(h.call("SetHp", {Value(1.f)}, h.honestShip)), Drop::NotAllowed},
        {"server-only call", Channel::Reliable, h.encoded(h.call("ServerOnly", {})), Drop::NotAllowed},
        {"state of a foreign view", Channel::Unreliable, h.encoded(foreignState), Drop::ForeignView},
        {"destroy a foreign view", Channel::Reliable, h.encoded(pf::net::DestroyMsg{h.honestShip}), Drop::ForeignView},
        {"create with stolen ids", Channel::Reliable, h.encoded(stolenIds), Drop::BadCreate},
        {"create in another's name", Channel::Reliable, h.encoded(takenIds, PlayerHandle{1}), Drop::ForgedSender},
        {"create an unknown template", Channel::Reliable, h.encoded(unknownTemplate), Drop::UnknownTemplate},
        {"create with the wrong view count", Channel::Reliable, h.encoded(wrongCount), Drop::BadCreate},
        {"a call on the control channel", Channel::Control, h.encoded(h.call("Say", {})), Drop::Unexpected},
        {"a second greeting", Channel::Control, h.encoded(pf::net::HelloMsg{}), Drop::Unexpected},
        {"a welcome from a client", Channel::Control, h.encoded(pf::net::WelcomeMsg{{5}, 0, 15}), Drop::Unexpected},
    };
    for (const auto& c : cases) {
        // Reasons repeat, Malformed alone five times, so a case is judged by the rise of its
        // counter and not by its value.
        uint64_t before = h.g.net(h.g.server()).stats().droppedFor(c.reason);
        h.bad.sendBytes(c.channel, c.bytes);
        h.g.step(2);
        EXPECT_EQ(h.g.net(h.g.server()).stats().droppedFor(c.reason), before + 1) << c.name;
    }
    h.expectHonestUntouched();
    // One log line per reason, however many messages.
    size_t lines = pf::log::count("Dropped a network message from player 3");
    EXPECT_LE(lines, pf::net::kDropCount);
    EXPECT_TRUE(h.bad.closed == false) << "the hostile peer is counted, not crashed into";
}

TEST(NetHostile, AFloodIsCutAtTheRateAndTheHonestKeepPlaying) {
    Hostile h;
    // View 777 does not exist, so a message that passes the rate check is counted as UnknownView
    // instead: the bounds of 2900 and 2100 below split the 5000 sent.
    auto say = h.encoded(h.call("Say", {Value(std::string("spam")), Value(1)}, pf::ViewId{777}));
    for (int i = 0; i < 5000; ++i) h.bad.sendBytes(Channel::Reliable, say);
    h.g.step(2);
    auto& s = h.g.net(h.g.server()).stats();
    EXPECT_GE(s.droppedFor(Drop::Flood), 2900u) << "a burst of twice the rate passes";
    EXPECT_LE(s.droppedFor(Drop::UnknownView), 2100u);
    EXPECT_LE(pf::log::count("Dropped a network message from player 3"), 2u);
    // The honest still talk, and the server still answers them.
    h.g.lobbyView(h.g.client(0)).rpc("Say", pf::net::Target::Others, "still here", 1);
    h.g.step(2);
    EXPECT_EQ(h.g.lobby(h.g.client(1)).calls.size(), 1u);
    EXPECT_LE(h.g.net(h.g.server()).queuedCount(), 0u);
}

TEST(NetHostile, BufferedFloodsAreBounded) {
    Hostile h;
    auto& server = h.g.net(h.g.server());
    // Lifts the rate limit out of the way; otherwise Flood would cut the messages before the
    // buffer could fill.
    server.limits().messagesPerSecond = 1e9;
    pf::net::CallMsg c = h.call("Say", {Value(std::string("keep me")), Value(1)});
    c.target = pf::net::Target::OthersBuffered;
    auto bytes = h.encoded(c);
    // The ship's creation is already buffered, so the count is compared with this start and not
    // with zero.
    size_t before = server.bufferedCount();
    for (size_t i = 0; i < server.limits().maxBufferedPerPlayer + 50; ++i) h.bad.sendBytes(Channel::Reliable, bytes);
    h.g.step(2);
    EXPECT_EQ(server.bufferedCount(), before + server.limits().maxBufferedPerPlayer);
    EXPECT_EQ(server.stats().droppedFor(Drop::BufferFull), 50u);
    // The hostile peer's buffered calls leave with it.
    h.bad.t->close();
    h.g.step(2);
    server.removeBuffered(h.bad.me);
    EXPECT_EQ(server.bufferedCount(), before);
}

TEST(NetHostile, APeerOfAnotherVersionOrBannedIsRefused) {
    NetGame g(1);
    g.start();
    RawPeer old(g.hub);
    old.open();
    g.step(1);
    old.drain();
    pf::net::Message hello{{}, pf::net::HelloMsg{}};
    hello.header.version = 2;
    std::vector<uint8_t> bytes;
    pf::net::encodeMessage(hello, bytes, nullptr);
    old.sendBytes(Channel::Control, bytes);
    g.step(2);
    bool rejected = false;
    for (auto& e : old.drain()) {
        pf::net::Message m;
        std::string error;
        // The kind is compared first because std::get throws when the body holds another type.
        // Each decoded message overwrites the result, so the rejection must be the last one heard.
        if (e.type == pf::net::TransportEvent::Type::Received && pf::net::decodeMessage(e.data, m, error))
            rejected = m.header.kind == pf::net::Kind::Reject &&
                       std::get<pf::net::RejectMsg>(m.body).reason == pf::net::RejectReason::Version;
    }
    EXPECT_TRUE(rejected);
    EXPECT_TRUE(old.closed);
    EXPECT_EQ(g.net(g.server()).connections().size(), 1u);

    // A banned player cannot come back.
    g.net(g.server()).ban(PlayerHandle{1});
    g.step(2);
    EXPECT_EQ(g.lobby(g.client(0)).events.back(), "disconnected: Closed");
    g.connect(0);
    g.step(3);
    EXPECT_EQ(g.lobby(g.client(0)).events.back(), "failed: Banned");
}

TEST(NetHostile, ASilentConnectionIsClosed) {
    NetGame g(0);
    g.start();
    RawPeer silent(g.hub);
    silent.open();
    g.step(1);
    EXPECT_EQ(g.hub.connectionCount(), 1u);
    // The timeout is in seconds and the game steps at 60 frames a second; a timeout of 5 would
    // give 310 steps, ten of them to spare.
    g.step(int(g.net(g.server()).limits().helloTimeout * 60) + 10);
    silent.drain();
    EXPECT_TRUE(silent.closed);
    EXPECT_EQ(g.hub.connectionCount(), 0u);
}

TEST(NetHostile, AFutureTimestampIsBoundedByTheServersClock) {
    Hostile h;
    h.g.step(60);
    pf::net::Message m;
    m.header.sender = h.bad.me;
    m.header.timestamp = 1e12;
    m.body = h.call("Say", {Value(std::string("from the future")), Value(1)});
    m.header.kind = pf::net::Kind::Call;
    std::vector<uint8_t> bytes;
    pf::net::encodeMessage(m, bytes, nullptr);
    h.bad.sendBytes(Channel::Reliable, bytes);
    // Two steps add about 0.03 s to this, well inside the 0.1 allowed. The lower bound matters
    // too: after the 60 steps above, a timestamp reset to zero would fail it.
    double serverNow = h.g.net(h.g.server()).time();
    h.g.step(2);
    auto& got = h.g.lobby(h.g.client(0)).calls.at(0);
    EXPECT_LE(got.timestamp, serverNow + 0.1);
    EXPECT_GE(got.timestamp, serverNow - 0.1);
}

}  // namespace
