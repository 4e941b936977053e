// The multiplayer menu's host and join buttons over the engine's loopback: hosting on the game
// port and moving on to "Game" (also when the port is taken), joining at a typed address, and
// refusing, on screen, anything typed that is not an address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/NetworkManager.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/Settings.h"
#include "platform/TextMesh.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "support/TestWorld.h"
#include "ui/Classes.h"
#include "ui/SGButtonHostGame.h"
#include "ui/SGButtonJoinGame.h"
#include "ui/SGInput.h"
#include "ui/SGInputSaved.h"

namespace {

using net::NetworkManager;

// Runs the menu's host and join buttons in one or more worlds that share an in-memory network hub.
// A test creates worlds with peer(), fills fields with type(), presses buttons with click(), and
// then calls step() until a level, a status line or a player list has changed. Pressing a button
// acts at once, but level changes and connections need frames, and every peer must advance for two
// of them to talk. The settings are not tied to a world, so the pilot name has a key of its own,
// deleted before and after each test; the menu text below repeats that key and must match it.
constexpr const char* kNameKey = "ui.test.hostjoin.name";

// A menu like the space menu's, without its looks: a stored name field, an address field, a
// status line and the two buttons, with a persistent network manager; and a small "Game".
const char* const kMenu = R"({"objects": [
    {"name": "NetworkManager", "components": [
        {"type": "NetworkView", "observed": "NetworkManager", "stateSynchronization": "Reliable"},
        {"type": "NetworkManager", "isPersistent": true}]},
    {"name": "Name", "components": [{"type": "TextMesh", "text": "Pilot"},
        {"type": "SGInputSaved", "textMesh": "Name", "settingsKeyField": "ui.test.hostjoin.name"}]},
    {"name": "Address", "components": [{"type": "TextMesh"}, {"type": "SGInput", "textMesh": "Address"}]},
    {"name": "Status", "components": [{"type": "TextMesh"}]},
    {"name": "Host", "components": [{"type": "SGButtonHostGame", "nameField": "Name"}]},
    {"name": "Join", "components": [{"type": "SGButtonJoinGame", "addressField": "Address", "nameField": "Name",
                                     "statusText": "Status"}]}]})";

class HostJoin : public ::testing::Test {
protected:
    // The classes must be registered before a level is loaded, because the menu names its
    // components by type as text. The log is emptied so that a test finds only its own messages.
    HostJoin() {
        ui::registerClasses();
        pf::log::setEcho(false);
        pf::log::clear();
        pf::settings().deleteKey(kNameKey);
    }
    ~HostJoin() override { pf::settings().deleteKey(kNameKey); }

    // Builds a world standing in its menu, ready for typing and clicking. The returned reference
    // stays valid when more peers are added, since the vector moves only the owning pointers.
    pf::World& peer() {
        peers_.push_back(std::make_unique<wpt::TestWorld>(uint32_t(100 + peers_.size())));
        pf::World& w = peers_.back()->world();
        auto& s = w.scenes();
        s.clearLevels();
        s.addLevelJson("Menu", pf::Json::parse(kMenu));
        s.addLevelJson("Game", pf::Json::parse(R"({"objects": [{"name": "Arena"}]})"));
        // Connected to the hub before the menu loads, so the menu's network manager meets the
        // loopback transport from the start.
        pf::net::Network::of(w).useTransport(hub_.endpoint());
        s.loadLevel("Menu");
        // A frame of zero length completes the load without letting time pass; callers look up
        // menu objects right after this returns.
        w.frame(0, 0);
        return w;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& p : peers_) p->world().frame(1.0 / 60);
    }
    // Skips objects already marked for destruction, which can still be listed during a level
    // change, and returns null when nothing matches. type() and click() use the result unchecked,
    // so they need the menu to be loaded.
    static pf::GameObject* find(pf::World& w, const char* name) {
        for (pf::GameObject* o : w.objects())
            if (o->name == name && !o->destroyRequested()) return o;
        return nullptr;
    }
    // Also serves the Name field, whose component is SGInputSaved, because the lookup by SGInput
    // finds that too.
    static void type(pf::World& w, const char* field, const std::string& text) {
        find(w, field)->getComponent<ui::SGInput>()->setText(text);
    }
    static void click(pf::World& w, const char* button) { find(w, button)->sendMessage("OnClick"); }
    // Once the menu is gone this returns a text naming the loaded level, so a failed comparison
    // tells where the world went instead of crashing.
    static std::string status(pf::World& w) {
        pf::GameObject* o = find(w, "Status");
        return o ? o->getComponent<pf::TextMesh>()->text : "(no status line in " + w.scenes().loadedLevelName() + ")";
    }
    static pf::net::Network& net(pf::World& w) { return pf::net::Network::of(w); }

    // Declared before the peers so that it is destroyed after them: their transports are endpoints
    // of this hub.
    pf::net::LoopbackHub hub_;
    std::vector<std::unique_ptr<wpt::TestWorld>> peers_;
};

TEST_F(HostJoin, HostingServesTheGamePortAndMovesOnToGameStoringThePilotName) {
    pf::World& host = peer();
    type(host, "Name", "Ada");
    click(host, "Host");
    EXPECT_TRUE(net(host).isServer());
    EXPECT_EQ(NetworkManager::playerName(host), "Ada") << "the name field names the player";
    step(3);
    EXPECT_EQ(host.scenes().loadedLevelName(), "Game");
    EXPECT_EQ(pf::settings().getString(kNameKey), "Ada") << "the level change stores the field";

    // A second peer joins at the typed address and the server carries it into the game.
    pf::World& guest = peer();
    type(guest, "Name", "Bo");
    // The spaces around the address are deliberate; the status line shows it trimmed.
    type(guest, "Address", " loopback:7777 ");
    click(guest, "Join");
    EXPECT_EQ(status(guest), "Joining loopback:7777 ...");
    // Stops as soon as the level changes, or after 120 frames, which is two simulated seconds, so
    // a failed join cannot hang the test.
    for (int i = 0; i < 120 && guest.scenes().loadedLevelName() != "Game"; ++i) step();
    EXPECT_EQ(guest.scenes().loadedLevelName(), "Game");
    // The size is checked first, so the index is never used on an empty list. The host is not in
    // its own list: one entry means the guest alone.
    auto named = [&] { return NetworkManager::players(host).size() == 1 && NetworkManager::players(host)[0].name == "Bo"; };
    for (int i = 0; i < 120 && !named(); ++i) step();
    ASSERT_EQ(NetworkManager::players(host).size(), 1u);
    EXPECT_EQ(NetworkManager::players(host)[0].name, "Bo");
}

TEST_F(HostJoin, ATakenPortStillLoadsTheLevelWithTheErrorLogged) {
    pf::World& first = peer();
    click(first, "Host");
    ASSERT_TRUE(net(first).isServer());
    // Both worlds sit on the same hub, so the game port is already in use for this one.
    pf::World& second = peer();
    click(second, "Host");
    EXPECT_FALSE(net(second).isConnected());
    EXPECT_TRUE(pf::log::contains("Cannot start a server")) << "the failure is logged";
    step(3);
    EXPECT_EQ(second.scenes().loadedLevelName(), "Game") << "and the level loads without a network";
    EXPECT_TRUE(net(first).isServer()) << "the first host is untouched";
}

TEST_F(HostJoin, AnythingTypedThatIsNotAnAddressIsRefusedOnScreen) {
    struct Case {
        const char* what;
        const char* typed;
    };
    // The host name loopback is accepted elsewhere, so the rows that use it fail on the port
    // alone: 0 and 70000 lie outside 1 to 65535, and 77a is not a number.
    const Case cases[] = {
        {"empty", ""},
        {"spaces only", "   "},
        {"two words", "my server"},
        {"a command", "host; rm -rf ~"},
        {"port zero", "loopback:0"},
        {"port too big", "loopback:70000"},
        {"port not a number", "loopback:77a"},
        {"no host before the port", ":7777"},
        {"an address of five numbers", "10.0.0.1.5"},
        {"markup", "<color=red>x</color>"},
    };
    pf::World& w = peer();
    for (const Case& c : cases) {
        pf::log::clear();
        type(w, "Address", c.typed);
        click(w, "Join");
        EXPECT_FALSE(net(w).isConnected()) << c.what;
        const auto* join = find(w, "Join")->getComponent<ui::SGButtonJoinGame>();
        EXPECT_FALSE(join->mStatus.empty()) << c.what << ": a reason on screen";
        EXPECT_EQ(status(w), join->mStatus) << c.what;
        // Searching for an empty string would match at position 0 and fail the row, so the empty
        // case looks for a character no status contains.
        EXPECT_EQ(status(w).find(c.typed[0] ? c.typed : "\x01"), std::string::npos) << c.what << ": what was typed is not echoed";
        EXPECT_FALSE(find(w, "Status")->getComponent<pf::TextMesh>()->richText) << c.what;
        EXPECT_TRUE(pf::log::contains("Join refused")) << c.what;
    }
    // A level change requested by mistake would only show after some frames.
    step(3);
    EXPECT_EQ(w.scenes().loadedLevelName(), "Menu") << "nothing moved on";
}

TEST_F(HostJoin, TheStatusLineFollowsTheAttempt) {
    pf::World& w = peer();
    type(w, "Address", "loopback:7000");  // nobody hosts there
    click(w, "Join");
    EXPECT_EQ(status(w), "Joining loopback:7000 ...");
    // rfind with position 0 tests whether the text starts with the word. The loop allows 600
    // frames, ten simulated seconds, for the attempt to fail.
    for (int i = 0; i < 600 && status(w).rfind("Joining", 0) == 0; ++i) step();
    EXPECT_EQ(status(w).rfind("Could not join loopback:7000: ", 0), 0u) << status(w);
    EXPECT_FALSE(net(w).isConnected());

    // A server that has not started its game yet: the guest waits in the menu, joined.
    pf::World& host = peer();
    // Calls the manager directly, since the host button would also move on to Game.
    ASSERT_TRUE(NetworkManager::Host(host, 7777));
    // No port is typed; the status below shows that 7777 is filled in.
    type(w, "Address", "loopback");
    click(w, "Join");
    for (int i = 0; i < 120 && status(w).rfind("Joining", 0) == 0; ++i) step();
    EXPECT_EQ(status(w), "Joined loopback:7777, waiting for the game");
}

TEST_F(HostJoin, AJoinButtonWithoutAFieldDoesNothing) {
    pf::World& w = peer();
    find(w, "Join")->getComponent<ui::SGButtonJoinGame>()->addressField = nullptr;
    click(w, "Join");
    EXPECT_FALSE(net(w).isConnected());
    EXPECT_EQ(status(w), "");
}

}  // namespace
