// Karts: the player's axes, the bot's road following, the push and turn, the respawn after a
// fall, and the engine pitch.
#include "platform/AudioSource.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "vehicle_support.h"
#include "vehicles/KartScript.h"

namespace {

using pf::GameObject;
using pf::Vec3;
using vehicles::KartScript;
using vehicletest::VehicleTest;

class Kart : public VehicleTest {
protected:
    KartScript* kart(Vec3 at, KartScript::ControlType type, float yaw = 0, bool gravity = false) {
        pf::Rigidbody* rb = body("Kart", at, gravity);
        rb->transform().setRotation(pf::euler(0, yaw, 0));
        auto* k = rb->gameObject().addComponent<KartScript>();
        k->controlType = type;
        return k;
    }
    float yawOf(const KartScript* k) { return pf::wrapAngle180(pf::eulerAngles(k->transform().rotation()).y); }
    pf::Rigidbody& bodyOf(KartScript* k) { return *k->getComponent<pf::Rigidbody>(); }
};

TEST_F(Kart, FieldDefaults) {
    const pf::ClassInfo* c = pf::classes::find("KartScript");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->findField("controlType")->defaultValue(), "Player");
    EXPECT_EQ(c->findField("_maxSpeed")->defaultValue(), 8.0);
}

TEST_F(Kart, ThePlayerPushesAlongTheNoseAndTurnsOnTheAxes) {
    KartScript* k = kart({0, 0, 0}, KartScript::ControlType::Player, 90);  // nose along +x
    w->input().setControllerAxis("Vertical", 1);
    w->input().setControllerAxis("Horizontal", -0.5f);
    w.frame();
    EXPECT_FLOAT_EQ(k->_accelerateAxis, 1);
    EXPECT_FLOAT_EQ(k->_turnAxis, -0.5f);
    w.frames(9);
    // 1 x dt x 500 as an acceleration for ten 0.02 s steps: 0.2 m/s a step (a little less in
    // sum, as the nose turns between pushes).
    EXPECT_NEAR(pf::magnitude(bodyOf(k).velocity()), 2, 0.02f);
    EXPECT_NEAR(yawOf(k), 90 - 10 * 0.02f * 180 * 0.5f, 1e-3) << "turned left at 90 degrees a second";
    // The push stops at the top speed.
    w.frames(60);
    const float top = pf::magnitude(bodyOf(k).velocity());
    EXPECT_GE(top, 8);
    EXPECT_LT(top, 8.25f);
    w.frames(20);
    EXPECT_NEAR(pf::magnitude(bodyOf(k).velocity()), top, 1e-3);
}

TEST_F(Kart, ABotFollowsTheRoadNodeByNodeAndStartsOverAtTheEnd) {
    pf::SplineMesh* r = straightRoad(4);
    KartScript* k = kart({0, 0, -2}, KartScript::ControlType::Bot);
    w.frame();
    const auto nodes = r->nodeList();
    EXPECT_EQ(k->_roadSpline.get(), r) << "found by the road object's name";
    EXPECT_EQ(k->_closestNode.get(), nodes[0]);
    EXPECT_EQ(k->_currentNode.get(), nodes[0]);
    EXPECT_EQ(k->_nextNode.get(), nodes[1]);
    EXPECT_FLOAT_EQ(k->_maxSpeed, 10);
    // Within 5 m of the next node it moves on; past the last node comes the first again.
    struct Case {
        Vec3 at;
        size_t current, next;
    };
    for (const Case& c : {Case{{0, 0, 6}, 1, 2}, Case{{0, 0, 16}, 2, 3}, Case{{0, 0, 26}, 3, 0}}) {
        bodyOf(k).setPosition(c.at);
        w.frame();
        EXPECT_EQ(k->_currentNode.get(), nodes[c.current]) << c.at.z;
        EXPECT_EQ(k->_nextNode.get(), nodes[c.next]) << c.at.z;
    }
}

TEST_F(Kart, ABotTurnsTowardsTheRoadAndSlowsWhenFacingAway) {
    straightRoad();
    struct Case {
        float yaw;
        float turnSign;  // which way it turns
        bool throttles;
    };
    for (const Case& c : {Case{45, -1, true}, Case{-45, 1, true}, Case{5, 0, true}, Case{135, -1, false}, Case{-150, 1, false}}) {
        SCOPED_TRACE("facing " + std::to_string(c.yaw));
        KartScript* k = kart({0, 0, 1}, KartScript::ControlType::Bot, c.yaw);
        k->getComponent<pf::Rigidbody>()->constraints = pf::constraints::FreezeAll;  // hold it in place
        w.frame();
        const float firstTurn = k->_turnAxis;
        if (c.turnSign == 0) EXPECT_FLOAT_EQ(firstTurn, 0);
        else EXPECT_NEAR(firstTurn, c.turnSign * 0.02f, 1e-6) << "turn request moves by dt towards full";
        EXPECT_NEAR(k->_accelerateAxis, c.throttles ? 0.04f : 0, 1e-6);
        w->destroy(&k->gameObject());
        w.frame();
    }
}

TEST_F(Kart, ABotAtRestWeavesToShakeLoose) {
    straightRoad();
    KartScript* k = kart({0, 0, 1}, KartScript::ControlType::Bot);
    bodyOf(k).constraints = pf::constraints::FreezeAll;
    k->_accelerateAxis = 0.9f;
    w.frame();
    // On the road's line the turn request stays 0; at rest the weave pulls it towards
    // cos(time since load x 1.5) by the throttle request less twice the speed.
    const float t = float(w->time.timeSinceLevelLoad);
    const float throttle = pf::lerp(0.9f, 1.f, 2 * 0.02f);
    EXPECT_FLOAT_EQ(k->_accelerateAxis, throttle);
    EXPECT_NEAR(k->_turnAxis, throttle * std::cos(t * 1.5f), 1e-4);
    // Rolling, the weave lets go.
    bodyOf(k).constraints = pf::constraints::None;
    bodyOf(k).setVelocity({0, 0, 1});
    const float before = k->_turnAxis;
    w.frame();
    EXPECT_NEAR(k->_turnAxis, pf::lerp(before, 0.f, 0.02f), 1e-4);
}

TEST_F(Kart, AFallenKartComesBackAboveTheNearestNodeAtRestAndUpright) {
    straightRoad();
    KartScript* k = kart({3, -14.9f, 21}, KartScript::ControlType::Player, 0, true);
    pf::Rigidbody& rb = bodyOf(k);
    rb.constraints = pf::constraints::None;
    rb.setVelocity({4, -20, 3});
    rb.setAngularVelocity({2, 1, 3});
    rb.setRotation(pf::euler(70, 200, 40));
    w.frames(3);
    EXPECT_EQ(k->respawns(), 1);
    EXPECT_TRUE(pf::approx(rb.position(), {0, 5, 20}, 0.2f)) << "5 m over the node at z 20";
    EXPECT_LT(pf::magnitude(rb.velocity()), 0.5f) << "the fall speed is gone";
    EXPECT_LT(pf::magnitude(rb.angularVelocity()), 1e-3f);
    EXPECT_LT(pf::angle(k->transform().up(), pf::vec::up), 1) << "upright";
    EXPECT_LT(pf::angle(k->transform().forward(), pf::vec::forward), 1) << "facing along the road";
    w.frames(30);
    EXPECT_EQ(k->respawns(), 1);
}

TEST_F(Kart, EnginePitchFollowsTheSpeed) {
    KartScript* k = kart({0, 0, 0}, KartScript::ControlType::Player);
    auto* sound = k->gameObject().addComponent<pf::AudioSource>();
    bodyOf(k).setVelocity({0, 0, 4});
    w.frame();
    EXPECT_NEAR(sound->pitch, 4.f / 8 * 8, 1e-3);
}

TEST_F(Kart, ABotWithoutARoadLogsOnceAndThePlayerDrivesAnyway) {
    KartScript* bot = kart({0, 0, 0}, KartScript::ControlType::Bot);
    w.frames(5);
    EXPECT_EQ(logged("KartScript on \"/Kart\": _roadSpline is not set"), 1u);
    EXPECT_NEAR(pf::magnitude(bodyOf(bot).velocity()), 0, 1e-5);
    bot->controlType = KartScript::ControlType::Player;
    w->input().setControllerAxis("Vertical", 1);
    w.frames(5);
    EXPECT_GT(pf::magnitude(bodyOf(bot).velocity()), 0.5f);
    // Falling with no road to return to is logged, not a crash.
    bodyOf(bot).setPosition({0, -20, 0});
    w.frames(2);
    EXPECT_EQ(logged("fell off with no road node to come back to"), 1u);
}

}  // namespace
