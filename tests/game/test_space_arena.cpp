// The space arena as the game runs it: one file under two level names, built without errors,
// and its autopilot run, which flies, fires, takes and deals damage, heals and destroys drones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/src/Session.h"
#include "platform/Layers.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "space/Player.h"
#include "space/Spaceship.h"

namespace {

game::Options arenaOptions(const std::string& level, double seconds, bool autopilot) {
    game::Options o;
    o.level = level;
    o.headless = true;
    o.seconds = seconds;
    if (autopilot) o.autopilot = std::string(WP_SOURCE_DIR) + "/game/autopilot/spacearena.json";
    return o;
}

std::vector<std::string> problems() {
    std::vector<std::string> out;
    for (const auto& e : pf::log::entries())
        if (e.level != pf::LogLevel::Info) out.push_back(e.text);
    return out;
}

class SpaceArena : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
    }
};

TEST_F(SpaceArena, GameAndSpaceArenaAreOneLevelThatBuildsCleanly) {
    std::string files[2];
    int i = 0;
    for (const char* level : {"SpaceArena", "Game"}) {
        SCOPED_TRACE(level);
        pf::log::clear();
        game::Session session(arenaOptions(level, 1, false));
        ASSERT_TRUE(session.start());
        pf::World& w = session.world();
        files[i++] = w.scenes().levels()[size_t(w.scenes().levelIndex(level))].file;
        session.run();
        EXPECT_EQ(problems(), std::vector<std::string>{});
        EXPECT_NE(space::Player::of(w).ship.get(), nullptr) << "the player's ship is flying";
        EXPECT_EQ(w.findComponents<space::Spaceship>().size(), 5u) << "the ship and four drones";
        EXPECT_EQ(pf::LayerMask::nameToLayer("Projectile"), pf::layers::kProjectile);
        EXPECT_EQ(pf::LayerMask::nameToLayer("No Collisions"), pf::layers::kNoCollisions);
        EXPECT_EQ(pf::LayerMask::nameToLayer("Proximity"), pf::layers::kProximity);
    }
    EXPECT_EQ(files[0], files[1]);
}

TEST_F(SpaceArena, TheAutopilotFightsTakesDamageHealsAndDestroysADrone) {
    game::Session session(arenaOptions("SpaceArena", 40, true));
    ASSERT_TRUE(session.start());
    const game::Summary s = session.run();
    ASSERT_TRUE(s.arena.has_value());
    const game::ArenaSummary& a = *s.arena;
    EXPECT_GT(a.shotsFired, 10);
    EXPECT_GT(a.hits, 0);
    EXPECT_GT(a.damageDealt, 0);
    EXPECT_GT(a.damageTaken, 0);
    EXPECT_GT(a.healed, 0);
    EXPECT_GT(a.powerUsed, 0);
    EXPECT_GE(a.kills, 1);
    EXPECT_LE(a.hits, a.shotsFired);
    std::ostringstream out;
    game::printSummary(out, s);
    for (const char* line : {"shots fired", "hit", "damage dealt", "damage taken", "power used", "kill"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line;
}

}  // namespace
