/*
 * Sets up a server world and client worlds with identical in-memory levels and steps them together
 * until their player lists agree. Each world loads the lobby and gets its name before any
 * networking. Hosting then has to come before joining, and both only begin work that later steps
 * carry out. The wait in the start sequence compares the lists held by the separate worlds.
 */
#include "ManagedGame.h"

#include <algorithm>
#include <set>

#include "platform/JsonValue.h"
#include "platform/Scenes.h"

namespace wpt {

void BroadcastProbe::describe(pf::ClassBuilder<BroadcastProbe>& c) {
    c.message("End", &BroadcastProbe::End);
    c.message("OnNetworkStart", &BroadcastProbe::OnNetworkStart);
    c.message("OnStartClientRigidbody", &BroadcastProbe::OnStartClientRigidbody);
}

BroadcastProbe& addBroadcastProbe(pf::World& w) {
    pf::GameObject* o = w.createObject("Probe");
    // The caller keeps a reference to the component, so its object has to survive level loads for
    // counts to span them.
    o->dontDestroyOnLoad();
    return *o->addComponent<BroadcastProbe>();
}

void registerNetContent(pf::World& w) {
    auto& s = w.scenes();
    s.clearLevels();
    s.addLevelJson("NetLobby", pf::Json::parse(R"({"objects": [
        {"name": "NetworkManager", "components": [
            {"type": "NetworkView", "observed": "NetworkManager", "stateSynchronization": "Reliable"},
            {"type": "NetworkManager", "isPersistent": true}]}]})"));
    // Parsed twice, so the two arenas differ in name only. The floor is 1 high and centred at
    // -0.5, which puts its top at y = 0; the ball, of radius 0.5 at height 0.5, starts just
    // touching it.
    const char* arena = R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
        {"name": "Spawn", "position": [0, 1, 0], "components": [
            {"type": "NetworkInstantiate", "prefab": "Body", "offsetRandomization": 4}]},
        {"name": "Ball", "position": [0, 0.5, 8], "components": [
            {"type": "NetworkView", "observed": "NetworkRigidbodySync", "stateSynchronization": "Unreliable"},
            {"type": "SphereCollider", "radius": 0.5},
            {"type": "Rigidbody", "mass": 2},
            {"type": "NetworkRigidbody"},
            {"type": "NetworkRigidbodySync", "updateFrequency": "Frequent"}]}]})";
    s.addLevelJson("Arena", pf::Json::parse(arena));
    s.addLevelJson("Arena2", pf::Json::parse(arena));
    s.addLevelJson("Loading", pf::Json::parse(R"({"objects": [{"name": "LoadingScreen"}]})"));
    s.registerTemplate("Body", pf::Json::parse(R"({"name": "Body", "components": [
        {"type": "NetworkView", "observed": "NetworkRigidbodySync", "stateSynchronization": "Unreliable"},
        {"type": "BoxCollider", "size": [0.6, 1.8, 0.6]},
        {"type": "Rigidbody", "isKinematic": true},
        {"type": "NetworkRigidbody"},
        {"type": "NetworkRigidbodySync", "updateFrequency": "Frequent"}]})"));
}

ManagedGame::ManagedGame(int clients, const pf::net::FaultSettings* faults) : game(0, faults) {
    pf::log::setEcho(false);
    prepare(server(), "Server");
    for (int i = 0; i < clients; ++i) addClient();
}

void ManagedGame::prepare(pf::World& w, const std::string& name) {
    registerNetContent(w);
    w.scenes().loadLevel("NetLobby");
    // Runs a frame between the load and the naming, so the lobby's objects are in place when the
    // name is set.
    w.frame(0, 0);
    net::NetworkManager::setPlayerName(w, name);
}

pf::World& ManagedGame::addClient(std::string name) {
    pf::World& w = game.addClient();
    // The count already includes the new world, so client(0) is named C1 by default.
    prepare(w, name.empty() ? "C" + std::to_string(game.clientCount()) : name);
    return w;
}

void ManagedGame::host(const std::string& level) {
    EXPECT_TRUE(net::NetworkManager::Host(server(), net::NetworkManager::kDefaultPort));
    step();
    if (!level.empty()) net::NetworkManager::LoadLevel(server(), level);
    step(3);
}

void ManagedGame::join(size_t i) { EXPECT_TRUE(net::NetworkManager::Connect(client(i), "loopback", net::NetworkManager::kDefaultPort)); }

void ManagedGame::start(const std::string& level) {
    host(level);
    for (size_t i = 0; i < clientCount(); ++i) join(i);
    EXPECT_TRUE(stepUntil([&] { return listsComplete(); })) << "every player list fills";
    step(5);
}

bool ManagedGame::stepUntil(const std::function<bool()>& done, int frames) {
    // Tests the condition before each step, so one that already holds costs no frame. The default
    // 600 frames of 1/60 s give 10 seconds of game time.
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
}

bool ManagedGame::listsComplete() {
    using Entry = std::pair<int, std::string>;
    std::set<Entry> all{{0, net::NetworkManager::playerName(server())}};
    for (auto& p : players(server())) all.insert({p.id, p.name});
    if (players(server()).size() != clientCount()) return false;
    for (size_t i = 0; i < clientCount(); ++i) {
        pf::World& c = client(i);
        if (!net(c).isClient()) return false;
        std::set<Entry> seen;
        for (auto& p : players(c)) seen.insert({p.id, p.name});
        Entry self{net::NetworkManager::uniqueID(c), net::NetworkManager::playerName(c)};
        std::set<Entry> expected = all;
        // With two clients the full set has three entries and each client must list the other two.
        // The erase fails if the server knows this client by another id or name, and the size
        // check catches duplicates that the set hides.
        if (!expected.erase(self) || seen != expected || players(c).size() != expected.size()) return false;
    }
    return true;
}

int ManagedGame::bodiesOf(pf::World& w, pf::PlayerHandle owner) {
    int n = 0;
    for (pf::GameObject* o : w.objects()) {
        // An object awaiting destruction may still be listed, so it is not counted.
        if (o->name != "Body(Clone)" || o->destroyRequested()) continue;
        auto* v = o->getComponent<pf::net::NetworkView>();
        if (v && v->owner() == owner) ++n;
    }
    return n;
}

}  // namespace wpt
