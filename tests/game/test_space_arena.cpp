// The space arena as the game runs it: one file under two level names, built without errors,
// its autopilot run, which flies, fires, takes and deals damage, heals and destroys drones, and
// its dressing: the chase camera and its shake, thruster and smoke trails, the far backdrop and
// the drone on patrol.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/src/Session.h"
#include "platform/Camera.h"
#include "platform/Layers.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/Rigidbody.h"
#include "space/ChaseCamera.h"
#include "space/GameUnit.h"
#include "space/HeatSource.h"
#include "space/ImprovedTrail.h"
#include "space/Missile.h"
#include "space/Player.h"
#include "space/SampleOverTime.h"
#include "space/Spaceship.h"
#include "space/arena/DronePilot.h"

namespace {

// With autopilot false no script is set, so nothing is scripted to steer the player's ship and a
// test can place it itself.
game::Options arenaOptions(const std::string& level, double seconds, bool autopilot) {
    game::Options o;
    o.level = level;
    o.headless = true;
    o.seconds = seconds;
    if (autopilot) o.autopilot = std::string(WP_SOURCE_DIR) + "/game/autopilot/spacearena.json";
    return o;
}

// Stricter than a search for errors: any entry above or beside Info counts, so a warning fails the
// level too.
std::vector<std::string> problems() {
    std::vector<std::string> out;
    for (const auto& e : pf::log::entries())
        if (e.level != pf::LogLevel::Info) out.push_back(e.text);
    return out;
}

// The tests in this fixture either let Session::run() play and read its summary, or step frames
// through play() when they need to look at the world or change it on the way.
class SpaceArena : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
    }
    // Steps whole frames of the fixed length without going through Session::run(). Rounding
    // matters because the quotient may fall just under a whole number: at 60 frames a second 0.1 s
    // must give 6 frames, not 5. Passing kFrameTime itself steps exactly one.
    static void play(game::Session& s, double seconds) {
        for (long i = 0, n = std::lround(seconds / game::Session::kFrameTime); i < n; ++i)
            s.world().frame(game::Session::kFrameTime);
    }
    // Puts the player's ship (and its body) somewhere else, as it is, at rest.
    static void moveShip(pf::World& w, const pf::Vec3& to) {
        // A failed ASSERT here leaves this helper but not the test that called it.
        pf::Transform* ship = space::Player::of(w).transform();
        ASSERT_NE(ship, nullptr);
        ship->setPosition(to);
        if (auto* rb = ship->gameObject().getComponent<pf::Rigidbody>()) {
            // The body is moved along with the transform so that the two agree at the next physics
            // step. Its velocity is zeroed, or the ship would drift on from the new place.
            rb->setPosition(to);
            rb->setVelocity(pf::vec::zero);
        }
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
        // The file behind each level name is kept past the loop, where the two are compared.
        files[i++] = w.scenes().levels()[size_t(w.scenes().levelIndex(level))].file;
        session.run();
        EXPECT_EQ(problems(), std::vector<std::string>{});
        EXPECT_NE(space::Player::of(w).ship.get(), nullptr) << "the player's ship is flying";
        EXPECT_EQ(w.findComponents<space::Spaceship>().size(), 5u) << "the ship and four drones";
        // Layers are looked up by name in one place and by constant in another, so the two must
        // give the same number or collision rules would apply to the wrong objects.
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
    // The arena part of the summary is optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(s.arena.has_value());
    const game::ArenaSummary& a = *s.arena;
    EXPECT_GT(a.shotsFired, 10);
    EXPECT_GT(a.hits, 0);
    EXPECT_GT(a.damageDealt, 0);
    EXPECT_GT(a.damageTaken, 0);
    EXPECT_GT(a.healed, 0);
    EXPECT_GT(a.powerUsed, 0);
    EXPECT_GE(a.kills, 1);
    // A shot may miss but must not be counted as a hit twice.
    EXPECT_LE(a.hits, a.shotsFired);
    std::ostringstream out;
    game::printSummary(out, s);
    for (const char* line : {"shots fired", "hit", "damage dealt", "damage taken", "power used", "kill"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line;
}

TEST_F(SpaceArena, TheChaseCameraRidesBehindThePlayersShipAndShakesWhenItIsHit) {
    game::Session session(arenaOptions("SpaceArena", 0, false));
    ASSERT_TRUE(session.start());
    pf::World& w = session.world();
    play(session, 1);
    pf::Camera* cam = pf::Camera::main(w);
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->getComponent<space::ChaseCamera>(), nullptr);
    // Looks up the ship anew at each call, so it can be used again after the ship has moved. The
    // distance may lie between 11.5 and 14.5, and a dot product above 0.9 keeps each direction
    // within about 26 degrees of the ship's heading.
    auto behind = [&] {
        const pf::Transform& ship = *space::Player::of(w).transform();
        const pf::Transform& c = cam->transform();
        const pf::Vec3 toShip = ship.position() - c.position();
        EXPECT_NEAR(pf::magnitude(toShip), 13, 1.5f);
        EXPECT_GT(pf::dot(pf::normalize(toShip), ship.forward()), 0.9f) << "the camera sits behind the ship";
        EXPECT_GT(pf::dot(c.forward(), ship.forward()), 0.9f) << "and looks the way it flies";
    };
    behind();
    // Far off and turned: the camera is there again within a second.
    moveShip(w, {400, 50, 300});
    // moveShip() leaves the rotation alone, so the turn is made here. A camera that kept its old
    // heading would score cos 120° = -0.5 in behind() and fail.
    space::Player::of(w).transform()->setRotation(pf::euler(0, 120, 0));
    play(session, 1);
    behind();
    // The calm state is checked first, so that the rumble measured after the damage can be put
    // down to the hit.
    EXPECT_LE(space::ChaseCamera::rumble(w), 0.001f);
    EXPECT_EQ(space::ChaseCamera::rumbleRotation(w), pf::identity()) << "no hit, no shake";

    space::Player::of(w).unit->ApplyDamage(20);
    EXPECT_GT(space::ChaseCamera::rumble(w), 0.1f);
    float most = 0;
    // The largest angle over 30 frames is kept, because a shake can pass close to zero in any
    // single frame.
    for (int i = 0; i < 30; ++i) {
        play(session, game::Session::kFrameTime);
        most = std::max(most, pf::angle(space::ChaseCamera::rumbleRotation(w), pf::identity()));
    }
    EXPECT_GT(most, 0.5f) << "degrees of shake";
    // Five degrees is the limit, with a little room for float rounding.
    EXPECT_LE(most, 5.01f);
    play(session, 1);
    EXPECT_EQ(space::ChaseCamera::rumbleRotation(w), pf::identity()) << "the shake dies down";
}

// A drone crossing between the camera and the ship must not yank the camera into the ship's
// wings; a rock in the way still brings it in front of the rock.
TEST_F(SpaceArena, TheChaseCameraBacksOffRocksButNotShipsPassingBehindThePlayer) {
    game::Session session(arenaOptions("SpaceArena", 0, false));
    ASSERT_TRUE(session.start());
    pf::World& w = session.world();
    play(session, 1);
    moveShip(w, {400, 50, 300});
    space::Player::of(w).transform()->setRotation(pf::identity());
    play(session, 1);
    pf::Camera* cam = pf::Camera::main(w);
    ASSERT_NE(cam, nullptr);
    const pf::Vec3 ship = space::Player::of(w).transform()->position();
    // Six units behind the ship lies on the line to the camera, which rides about 13 behind, so
    // whatever is put here stands between them.
    const pf::Vec3 between = ship - space::Player::of(w).transform()->forward() * 6.0f;
    auto place = [&](const char* name) {
        pf::GameObject* o = w.find(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) return;
        o->transform().setPosition(between);
        if (auto* rb = o->getComponent<pf::Rigidbody>()) {
            rb->setPosition(between);
            rb->setVelocity(pf::vec::zero);
            // A kinematic body is not pushed by forces or collisions, so the obstacle stays where
            // it is put while the camera reacts.
            rb->isKinematic = true;
        }
    };
    place("Drone1");
    play(session, 0.1);
    EXPECT_NEAR(pf::magnitude(ship - cam->transform().position()), 13, 1.5f) << "a drone behind the ship is no wall";
    // The drone stays at the same spot, so the rock is the one thing added between the two
    // measurements.
    place("Asteroid00");
    play(session, 0.1);
    // The rock's centre is 6 units from the ship, so a smaller distance puts the camera on the
    // ship's side of it.
    EXPECT_LT(pf::magnitude(ship - cam->transform().position()), 6.0f) << "the camera comes in front of the rock";
}

TEST_F(SpaceArena, ThrustersLeaveTrailsThatGrowAndMissilesLeaveSmoke) {
    game::Session session(arenaOptions("SpaceArena", 0, true));
    ASSERT_TRUE(session.start());
    pf::World& w = session.world();
    play(session, 0.5);
    std::vector<space::ImprovedTrail*> shipTrails =
        space::Player::of(w).transform()->gameObject().getComponentsInChildren<space::ImprovedTrail>();
    ASSERT_EQ(shipTrails.size(), 2u) << "one for each nozzle";
    int drones = 0;
    for (auto* d : w.findComponents<space::arena::DronePilot>())
        drones += !d->gameObject().getComponentsInChildren<space::ImprovedTrail>().empty();
    EXPECT_EQ(drones, 4) << "drones trail their exhaust too";
    size_t before = shipTrails[0]->mPoints.size();
    size_t most = before;
    bool smoked = false;
    // Thirty seconds at 60 frames a second, taken one frame at a time because a missile may come
    // and go between longer steps.
    for (int i = 0; i < 30 * 60; ++i) {
        play(session, game::Session::kFrameTime);
        // The trails belong to the ship, so they are read just while the player has one; the
        // autopilot's fight could destroy it.
        if (space::Player::of(w).ship) most = std::max(most, shipTrails[0]->mPoints.size());
        // More than four points and a mesh with vertices are both required, so the smoke must have
        // been recorded and also turned into something to draw.
        for (space::Missile* m : w.findComponents<space::Missile>())
            for (auto* t : m->gameObject().getComponentsInChildren<space::ImprovedTrail>())
                if (t->mPoints.size() > 4 && t->mMesh && !t->mMesh->vertices.empty()) smoked = true;
    }
    // The peak is compared, not the last length, since a trail can shrink again when the ship
    // slows.
    EXPECT_GT(most, before + 4) << "the trail grows as the ship flies";
    EXPECT_TRUE(smoked) << "a missile trails smoke";
}

TEST_F(SpaceArena, TheBackdropStaysAtTheSameScreenPlaceHoweverFarTheShipFlies) {
    game::Session session(arenaOptions("SpaceArena", 0, false));
    ASSERT_TRUE(session.start());
    pf::World& w = session.world();
    play(session, 1);
    pf::GameObject* planet = w.findByPath("Backdrop/Planet");
    pf::GameObject* rock = w.findByPath("AsteroidField/Asteroid00");
    ASSERT_NE(planet, nullptr);
    ASSERT_NE(rock, nullptr);
    pf::Camera* cam = pf::Camera::main(w);
    // The heading is put back after each move. Otherwise a turn of the view would shift the planet
    // on screen, and the test could not tell that from a backdrop left behind.
    const pf::Quat facing = space::Player::of(w).transform()->rotation();
    auto seen = [&](pf::GameObject* o) { return cam->worldToViewportPoint(o->transform().position()); };
    const pf::Vec3 planetAt = seen(planet), rockAt = seen(rock);
    for (const pf::Vec3& far : {pf::Vec3(5000, 0, 0), pf::Vec3(0, -3000, 20000)}) {
        moveShip(w, far);
        space::Player::of(w).transform()->setRotation(facing);
        play(session, 1);
        const pf::Vec3 p = seen(planet);
        // Viewport coordinates run from 0 to 1 across the screen, so the planet may shift by at
        // most 2 % of its width or height.
        EXPECT_NEAR(p.x, planetAt.x, 0.02f);
        EXPECT_NEAR(p.y, planetAt.y, 0.02f);
        // The rock is the control: if it kept its place too, the camera would not have moved and
        // the planet's steadiness would prove nothing.
        EXPECT_GT(pf::distance(seen(rock), rockAt), 0.1f) << "scenery does not travel with the camera";
    }
}

TEST_F(SpaceArena, ThePatrollingDroneFliesItsRouteRoundAndRound) {
    game::Session session(arenaOptions("SpaceArena", 0, false));
    ASSERT_TRUE(session.start());
    pf::World& w = session.world();
    play(session, game::Session::kFrameTime);
    moveShip(w, {0, 4000, 0});  // out of its way: it patrols rather than fights
    pf::GameObject* route = w.find("PatrolRoute");
    pf::GameObject* drone = w.find("Drone4");
    ASSERT_NE(route, nullptr);
    ASSERT_NE(drone, nullptr);
    ASSERT_NE(drone->getComponent<space::arena::DronePilot>()->path.get(), nullptr);
    const auto markers = route->transform().children();
    ASSERT_GE(markers.size(), 4u);
    auto* carrier = w.find("PatrolPoint")->getComponent<space::SampleOverTime>();
    ASSERT_NE(carrier, nullptr);
    // Four markers would give five control points, hence four stretches, which is why the lap time
    // below multiplies by the number of markers and not of points.
    ASSERT_EQ(carrier->controlPoints.size(), markers.size() + 1) << "the route closes on its first marker";
    // Two laps: it passes near every marker on each, so the route starts again when it ends.
    std::vector<std::vector<float>> closest(2, std::vector<float>(markers.size(), 1e9f));
    const double lap = carrier->timePerPoint * double(markers.size());
    // The quotient t / lap picks the row. With a lap of 12 s, t = 11.9 gives row 0 and t = 12.1
    // gives row 1; the loop ends before 2 * lap, so the index stays below 2.
    for (double t = 0; t < 2 * lap; t += game::Session::kFrameTime) {
        play(session, game::Session::kFrameTime);
        for (size_t k = 0; k < markers.size(); ++k) {
            float& c = closest[size_t(t / lap)][k];
            // The distance is taken from the drone itself, not from the moving patrol point, so a
            // drone that fails to follow its path is noticed.
            c = std::min(c, pf::distance(drone->transform().position(), markers[k]->transform().position()));
        }
    }
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < markers.size(); ++k)
            EXPECT_LT(closest[size_t(round)][k], 20.f) << "lap " << round << ", marker " << k;
}

}  // namespace
