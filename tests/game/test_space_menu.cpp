// The space menu and the arena's head-up display as the game runs them: the menu played with
// the pointer (host in one game, join from another over the engine's loopback), the display in
// the arena, and small frames of the menu and of the display against committed references on
// llvmpipe.
// To regenerate the references: WP_UPDATE_REFERENCES=1 tests_game --gtest_filter='SpaceFrames*'
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/src/Session.h"
#include "net/NetworkManager.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/Settings.h"
#include "platform/TextMesh.h"
#include "platform/World.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "space/GameUnit.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "space/Spaceship.h"
#include "support/gl/GlReference.h"
#include "ui/HUDTargets.h"
#include "ui/SGHealthBar.h"
#include "ui/SGInput.h"
#include "ui/SGPowerBar.h"
#include "ui/SGTarget.h"

namespace {

constexpr int kWidth = 320, kHeight = 180;
// The menu lays out a 1280 x 720 canvas round the screen's centre: canvas units to pixels.
constexpr float kPixelsPerUnit = float(kHeight) / 720;

game::Options options(const std::string& level, bool autopilot = false) {
    game::Options o;
    o.level = level;
    o.headless = true;
    o.size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    o.seconds = 60;
    if (autopilot) o.autopilot = std::string(WP_SOURCE_DIR) + "/game/autopilot/spacearena.json";
    return o;
}

// The menu's fields keep their text in the settings; every test starts from none.
void forgetMenuFields() {
    pf::settings().deleteKey("space.playerName");
    pf::settings().deleteKey("space.serverAddress");
}

std::vector<std::string> problems() {
    std::vector<std::string> out;
    for (const auto& e : pf::log::entries())
        if (e.level != pf::LogLevel::Info) out.push_back(e.text);
    return out;
}

pf::GameObject* find(pf::World& w, const std::string& path) {
    for (pf::GameObject* o : w.objects())
        if (!o->destroyRequested() && !o->transform().parent() && path.rfind(o->name, 0) == 0) {
            if (path == o->name) return o;
            if (pf::Transform* t = o->transform().find(path.substr(o->name.size() + 1))) return &t->gameObject();
        }
    return nullptr;
}

// A click of the primary button at a canvas point (x right, y up from the screen's centre).
void click(pf::World& w, float x, float y) {
    pf::Input& in = w.input();
    in.setPointer(kWidth / 2.f + x * kPixelsPerUnit, kHeight / 2.f + y * kPixelsPerUnit);
    w.frame(1.0 / 60);
    in.pressMouse(0);
    w.frame(1.0 / 60);
    in.releaseMouse(0);
    w.frame(1.0 / 60);
}

class SpaceMenu : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
        forgetMenuFields();
    }
    void TearDown() override { forgetMenuFields(); }
    // A game in the menu on the loopback, its frames stepped by the test.
    std::unique_ptr<game::Session> menu() {
        auto s = std::make_unique<game::Session>(options("SpaceMenu"));
        EXPECT_TRUE(s->start());
        pf::net::Network::of(s->world()).useTransport(hub_.endpoint());
        s->world().frame(1.0 / 60);
        return s;
    }
    pf::net::LoopbackHub hub_;
};

// Button and field centres on the menu's canvas.
constexpr float kHostY = 12, kAddressY = -84, kJoinY = -158;

TEST_F(SpaceMenu, HostFromOneGameJoinFromAnotherAndBothFlyInTheArena) {
    auto host = menu();
    auto guest = menu();
    pf::World& hw = host->world();
    pf::World& gw = guest->world();
    EXPECT_EQ(hw.scenes().loadedLevelName(), "SpaceMenu");

    click(hw, 0, kHostY);
    EXPECT_TRUE(pf::net::Network::of(hw).isServer()) << "the host button hosts";
    for (int i = 0; i < 30 && hw.scenes().loadedLevelName() != "Game"; ++i) hw.frame(1.0 / 60);
    EXPECT_EQ(hw.scenes().loadedLevelName(), "Game");

    // The guest types the address into the field (clearing what it held) and joins.
    click(gw, 0, kAddressY);
    auto* field = find(gw, "Menu/AddressField/Frame")->getComponent<ui::SGInput>();
    ASSERT_TRUE(field->mSelected) << "a click selects the field";
    gw.input().typeText(std::string(40, '\b') + "loopback\r");
    gw.frame(1.0 / 60);
    EXPECT_FALSE(field->mSelected) << "return ends the editing";
    EXPECT_EQ(field->text(), "loopback");
    click(gw, 0, kJoinY);
    EXPECT_EQ(find(gw, "Menu/Status")->getComponent<pf::TextMesh>()->text, "Joining loopback:7777 ...");

    auto bothFly = [&] {
        return gw.scenes().loadedLevelName() == "Game" && space::Player::of(gw).ship.get() &&
               net::NetworkManager::players(hw).size() == 1;
    };
    for (int i = 0; i < 600 && !bothFly(); ++i) {
        hw.frame(1.0 / 60);
        gw.frame(1.0 / 60);
    }
    EXPECT_TRUE(bothFly()) << "the server's level change carried the guest into the arena";
    // Each peer's head-up display marks the four drones and the other peer's ship, not its own.
    for (int i = 0; i < 30; ++i) {
        hw.frame(1.0 / 60);
        gw.frame(1.0 / 60);
    }
    for (pf::World* w : {&hw, &gw}) {
        auto* finder = find(*w, "HUD")->getComponent<ui::HUDTargets>();
        ASSERT_NE(finder, nullptr);
        for (const auto& m : finder->mMarked) EXPECT_NE(m.unit.get(), &space::Player::of(*w).unit->gameObject());
        EXPECT_EQ(finder->mMarked.size(), 5u) << (w == &hw ? "host" : "guest");
    }
    EXPECT_EQ(pf::settings().getString("space.serverAddress"), "loopback") << "the address field is kept";
}

TEST_F(SpaceMenu, ABadAddressIsRefusedOnTheMenuAndBackReturnsToTheMainMenu) {
    auto s = menu();
    pf::World& w = s->world();
    find(w, "Menu/AddressField/Frame")->getComponent<ui::SGInput>()->setText("not an address!");
    click(w, 0, kJoinY);
    EXPECT_FALSE(pf::net::Network::of(w).isConnected());
    EXPECT_EQ(find(w, "Menu/Status")->getComponent<pf::TextMesh>()->text,
              "That is not a server name: use letters, digits, hyphens and dots");
    click(w, 0, -278);  // Back
    w.frame(1.0 / 60);
    EXPECT_EQ(w.scenes().loadedLevelName(), "MainMenu");
    EXPECT_EQ(problems(), std::vector<std::string>{"Join refused: That is not a server name: use letters, digits, hyphens and dots"});
}

class SpaceFrames : public wpt::GlSuite {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        if (IsSkipped()) return;
        pf::log::clear();
        pf::log::setEcho(false);
        forgetMenuFields();
    }
    pf::Image render(pf::World& w) {
        EXPECT_TRUE(context_->resize(kWidth, kHeight));
        pf::gl::GlRenderer r(*context_);
        EXPECT_TRUE(r.ok());
        w.rendering().setScreenSize(kWidth, kHeight);
        r.render(w);
        return r.screenshot();
    }
};

TEST_F(SpaceFrames, TheSpaceMenuMatchesItsReference) {
    game::Session s(options("SpaceMenu"));
    ASSERT_TRUE(s.start());
    for (int i = 0; i < 10; ++i) s.world().frame(1.0 / 60);
    EXPECT_EQ(problems(), std::vector<std::string>{});
    wpt::expectMatchesReference(render(s.world()), std::string(WP_SOURCE_DIR) + "/tests/game/data/space_menu.png",
                                "wp-space-menu");
}

TEST_F(SpaceMenu, TheArenasHeadUpDisplayReadsThePlayersShipAndMarksTheDrones) {
    game::Session s(options("SpaceArena", true));
    ASSERT_TRUE(s.start());
    pf::World& w = s.world();
    for (int i = 0; i < 150; ++i) w.frame(1.0 / 60);
    EXPECT_EQ(problems(), std::vector<std::string>{});

    auto* finder = find(w, "HUD")->getComponent<ui::HUDTargets>();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->mMarked.size(), 4u) << "one marker per drone, none on the player's ship";
    for (const auto& m : finder->mMarked) EXPECT_NE(m.unit.get(), &space::Player::of(w).unit->gameObject());
    auto* hull = find(w, "HUD/HUDCamera/HullBar/Fill")->getComponent<ui::SGHealthBar>();
    EXPECT_EQ(hull->unit.get(), space::Player::of(w).unit.get()) << "the hull bar reads the player's ship";
    EXPECT_GT(hull->factor, 0.f);
    auto* power = find(w, "HUD/HUDCamera/PowerBar/Fill")->getComponent<ui::SGPowerBar>();
    EXPECT_NE(power->generator.get(), nullptr) << "the power bar reads the ship's shield generator";
    EXPECT_NE(find(w, "HUD/HUDCamera/Speed")->getComponent<pf::TextMesh>()->text, "") << "the speed is shown";
}

// The head-up display alone, over a plain background: a player's ship at rest with its hull at
// 70 % and its power at 40 %, three drones ahead (one damaged, one locked by the missiles), so
// the frame changes only when the display does.
TEST_F(SpaceFrames, TheHeadUpDisplayMatchesItsReference) {
    game::Session s(options("SpaceMenu"));
    ASSERT_TRUE(s.start());
    pf::World& w = s.world();
    w.scenes().addLevelJson("HudFrame", pf::Json::parse(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 2, -12], "components": [
            {"type": "Camera", "fieldOfView": 60, "clearFlags": "SolidColor", "backgroundColor": [0.05, 0.07, 0.12, 1]}]},
        {"name": "Ship", "components": [
            {"type": "NetworkView", "observed": "Spaceship", "stateSynchronization": "Unreliable"},
            {"type": "Rigidbody", "useGravity": false},
            {"type": "Spaceship"},
            {"type": "GameUnit", "currentHealth": 140, "maxHealth": 200},
            {"type": "PowerGenerator", "powerOutput": 0, "currentReserve": 40, "maxReserve": 100},
            {"type": "Player"}],
         "children": [{"name": "Shield", "components": [{"type": "DamageShield"}]}]},
        {"name": "DroneA", "position": [-30, 6, 90], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "GameUnit", "factionID": 1}]},
        {"name": "DroneB", "position": [25, -4, 70], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "GameUnit", "factionID": 1, "currentHealth": 30, "maxHealth": 100}]},
        {"name": "DroneC", "position": [8, 12, 150], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "GameUnit", "factionID": 1}]},
        {"name": "HUD", "template": "SpaceHUD"}]})"));
    w.scenes().loadLevel("HudFrame");
    w.frame(1.0 / 60);
    space::Player::of(w).target = find(w, "DroneC");
    for (int i = 0; i < 60; ++i) w.frame(1.0 / 60);
    EXPECT_EQ(problems(), std::vector<std::string>{});
    EXPECT_EQ(find(w, "HUD")->getComponent<ui::HUDTargets>()->mMarked.size(), 3u);
    wpt::expectMatchesReference(render(w), std::string(WP_SOURCE_DIR) + "/tests/game/data/space_hud.png", "wp-space-hud");
}

}  // namespace
