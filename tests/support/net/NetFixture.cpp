/*
 * Runs a server world and its clients in one process, with all their traffic going through one
 * shared hub. Each world gets the same template and lobby object and its own transport, then
 * start() hosts, connects and steps the worlds until the clients are in. Nothing moves between
 * frames: a test acts, calls step(), and reads what the probes recorded. RawPeer joins the same
 * hub without a world, so its caller must drain its events and step the game by hand.
 */
#include "support/net/NetFixture.h"

#include "platform/JsonValue.h"
#include "platform/Scenes.h"

namespace wpt {

// Keeps the view's id and ownership as they stand at this moment, so a test can tell whether they
// were set before awake ran. Without a view the defaults stay.
void NetProbe::awake() {
    if (auto* v = getComponent<pf::net::NetworkView>()) {
        idAtAwake = v->viewId();
        mineAtAwake = v->isMine();
    }
}

void NetProbe::Say(const std::string& text, int number, const pf::MessageSource& from) {
    calls.push_back({"Say", text, number, from.sender, from.timestamp, from.remote});
}
void NetProbe::SetHp(float v, const pf::MessageSource& from) {
    hp = v;
    // The log holds whole numbers, cut towards zero: 72.9 is logged as 72, while hp keeps the
    // fraction.
    calls.push_back({"SetHp", {}, int(v), from.sender, from.timestamp, from.remote});
}
void NetProbe::ServerOnly(const pf::MessageSource& from) {
    calls.push_back({"ServerOnly", {}, 0, from.sender, from.timestamp, from.remote});
}
void NetProbe::Point(pf::GameObject* o) {
    pointedAt = o;
    // This handler takes no message source, so the entry has a default sender, time 0 and remote
    // false even when the call came over the network.
    calls.push_back({"Point", o ? o->name : "none", 0, {}, 0, false});
}
void NetProbe::Level(float v, const pf::MessageSource& from) {
    calls.push_back({"Level", {}, int(v), from.sender, from.timestamp, from.remote});
}
void NetProbe::onPlayerConnected(pf::PlayerHandle p) {
    joined.push_back(p);
    events.push_back("player connected " + std::to_string(p.id));
}
void NetProbe::onPlayerDisconnected(pf::PlayerHandle p) {
    left.push_back(p);
    events.push_back("player disconnected " + std::to_string(p.id));
}

// Both directions go through the same serialize calls, so the reading half must take the position
// and then the counter, in the order they were written.
void NetProbe::onSerializeState(pf::net::StateStream& s, const pf::MessageSource& info) {
    if (s.isWriting()) {
        // Returning before any serialize call leaves the stream empty and the counter unchanged.
        if (!writeState) return;
        pf::Vec3 p = transform().position();
        int n = ++statesWritten;
        s.serialize(p);
        s.serialize(n);
        return;
    }
    pf::Vec3 p{0, 0, 0};
    int n = 0;
    // Reads into locals first, so a state that is cut short leaves the last good position, stamp
    // and count as they were.
    if (!s.serialize(p) || !s.serialize(n)) return;
    received = p;
    lastStateStamp = info.timestamp;
    ++statesRead;
}

void NetProbe::describe(pf::ClassBuilder<NetProbe>& c) {
    c.remote("Say", &NetProbe::Say);
    c.remote("SetHp", &NetProbe::SetHp, pf::CallerRule::OwnerOrServer);
    c.remote("ServerOnly", &NetProbe::ServerOnly, pf::CallerRule::Server);
    c.remote("Point", &NetProbe::Point);
    c.message("LocalOnly", &NetProbe::LocalOnly);
    // The last argument is the range check: 0 and 100 pass, and NaN fails because both comparisons
    // are false.
    c.remote("Level", &NetProbe::Level, pf::CallerRule::Anyone, &NetProbe::levelInRange);
}

void registerShipTemplate(pf::World& w) {
    pf::registerClass<NetProbe>("NetProbe");
    w.scenes().registerTemplate("Ship", pf::Json::parse(R"({
        "name": "Ship",
        "components": [{"type": "NetworkView", "observed": "NetProbe", "stateSynchronization": "Unreliable"},
                       {"type": "NetProbe"}],
        "children": [{"name": "Turret", "components": [{"type": "NetworkView"}, {"type": "NetProbe"}]}]
    })"));
    w.scenes().registerTemplate("Rock", pf::Json::parse(R"({"name": "Rock"})"));
}

// The fault settings are kept as a pointer and read again for each later client, so they must
// outlive the game.
NetGame::NetGame(int clients, const pf::net::FaultSettings* faults, uint16_t port) : faults_(faults), port_(port) {
    server_ = std::make_unique<TestWorld>(1);
    prepare(server_->world(), 1);
    for (int i = 0; i < clients; ++i) addClient();
}

std::unique_ptr<pf::net::Transport> NetGame::transportFor(uint32_t seed) {
    if (!faults_) return hub.endpoint();
    pf::net::FaultSettings f = *faults_;
    // Gives each world its own fault sequence that repeats from run to run: with a base seed of 3
    // the server gets 3 * 7919 + 1 = 23758 and the first client 23759.
    f.seed = faults_->seed * 7919u + seed;
    return std::make_unique<pf::net::FaultInjector>(hub.endpoint(), f);
}

void NetGame::prepare(pf::World& w, uint32_t seed) {
    registerShipTemplate(w);
    pf::GameObject* lobby = w.createObject("Lobby");
    auto* view = lobby->addComponent<pf::net::NetworkView>();
    auto* probe = lobby->addComponent<NetProbe>();
    view->setObserved(probe);
    view->group = 1;
    // The probe is observed but state sync starts off, so a test that wants lobby state has to
    // turn it on.
    view->stateSynchronization = pf::net::SyncMode::Off;
    pf::net::Network::of(w).useTransport(transportFor(seed));
}

pf::World& NetGame::addClient() {
    // The server has seed 1, so clients count from 2. The size is read again below for the
    // transport, and both must come before the push_back to agree.
    auto c = std::make_unique<TestWorld>(uint32_t(clients_.size() + 2));
    pf::log::setEcho(false);
    prepare(c->world(), uint32_t(clients_.size() + 2));
    // Worlds made later start their clocks at zero; keep them in step with the server's.
    c->world().time.unscaledTime = server().time.unscaledTime;
    clients_.push_back(std::move(c));
    return clients_.back()->world();
}

// Neither lookup is checked, so the world must still hold its lobby object under that name.
NetProbe& NetGame::lobby(pf::World& w) { return *w.find("Lobby")->getComponent<NetProbe>(); }
pf::net::NetworkView& NetGame::lobbyView(pf::World& w) { return *w.find("Lobby")->getComponent<pf::net::NetworkView>(); }

void NetGame::connect(size_t i) { net(client(i)).connect("loopback", port_); }

// The server hosts before any client connects. The wait is capped at 600 rounds, 10 seconds of
// game time, so a client that never gets in cannot hang the test. With no clients only the final
// step runs.
void NetGame::start() {
    EXPECT_TRUE(net(server()).host(pf::net::kMaxClients, port_));
    for (size_t i = 0; i < clients_.size(); ++i) connect(i);
    for (int k = 0; k < 600; ++k) {
        bool all = true;
        for (size_t i = 0; i < clients_.size(); ++i) all = all && net(client(i)).isClient();
        if (all) break;
        step();
    }
    step();
}

void NetGame::step(int frames, double dt) {
    for (int k = 0; k < frames; ++k) {
        server_->frame(dt, 1);
        for (auto& c : clients_) c->frame(dt, 1);
    }
}

void NetGame::forEachWorld(const std::function<void(pf::World&)>& f) {
    f(server());
    for (auto& c : clients_) f(c->world());
}

// ---- raw peer ---------------------------------------------------------------------------

RawPeer::RawPeer(pf::net::LoopbackHub& hub, uint16_t port) : t(hub.endpoint()), port_(port) {}

void RawPeer::open() {
    std::string e;
    t->connect("loopback", port_, e);
}

std::vector<pf::net::TransportEvent> RawPeer::drain() {
    std::vector<pf::net::TransportEvent> out;
    pf::net::TransportEvent e;
    while (t->poll(e)) {
        // The peer and closed state are noted here, before the event is moved into the result, so
        // callers that drop the returned events still keep both up to date.
        if (e.type == pf::net::TransportEvent::Type::Connected) server = e.peer;
        if (e.type == pf::net::TransportEvent::Type::Disconnected) closed = true;
        out.push_back(std::move(e));
    }
    return out;
}

void RawPeer::sendBytes(pf::net::Channel ch, const std::vector<uint8_t>& bytes) { t->send(server, ch, bytes); }

void RawPeer::send(pf::net::Channel ch, pf::net::Body body, pf::PlayerHandle sender, int prefix, double stamp) {
    pf::net::Message m;
    // An id of -2, the default argument, stands for this peer's own handle; any other value is
    // sent as given, which lets a test claim to be someone else.
    m.header.sender = sender.id == -2 ? me : sender;
    m.header.levelPrefix = prefix;
    m.header.timestamp = stamp;
    // The kind is taken from the body before the body is moved away.
    m.header.kind = pf::net::kindOf(body);
    m.body = std::move(body);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(pf::net::encodeMessage(m, bytes, &error)) << error;
    sendBytes(ch, bytes);
}

bool RawPeer::join(NetGame& game) {
    open();
    // A server id of 0 means not connected yet. Events drained in this loop are dropped; only the
    // drain after the greeting fills the received list.
    for (int k = 0; k < 10 && !server; ++k) {
        drain();
        game.step();
    }
    if (!server) return false;
    // No handle has been given out yet, so the greeting carries -1 instead of the default.
    send(pf::net::Channel::Control, pf::net::HelloMsg{}, pf::PlayerHandle{-1});
    for (int k = 0; k < 10 && !me.valid(); ++k) {
        game.step();
        for (auto& e : drain()) {
            if (e.type != pf::net::TransportEvent::Type::Received) continue;
            pf::net::Message m;
            std::string error;
            if (pf::net::decodeMessage(e.data, m, error) && m.header.kind == pf::net::Kind::Welcome)
                me = std::get<pf::net::WelcomeMsg>(m.body).you;
            // Moved only after decoding, which reads the event's data. Messages that fail to
            // decode are kept too.
            received.push_back(std::move(e));
        }
    }
    return me.valid();
}

}  // namespace wpt
