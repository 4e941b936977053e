// The space fight over the network, end to end on the engine's loopback: a host and two
// clients, each with its own arena ship spawned when the network starts. A client's bolt hits
// the host's ship, the host's shield drains, the host tells everyone the new health, a lethal
// hit removes the ship on every peer exactly once, and what a client forges about the host's
// ship (its health, its navigation) is ignored. Level changes move every peer together.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "space/CombatEvents.h"
#include "space/GameUnit.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "space/Spaceship.h"
#include "space/arena/ArenaContent.h"
#include "space/arena/DronePilot.h"
#include "ui/Classes.h"
#include "ui/InterfaceContent.h"

namespace {

using net::NetworkManager;

constexpr double kFrame = 1.0 / 60;
const char* const kTemplates[] = {"Ship", "Bolt", "DroneBolt", "Missile", "Explosion", "TargetDrone", "Asteroid",
                                  "HealZone", "GravityWell", "SpaceHUD"};

class SpaceNetGame {
public:
    explicit SpaceNetGame(int clients) {
        pf::log::clear();
        pf::log::setEcho(false);
        worlds_.push_back(std::make_unique<pf::World>());
        for (int i = 0; i < clients; ++i) worlds_.push_back(std::make_unique<pf::World>());
        uint32_t seed = 1;
        for (auto& w : worlds_) prepare(*w, seed++);
    }

    pf::World& host() { return *worlds_[0]; }
    pf::World& client(size_t i) { return *worlds_[i + 1]; }
    std::vector<pf::World*> all() {
        std::vector<pf::World*> out;
        for (auto& w : worlds_) out.push_back(w.get());
        return out;
    }

    void step(int frames = 1) {
        for (int k = 0; k < frames; ++k)
            for (auto& w : worlds_) w->frame(kFrame);
    }
    bool stepUntil(const std::function<bool()>& done, int frames = 900) {
        for (int k = 0; k < frames; ++k) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // Hosts the game in `level`, joins every client and waits until every peer flies a ship of
    // its own and sees everyone else's.
    void start(const char* level = "Fight") {
        ASSERT_TRUE(NetworkManager::Host(host(), NetworkManager::kDefaultPort));
        step();
        NetworkManager::LoadLevel(host(), level);
        step(3);
        for (size_t i = 0; i + 1 < worlds_.size(); ++i)
            ASSERT_TRUE(NetworkManager::Connect(client(i), "loopback", NetworkManager::kDefaultPort));
        ASSERT_TRUE(everyoneFlies()) << "every peer spawns its own ship and sees the others'";
    }
    bool everyoneFlies() {
        return stepUntil([&] {
            for (pf::World* w : all())
                if (playerShips(*w).size() != worlds_.size() || !space::Player::of(*w).ship) return false;
            return true;
        });
    }

    // The ships players fly: made over the network (the level's drones are not), with a hull.
    static std::vector<space::Spaceship*> playerShips(pf::World& w) {
        std::vector<space::Spaceship*> out;
        for (auto* s : w.findComponents<space::Spaceship>()) {
            auto* v = s->getComponent<pf::net::NetworkView>();
            if (v && v->creationId() && s->getComponent<space::GameUnit>()) out.push_back(s);
        }
        return out;
    }
    // The copy, in world w, of the ship that `owner` flies.
    static space::Spaceship* shipOf(pf::World& w, pf::PlayerHandle owner) {
        for (auto* s : playerShips(w))
            if (auto* v = s->getComponent<pf::net::NetworkView>(); v && v->owner() == owner) return s;
        return nullptr;
    }
    static pf::PlayerHandle me(pf::World& w) { return pf::net::Network::of(w).localPlayer(); }
    static int count(pf::World& w, const std::string& name) {
        int n = 0;
        for (pf::GameObject* o : w.objects())
            if (o->name == name && !o->destroyRequested()) ++n;
        return n;
    }

private:
    void prepare(pf::World& w, uint32_t seed) {
        w.seed(seed);
        auto& sc = w.scenes();
        sc.setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
        ASSERT_TRUE(sc.loadRegistry());  // the layers, and the real levels
        space::arena::registerArenaContent(w);
        // The arena carries the head-up display.
        ui::registerClasses();
        ui::registerInterfaceContent(w);
        for (const char* name : kTemplates) {
            pf::Json doc;
            std::string error;
            const std::string file = std::string("templates/") + name + ".json";
            ASSERT_TRUE(pf::readJsonFile(sc.contentRoot() / file, file, doc, error)) << error;
            ASSERT_TRUE(sc.registerTemplate(name, doc, file));
        }
        // A bare fight: only the ships, each peer's spawned far enough apart.
        sc.addLevelJson("Fight", pf::Json::parse(R"({"objects": [
            {"name": "Spawn", "components": [{"type": "NetworkInstantiate", "prefab": "Ship", "offsetRandomization": 60}]},
            {"name": "Heal", "template": "HealZone", "position": [0, 300, 0], "scale": [30, 30, 30]}]})"));
        pf::net::Network::of(w).useTransport(hub_.endpoint());
        sc.loadLevel("NetLobby");
        w.frame(0, 0);
        ASSERT_NE(NetworkManager::mInstance(w), nullptr);
    }

    pf::net::LoopbackHub hub_;
    std::vector<std::unique_ptr<pf::World>> worlds_;
};

// The owner puts its own ship where the test wants it, at rest; the others follow its stream.
void place(pf::World& w, space::Spaceship& ship, const pf::Vec3& at) {
    auto* rb = ship.getComponent<pf::Rigidbody>();
    rb->setPosition(at);
    rb->setRotation(pf::identity());
    rb->setVelocity({0, 0, 0});
    rb->setAngularVelocity({0, 0, 0});
    ship.mForceSync = true;
    (void)w;
}

TEST(SpaceNetwork, AClientsBoltsDrainTheHostsShieldThenItsHullAndALethalHitRemovesTheShipOnceEverywhere) {
    SpaceNetGame g(2);
    g.start();
    pf::World& host = g.host();
    pf::World& shooter = g.client(0);
    pf::World& watcher = g.client(1);
    const pf::PlayerHandle hostId = SpaceNetGame::me(host);
    space::Spaceship* hostShip = SpaceNetGame::shipOf(host, hostId);
    ASSERT_NE(hostShip, nullptr);
    auto* hostUnit = hostShip->getComponent<space::GameUnit>();
    auto* hostPower = hostShip->getComponent<space::PowerGenerator>();
    space::Spaceship* gun = SpaceNetGame::shipOf(shooter, SpaceNetGame::me(shooter));
    ASSERT_NE(gun, nullptr);

    // The host's ship ahead of the shooter's guns; the watcher out of the way.
    place(host, *hostShip, {0, 0, 40});
    place(shooter, *gun, {0, 0, 0});
    place(watcher, *SpaceNetGame::shipOf(watcher, SpaceNetGame::me(watcher)), {200, 0, 0});
    ASSERT_TRUE(g.stepUntil([&] {
        auto* seen = SpaceNetGame::shipOf(shooter, hostId);
        return seen && pf::distance(seen->transform().position(), {0, 0, 40}) < 1;
    }, 180)) << "the shooter sees the host's ship where the host put it";
    hostPower->powerOutput = 0;
    const float reserve = hostPower->currentReserve;

    // A short burst: the shooter holds the controller's fire button.
    shooter.input().pressController(4);
    g.step(20);
    shooter.input().releaseController(4);
    ASSERT_TRUE(g.stepUntil([&] { return hostPower->currentReserve < reserve; }, 120)) << "the shield drains the host's power";
    EXPECT_FLOAT_EQ(hostUnit->currentHealth, hostUnit->maxHealth) << "a full shield takes the first hits";

    // With the shield's power gone, hits reach the hull, and every peer hears the new health.
    hostPower->currentReserve = 0;
    shooter.input().pressController(4);
    ASSERT_TRUE(g.stepUntil([&] { return hostUnit->currentHealth < hostUnit->maxHealth; }, 240));
    shooter.input().releaseController(4);
    g.step(30);
    for (pf::World* w : {&shooter, &watcher}) {
        auto* copy = SpaceNetGame::shipOf(*w, hostId)->getComponent<space::GameUnit>();
        EXPECT_FLOAT_EQ(copy->currentHealth, hostUnit->currentHealth);
    }

    // A forged health from the watcher, and a forged navigation outage, are refused.
    const float health = hostUnit->currentHealth, maxHealth = hostUnit->maxHealth;
    auto& net = pf::net::Network::of(host);
    const uint64_t refusedBefore = net.stats().droppedFor(pf::net::Drop::NotAllowed);
    auto* forgedView = SpaceNetGame::shipOf(watcher, hostId)->getComponent<pf::net::NetworkView>();
    forgedView->rpc("SetHealthRPC", pf::net::Target::Others, 1.f, 1000.f);
    forgedView->rpc("DamageNavigationRPC", pf::net::Target::All, 4.f);
    g.step(10);
    EXPECT_FLOAT_EQ(hostUnit->currentHealth, health);
    EXPECT_FLOAT_EQ(hostUnit->maxHealth, maxHealth);
    EXPECT_FLOAT_EQ(hostShip->navigation(), 1);
    EXPECT_EQ(net.stats().droppedFor(pf::net::Drop::NotAllowed), refusedBefore + 2);
    EXPECT_FLOAT_EQ(SpaceNetGame::shipOf(shooter, hostId)->getComponent<space::GameUnit>()->currentHealth, health)
        << "nor relayed to the other peers";

    // The lethal hit, with more bolts still on their way: the host's unit dies once, and every
    // peer loses the ship and sees one explosion.
    int deaths = 0;
    space::CombatEvents::of(host).onDeath.push_back([&](space::GameUnit&) { ++deaths; });
    std::vector<int> mostExplosions(g.all().size(), 0);
    auto watch = [&] {
        const auto worlds = g.all();
        for (size_t i = 0; i < worlds.size(); ++i)
            mostExplosions[i] = std::max(mostExplosions[i], SpaceNetGame::count(*worlds[i], "Explosion(Clone)"));
    };
    hostUnit->currentHealth = 5;
    shooter.input().pressController(4);
    ASSERT_TRUE(g.stepUntil([&] {
        watch();
        return !SpaceNetGame::shipOf(host, hostId);
    }, 240));
    for (int i = 0; i < 60; ++i) {
        g.step();
        watch();
    }
    shooter.input().releaseController(4);
    EXPECT_EQ(deaths, 1);
    const auto worlds = g.all();
    for (size_t i = 0; i < worlds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SpaceNetGame::shipOf(*worlds[i], hostId), nullptr);
        EXPECT_EQ(SpaceNetGame::playerShips(*worlds[i]).size(), 2u) << "the other ships fly on";
        EXPECT_EQ(mostExplosions[i], 1);
    }
    EXPECT_EQ(space::Player::of(host).ship.get(), nullptr) << "the host has lost its ship";
}

TEST(SpaceNetwork, AHealZoneHealsAUnitOnceATickHoweverManyPeersSeeItInside) {
    SpaceNetGame g(2);
    g.start();
    pf::World& owner = g.client(0);
    const pf::PlayerHandle id = SpaceNetGame::me(owner);
    space::Spaceship* ship = SpaceNetGame::shipOf(owner, id);
    auto* unit = ship->getComponent<space::GameUnit>();
    place(owner, *ship, {0, 300, 0});
    ASSERT_TRUE(g.stepUntil([&] {
        for (pf::World* w : g.all())
            if (pf::distance(SpaceNetGame::shipOf(*w, id)->transform().position(), {0, 300, 0}) > 1) return false;
        return true;
    }, 180)) << "every peer sees the ship inside the zone";
    unit->currentHealth = 50;
    g.step(1);
    const float start = unit->currentHealth;
    g.step(60);  // one second: two ticks of the zone's 20 a second, 10 each
    EXPECT_NEAR(unit->currentHealth - start, 20, 10.01f);
    EXPECT_LE(unit->currentHealth - start, 30) << "not once per peer";
    g.step(10);
    for (pf::World* w : {&g.host(), &g.client(1)})
        EXPECT_FLOAT_EQ(SpaceNetGame::shipOf(*w, id)->getComponent<space::GameUnit>()->currentHealth, unit->currentHealth);
}

TEST(SpaceNetwork, InTheArenaEveryPeerFliesItsOwnShipSeesTheOthersMoveAndChangesLevelTogether) {
    SpaceNetGame g(2);
    g.start("Game");
    for (pf::World* w : g.all()) {
        EXPECT_EQ(SpaceNetGame::count(*w, "Spawn"), 0) << "the spawn point is spent";
        int drones = 0, pilots = 0;
        for (auto* u : w->findComponents<space::GameUnit>())
            if (u->factionID == 1) ++drones;
        pilots = int(w->findComponents<space::arena::DronePilot>().size());
        EXPECT_EQ(drones, 4);
        EXPECT_EQ(pilots, w == &g.host() ? 4 : 0) << "only the host flies the drones";
    }
    // A client flies off; the others see its ship where it is.
    pf::World& flyer = g.client(0);
    space::Spaceship* own = SpaceNetGame::shipOf(flyer, SpaceNetGame::me(flyer));
    ASSERT_NE(own, nullptr);
    own->getComponent<pf::Rigidbody>()->setVelocity(own->transform().forward() * 30.f);
    g.step(90);
    for (pf::World* w : {&g.host(), &g.client(1)}) {
        auto* copy = SpaceNetGame::shipOf(*w, SpaceNetGame::me(flyer));
        ASSERT_NE(copy, nullptr);
        EXPECT_LT(pf::distance(copy->transform().position(), own->transform().position()), 3.f);
    }
    // The host moves everyone to a fresh arena: every peer loads it, spawns anew, and no one
    // logs an error on the way.
    pf::log::clear();
    NetworkManager::LoadLevel(g.host(), "Game");
    ASSERT_TRUE(g.stepUntil([&] {
        for (pf::World* w : g.all())
            if (NetworkManager::shared(*w).mLevelCounter != 2) return false;
        return true;
    }));
    ASSERT_TRUE(g.everyoneFlies());
    for (const auto& e : pf::log::entries()) EXPECT_NE(e.level, pf::LogLevel::Error) << e.text;
}

}  // namespace
