// Spawn points, owner-only objects, conditional children and creations, and the network log.
#include <gtest/gtest.h>

#include "ManagedGame.h"
#include "net/Condition.h"
#include "net/ConditionalInstantiate.h"
#include "net/DestroyIfNotOwned.h"
#include "net/NetworkDebugger.h"
#include "net/NetworkInstantiate.h"
#include "net/PlayerUnits.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/net/NetworkView.h"
#include "space/core/Tools.h"

namespace {

using net::NetworkManager;
using wpt::ManagedGame;

// An empty component that only marks an object as a unit, so a test can give an object a unit in
// its scene text.
class FakeUnit : public pf::Component {};

// Counts the OnInstantiated calls, so a test can tell one creation from a repeated one without
// relying on the number of objects in the world alone.
class CountingInstantiate : public net::ConditionalInstantiate {
public:
    int made = 0;
    void OnInstantiated(pf::GameObject*) override { ++made; }
};

// The kit's answer, faked: units are FakeUnit components, the local one is chosen by the test.
FakeUnit* gLocal = nullptr;
// Both classes are registered by name because the scene texts below name them as component types,
// so this has to run before such a text is loaded. The two functions belong to one world's
// PlayerUnits, but the local one reads the global gLocal at each call: a test changes the local
// unit by assigning gLocal, for every world prepared here.
void useFakeUnits(pf::World& w) {
    pf::registerClass<FakeUnit>("FakeUnit");
    pf::registerClass<CountingInstantiate>("CountingInstantiate", "ConditionalInstantiate");
    auto& u = net::PlayerUnits::of(w);
    // A null gLocal comes out as a null component, which the tests use for "no local unit yet".
    u.localUnit = [] { return static_cast<pf::Component*>(gLocal); };
    u.unitAt = [](pf::Transform& t) { return static_cast<pf::Component*>(space::Tools::FindInParents<FakeUnit>(&t)); };
}

// One world without a network session. The reference w is initialised from t, so t has to stay
// declared first. The constructor clears gLocal because a unit of an earlier test's world would be
// a dangling pointer here.
struct Solo {
    wpt::TestWorld t;
    pf::World& w = t.world();
    Solo() {
        pf::log::setEcho(false);
        gLocal = nullptr;
        wpt::registerNetContent(w);
        w.scenes().registerTemplate("Marker", pf::Json::parse(R"({"name": "Marker"})"));
        useFakeUnits(w);
    }
    // Wraps the given objects in a scene's "objects" list, so several can be passed separated by
    // commas; only the first root is returned. A text that fails to load marks the test as failed,
    // and null comes back if there are no roots.
    pf::GameObject* load(const std::string& objects) {
        auto r = w.scenes().loadSceneText(R"({"objects": [)" + objects + "]}");
        EXPECT_TRUE(r.ok) << r.error;
        return r.roots.empty() ? nullptr : r.roots[0];
    }
};

// Objects already asked to be destroyed are left out, so the count does not depend on when the
// world really removes them.
int count(pf::World& w, const std::string& name) {
    int n = 0;
    for (pf::GameObject* o : w.objects()) n += o->name == name && !o->destroyRequested() ? 1 : 0;
    return n;
}

TEST(NetworkInstantiateOffline, ASpawnPointMakesOneLocalCopyAtItsDistanceAndGoes) {
    Solo s;
    s.load(R"({"name": "Empty", "components": [{"type": "NetworkInstantiate"}]},
              {"name": "Spawn", "position": [3, 1, -2], "rotation": [0, 30, 0],
               "components": [{"type": "NetworkInstantiate", "prefab": "Body", "offsetRandomization": 5}]})");
    s.t.frame();
    s.t.frame();
    EXPECT_EQ(s.w.find("Empty"), nullptr) << "without a template it only goes";
    EXPECT_EQ(s.w.find("Spawn"), nullptr);
    ASSERT_EQ(count(s.w, "Body(Clone)"), 1);
    pf::GameObject* copy = s.w.find("Body(Clone)");
    // The direction of the offset is random, so the test checks the distance from the spawn point,
    // 5, and not a position.
    EXPECT_NEAR(pf::distance(copy->transform().position(), {3, 1, -2}), 5, 1e-4f);
    EXPECT_NEAR(pf::eulerAngles(copy->transform().rotation()).y, 30, 1e-3f);
}

TEST(NetworkInstantiateNetwork, ASpawnPointWaitsForTheNetworkStartThenEveryPeerMakesItsOwn) {
    ManagedGame g(1);
    g.start("");
    // Each world loads the level directly, so the test itself decides when OnNetworkStart is heard
    // and can first look at the waiting spawn points.
    for (pf::World* w : {&g.server(), &g.client(0)}) w->scenes().loadLevel("Arena");
    g.step(3);
    for (pf::World* w : {&g.server(), &g.client(0)}) {
        EXPECT_NE(w->find("Spawn"), nullptr) << "waiting";
        EXPECT_EQ(count(*w, "Body(Clone)"), 0);
    }
    // Only the server's world hears the start, yet one body must then show on both peers: the
    // server's copy reaches the client over the network.
    space::Tools::Broadcast(g.server(), "OnNetworkStart");
    g.step(3);
    for (pf::World* w : {&g.server(), &g.client(0)}) EXPECT_EQ(count(*w, "Body(Clone)"), 1) << "the server's";
    space::Tools::Broadcast(g.client(0), "OnNetworkStart");
    // The second broadcast comes before the next step, when a spawn point that did not remember
    // the first would make another body. The total must be 1 + 1 = 2 on both peers, not 3.
    space::Tools::Broadcast(g.client(0), "OnNetworkStart");
    g.step(3);
    for (pf::World* w : {&g.server(), &g.client(0)}) {
        EXPECT_EQ(count(*w, "Body(Clone)"), 2) << "one per peer, however often the start is heard";
        EXPECT_EQ(w->find("Spawn"), nullptr);
    }
}

TEST(OwnershipHelpers, OwnerOnlyObjectsAndOwnedChildrenDependOnWhoCreatedThem) {
    ManagedGame g(2);
    for (pf::World* w : {&g.server(), &g.client(0), &g.client(1)})
        w->scenes().registerTemplate("Owned", pf::Json::parse(R"({"name": "Owned", "components": [
            {"type": "NetworkView", "stateSynchronization": "Off"}, {"type": "DestroyIfNotOwned"},
            {"type": "Condition", "condition": "IsOwned"}],
            "children": [{"name": "Gun"}]})"));
    g.start("");
    // Client 0 is the creator and so the owner. The object must survive only there; the server and
    // client 1 have to drop their copies.
    NetworkManager::RemoteInstantiate(g.client(0), "Owned", {0, 0, 0}, pf::identity());
    g.step(3);
    pf::GameObject* mine = g.client(0).find("Owned(Clone)");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->getComponent<net::DestroyIfNotOwned>(), nullptr) << "only the component goes";
    EXPECT_EQ(mine->getComponent<net::Condition>(), nullptr);
    EXPECT_TRUE(mine->transform().children()[0]->activeSelf()) << "owned: shown at start";
    EXPECT_EQ(count(g.server(), "Owned(Clone)"), 0);
    EXPECT_EQ(count(g.client(1), "Owned(Clone)"), 0);
}

TEST(OwnershipHelpers, AnOwnedConditionOnARemoteObjectKeepsItsChildrenHidden) {
    ManagedGame g(1);
    // The template has no DestroyIfNotOwned here, so the server's copy stays and its hidden
    // children can be looked at.
    for (pf::World* w : {&g.server(), &g.client(0)}) {
        useFakeUnits(*w);
        w->scenes().registerTemplate("Shown", pf::Json::parse(R"({"name": "Shown", "components": [
            {"type": "NetworkView", "stateSynchronization": "Off"}, {"type": "Condition", "condition": "IsOwned"}],
            "children": [{"name": "Light"}, {"name": "Off", "active": false}]})"));
    }
    // Without a local unit the server's condition cannot finish and stays on the object, while the
    // client's own copy shows its children all the same.
    gLocal = nullptr;
    g.start("");
    NetworkManager::RemoteInstantiate(g.client(0), "Shown", {0, 0, 0}, pf::identity());
    g.step(5);
    pf::GameObject* copy = g.server().find("Shown(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->transform().children()[0]->activeSelf());
    EXPECT_NE(copy->getComponent<net::Condition>(), nullptr) << "waits for the local player's unit";
    pf::GameObject* own = g.client(0).find("Shown(Clone)");
    EXPECT_TRUE(own->transform().children()[0]->activeSelf());
    EXPECT_FALSE(own->transform().children()[1]->activeSelf()) << "a child that was inactive stays so";
}

TEST(OwnershipHelpers, APlayerConditionWaitsForTheLocalUnitThenShowsOnlyItsOwn) {
    Solo s;
    pf::GameObject* ship = s.load(R"({"name": "Ship", "components": [{"type": "FakeUnit"},
        {"type": "Condition", "condition": "IsPlayer"}], "children": [{"name": "Hud"}]})");
    pf::GameObject* other = s.load(R"({"name": "Other", "components": [{"type": "FakeUnit"},
        {"type": "Condition", "condition": "IsPlayer"}], "children": [{"name": "Hud"}]})");
    pf::GameObject* foe = s.load(R"({"name": "Foe", "components": [{"type": "FakeUnit"},
        {"type": "Condition", "condition": "IsNotPlayer"}], "children": [{"name": "Hud"}]})");
    pf::GameObject* off = s.load(R"({"name": "Off", "components": [
        {"type": "Condition", "enabled": false}], "children": [{"name": "Hud"}]})");
    // Reads the first child's own active flag, which is what a condition switches.
    auto hud = [](pf::GameObject* o) { return o->transform().children()[0]->activeSelf(); };
    s.t.frame();
    s.t.frame();
    // Until a local unit exists the children stay hidden whatever the condition says, so even
    // IsNotPlayer does not show them early.
    EXPECT_FALSE(hud(ship));
    EXPECT_FALSE(hud(other));
    EXPECT_FALSE(hud(foe));
    EXPECT_TRUE(hud(off)) << "a disabled condition takes nothing on creation";
    // From here the ship is the local unit: IsPlayer holds for the ship and fails for the other,
    // and IsNotPlayer holds for the foe.
    gLocal = ship->getComponent<FakeUnit>();
    s.t.frame();
    s.t.frame();
    EXPECT_TRUE(hud(ship));
    EXPECT_FALSE(hud(other));
    EXPECT_TRUE(hud(foe));
    // The component goes once it has decided, also on the object whose children remain hidden.
    for (pf::GameObject* o : {ship, other, foe}) EXPECT_EQ(o->getComponent<net::Condition>(), nullptr);
    gLocal = nullptr;
}

TEST(OwnershipHelpers, AConditionalCreationHappensOnceInTheFirstFrameWithALocalUnit) {
    // onLocalShip tells whether the host itself is the local unit or another object is; made is
    // whether a copy is expected.
    struct Case {
        const char* condition;
        bool onLocalShip;
        bool made;
    };
    // Without a network the host counts as owned, so IfOwned creates and IfNotOwned does not. The
    // player conditions run both with the host as the local unit and with another one.
    const Case cases[] = {
        {"None", false, true},      {"IfOwned", false, true},    {"IfNotOwned", false, false},
        {"IfPlayer", true, true},   {"IfPlayer", false, false},  {"IfNotPlayer", true, false},
        {"IfNotPlayer", false, true},
    };
    for (const Case& c : cases) {
        Solo s;
        pf::GameObject* local = s.load(R"({"name": "Local", "components": [{"type": "FakeUnit"}]})");
        pf::GameObject* host = s.load(std::string(R"({"name": "Host", "position": [1, 2, 3], "scale": [2, 2, 2],
            "components": [{"type": "FakeUnit"}, {"type": "CountingInstantiate", "prefab": "Marker", "scale": 1.5,
            "condition": ")") + c.condition + R"("}]})");
        auto* ci = host->getComponent<CountingInstantiate>();
        s.t.frame();
        s.t.frame();
        EXPECT_EQ(count(s.w, "Marker(Clone)"), 0) << c.condition << ": no local unit yet";
        EXPECT_TRUE(ci->enabled());
        gLocal = (c.onLocalShip ? host : local)->getComponent<FakeUnit>();
        // More than one frame, so that a creation repeated in each frame would show in both
        // counts.
        for (int i = 0; i < 3; ++i) s.t.frame();
        EXPECT_EQ(count(s.w, "Marker(Clone)"), c.made ? 1 : 0) << c.condition;
        EXPECT_EQ(ci->made, c.made ? 1 : 0) << c.condition;
        EXPECT_FALSE(ci->enabled()) << c.condition << ": decided once";
        if (c.made) {
            pf::GameObject* copy = ci->instantiatedObject();
            ASSERT_NE(copy, nullptr);
            // The host's scale (2, 2, 2) has the mean 2, and 1.5 * 2 = 3 on each axis.
            EXPECT_TRUE(pf::approx(copy->transform().localScale(), {3, 3, 3})) << "scale times the mean own scale";
            EXPECT_TRUE(pf::approx(copy->transform().position(), {1, 2, 3}));
        }
        // The unit belongs to this round's world, which ends with the loop body, so the pointer is
        // dropped first.
        gLocal = nullptr;
    }
}

TEST(NetworkDebuggerLog, EventsAreLoggedAndKeysNameThePlayer) {
    ManagedGame g(1);
    // The debuggers are added before the session starts, or the start and connection events would
    // pass without being logged.
    for (pf::World* w : {&g.server(), &g.client(0)}) w->createObject("Debug")->addComponent<net::NetworkDebugger>();
    pf::log::clear();
    g.start("");
    EXPECT_TRUE(pf::log::contains("Server started"));
    EXPECT_TRUE(pf::log::contains("Player has connected (loopback:"));
    EXPECT_TRUE(pf::log::contains("Connection established."));

    g.client(0).input().press(pf::Key::P);
    g.client(0).input().press(pf::Key::K);
    g.step(3);
    EXPECT_EQ(NetworkManager::playerName(g.client(0)), "Baxo");
    EXPECT_EQ(NetworkManager::GetPlayer(g.server(), 1)->name, "Baxo") << "and announced";
    // P and K are let go before O is tapped, so the second name comes from O alone.
    g.client(0).input().release(pf::Key::P);
    g.client(0).input().release(pf::Key::K);
    g.client(0).input().tap(pf::Key::O);
    g.step(3);
    EXPECT_EQ(NetworkManager::playerName(g.client(0)), "Wena");

    // One departure gives two lines, one from the server's view and one from the client's; both
    // worlds write to the same log.
    NetworkManager::Disconnect(g.client(0));
    g.step(3);
    EXPECT_TRUE(pf::log::contains("Player has disconnected (loopback:"));
    EXPECT_TRUE(pf::log::contains("Disconnected from the server: Disconnected"));
    // The server is shut down before the client connects again, so the attempt has nobody to
    // answer it and must end in the failure line.
    NetworkManager::Disconnect(g.server());
    NetworkManager::Connect(g.client(0), "loopback", 7777);
    g.step(3);
    EXPECT_TRUE(pf::log::contains("Failed to connect: ConnectionFailed"));
}

}  // namespace
