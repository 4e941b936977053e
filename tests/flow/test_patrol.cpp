// Patrol movers frame by frame, the jump prop and the on-screen buttons it reads.
#include "flow/Petrol.h"
#include "flow/Petrol2.h"
#include "flow/jumper.h"
#include "flow_support.h"
#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/TouchControls.h"

namespace {

using flowtest::FlowTest;
using pf::GameObject;
using pf::Vec3;

// Checks waypoint movers, the jump prop and the touch buttons by building small scenes, advancing
// them frame by frame and comparing the state that is left. patrol() sets the route and speed
// before the first frame runs, because that frame already places the mover and picks its next
// waypoint. Touches and keys are likewise set before the frame that is to see them. A missing
// reference is expected to give one log line, however many frames run.
class FlowPatrol : public FlowTest {
protected:
    // A mover of the given class with waypoints at these positions.
    flow::Petrol* patrol(const char* type, std::vector<Vec3> points, float speed, Vec3 startAt = {7, 7, 7}) {
        GameObject* o = w.object("Guard");
        // The default start of (7, 7, 7) lies on none of the routes used here, so a mover found on
        // its route was put there by its own code.
        o->transform().setPosition(startAt);
        // The class is chosen by name at run time and p is dereferenced right below, so the name
        // must belong to Petrol or a class derived from it, as Petrol2 is.
        auto* p = dynamic_cast<flow::Petrol*>(o->addComponent(type));
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject* wp = w.object("WP" + std::to_string(i));
            wp->transform().setPosition(points[i]);
            p->petrolPoints.emplace_back(wp);
        }
        p->moveSpeed = speed;
        return p;
    }
};

class FlowPatrolRoute : public FlowPatrol, public ::testing::WithParamInterface<const char*> {};

TEST_P(FlowPatrolRoute, WalksTheRouteFrameByFrameAndWrapsToTheFirstWaypoint) {
    // 2 units/s at 0.25 s frames: half a unit per frame.
    flow::Petrol* p = patrol(GetParam(), {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, 2, {5, 0, 5});
    // A 0.5 step along the diagonal changes x and z by 0.5 / sqrt(2) = 0.354 each, so d is about
    // 0.646. The next step ends at 0.293 on both axes, 0.414 from the corner and less than a full
    // step, which is why frame 7 stops at the corner instead of passing it.
    const float d = 1 - 0.5f / std::sqrt(2.f);  // half a unit back along the diagonal
    struct Expect {
        Vec3 position;
        int currentPoint;
    };
    const std::vector<Expect> frames = {
        {{0.5f, 0, 0}, 1},       // placed on waypoint 0 at start, which is reached at once
        {{1, 0, 0}, 1},          // arrives exactly
        {{1, 0, 0.5f}, 2},       // arrival noticed on the next frame
        {{1, 0, 1}, 2},
        {{d, 0, d}, 0},          // wraps to the first waypoint
        {{d - (1 - d), 0, d - (1 - d)}, 0},
        {{0, 0, 0}, 0},          // the last step is shorter
        {{0.5f, 0, 0}, 1},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        w.frame(0.25, 0);
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        Vec3 at = p->transform().position();
        EXPECT_NEAR(at.x, frames[i].position.x, 1e-5);
        EXPECT_NEAR(at.y, frames[i].position.y, 1e-5);
        EXPECT_NEAR(at.z, frames[i].position.z, 1e-5);
        // Arrival and the change of target fall in different frames: frame 2 ends on waypoint 1
        // with the index still 1, and frame 3 raises it to 2 and steps off at once.
        EXPECT_EQ(p->currentPoint, frames[i].currentPoint);
    }
}

// Each parameter serves as class name and as test name suffix. GoogleTest wants such suffixes
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flow, FlowPatrolRoute, ::testing::Values("Petrol", "Petrol2"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST_F(FlowPatrol, FieldDefaults) {
    for (const char* type : {"Petrol", "Petrol2"}) {
        EXPECT_EQ(defaultOf(type, "currentPoint"), 0) << type;
        EXPECT_EQ(defaultOf(type, "moveSpeed"), 0.0) << type;
        EXPECT_EQ(defaultOf(type, "petrolPoints"), pf::Json::array()) << type;
    }
}

TEST_F(FlowPatrol, SpeedZeroNeverLeavesTheFirstWaypoint) {
    flow::Petrol* p = patrol("Petrol", {{2, 0, 0}, {4, 0, 0}}, 0);
    for (int i = 0; i < 20; ++i) {
        w.frame(0.1, 0);
        EXPECT_TRUE(pf::approx(p->transform().position(), {2, 0, 0}));
    }
    // Being placed on waypoint 0 counts as reaching it, so the index moves on although no distance
    // is covered.
    EXPECT_EQ(p->currentPoint, 1);
}

TEST_F(FlowPatrol, OneWaypointHoldsStill) {
    flow::Petrol* p = patrol("Petrol", {{1, 2, 3}}, 5);
    w.frames(10, 0.1, 0);
    EXPECT_TRUE(pf::approx(p->transform().position(), {1, 2, 3}));
    // The waypoint after the last is the first again, which on a route of one is the same
    // waypoint.
    EXPECT_EQ(p->currentPoint, 0);
}

TEST_F(FlowPatrol, CurrentPointOutOfRangeStartsOver) {
    flow::Petrol* p = patrol("Petrol", {{0, 0, 0}, {10, 0, 0}}, 1);
    // Eight frames of 0.25 s at 1 unit/s cover 2 units, away from both ends, so the direction of
    // the next step tells which waypoint was chosen.
    w.frames(8, 0.25, 0);
    ASSERT_NEAR(p->transform().position().x, 2, 1e-5);
    // 7 is past the end of a two-point route and -3 before its start. Both become 0 in the same
    // frame that then steps 0.25 towards waypoint 0, from 2 to 1.75 and on to 1.5.
    p->currentPoint = 7;
    w.frame(0.25, 0);
    EXPECT_EQ(p->currentPoint, 0);
    EXPECT_NEAR(p->transform().position().x, 1.75f, 1e-5) << "heads back to the first waypoint";
    p->currentPoint = -3;
    w.frame(0.25, 0);
    EXPECT_EQ(p->currentPoint, 0);
    EXPECT_NEAR(p->transform().position().x, 1.5f, 1e-5);
}

TEST_F(FlowPatrol, SlowsWithTheTimeScale) {
    flow::Petrol* p = patrol("Petrol", {{0, 0, 0}, {10, 0, 0}}, 1);
    w.frame(0.25, 0);
    EXPECT_NEAR(p->transform().position().x, 0.25f, 1e-6);
    w->setTimeScale(0.00001f);
    w.frame(0.25, 0);
    // The scaled step is 0.25 x 0.00001 = 0.0000025 units. The tolerance is finer than that, so
    // standing still would fail just as ignoring the scale would.
    EXPECT_NEAR(p->transform().position().x, 0.25f + 0.25f * 0.00001f, 1e-7);
}

TEST_F(FlowPatrol, WithoutWaypointsItLogsOnceAndStaysPut) {
    flow::Petrol* p = patrol("Petrol", {}, 3, {1, 1, 1});
    w.frames(5);
    EXPECT_TRUE(pf::approx(p->transform().position(), {1, 1, 1}));
    EXPECT_EQ(logged("Petrol on \"/Guard\": petrolPoints is not set"), 1u);
}

TEST_F(FlowPatrol, ALostWaypointStopsItWithOneLogLine) {
    flow::Petrol* p = patrol("Petrol", {{0, 0, 0}, {10, 0, 0}}, 1);
    w.frames(2, 0.25, 0);
    w->destroy(p->petrolPoints[1].get());
    w.frame(0.25, 0);  // the waypoint goes at the end of this frame
    // Read only after the frame in which the waypoint goes, as the mover can still step during it.
    Vec3 at = p->transform().position();
    w.frames(5, 0.25, 0);
    EXPECT_TRUE(pf::approx(p->transform().position(), at));
    EXPECT_EQ(logged("waypoint 1 of petrolPoints is not set"), 1u);
}

// ---- the jump prop and the touch buttons ---------------------------------------------------

class FlowJumper : public FlowTest {
protected:
    // The animator sits on a child while jumper sits on the parent, so the prop has to search
    // downwards to find it. The button covers x from 1000 to 1200 and y from 50 to 250.
    void SetUp() override {
        FlowTest::SetUp();
        GameObject* prop = w.object("Prop");
        GameObject* rig = w.object("Rig", prop);
        anim = rig->addComponent<pf::Animator>();
        jump = prop->addComponent<flow::jumper>();
        pf::touchControls(w.world()).defineButton("Jump", pf::Rect(1000, 50, 200, 200), pf::Key::Space);
    }
    pf::Animator* anim = nullptr;
    flow::jumper* jump = nullptr;
};

TEST_F(FlowJumper, FindsTheAnimatorBelowAndSetsTheParameterWhileJumpIsHeld) {
    w.frame();
    EXPECT_EQ(jump->anim.get(), anim);
    w.frames(3);
    // The parameter does not exist until Jump is first held; idle frames must not create it with a
    // zero.
    EXPECT_FALSE(anim->hasParameter("AnimPar"));
    input().addTouch(0, {1100, 150});
    w.frame();
    EXPECT_EQ(anim->getInteger("AnimPar"), 1);
    input().endTouch(0);
    w.frames(3);
    EXPECT_EQ(anim->getInteger("AnimPar"), 1) << "never set back";
}

TEST_F(FlowJumper, TouchOutsideTheButtonDoesNothingButTheKeyDoes) {
    w.frame();
    input().addTouch(0, {100, 150});
    w.frames(2);
    EXPECT_FALSE(anim->hasParameter("AnimPar"));
    input().press(pf::Key::Space);
    w.frame();
    EXPECT_EQ(anim->getInteger("AnimPar"), 1);
}

TEST_F(FlowJumper, WithoutAnAnimatorItLogsOnce) {
    GameObject* lone = w.object("Lone");
    lone->addComponent<flow::jumper>();
    // The key stays down for all four frames, so the missing animator matters in each of them. The
    // Prop from SetUp has its animator and adds no line.
    input().press(pf::Key::Space);
    w.frames(4);
    EXPECT_EQ(logged("jumper on \"/Lone\": anim is not set"), 1u);
}

class FlowTouch : public FlowTest {
protected:
    pf::TouchControls& tc() { return pf::touchControls(w.world()); }
};

TEST_F(FlowTouch, HeldByTouchesInsideUntilTheyEnd) {
    tc().defineButton("Fire", pf::Rect(0, 0, 100, 100));
    struct Case {
        pf::Vec2 at;
        bool held;
    };
    // The low edges belong to the button and the high ones do not: (0, 0) holds, while x = 100 on
    // a button 100 wide does not.
    for (const Case& c : {Case{{50, 50}, true}, Case{{0, 0}, true}, Case{{100, 50}, false}, Case{{50, 150}, false}}) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        input().addTouch(3, c.at);
        w.frame();
        EXPECT_EQ(tc().isHeld("Fire"), c.held);
        input().endTouch(3);
        w.frame();
        EXPECT_FALSE(tc().isHeld("Fire")) << "an ending touch no longer holds";
        w.frame();
    }
    // A touch that slides off lets go.
    input().addTouch(1, {10, 10});
    w.frame();
    EXPECT_EQ(tc().heldBy("Fire"), 1);
    input().moveTouch(1, {300, 10});
    w.frame();
    EXPECT_FALSE(tc().isHeld("Fire"));
}

TEST_F(FlowTouch, NormalizedRectsFollowTheScreen) {
    input().setScreenSize(1000, 500);
    // The rect is given in fractions of the screen: 0.5 x 1000 = 500 for left edge and width, 0.5
    // x 500 = 250 for the height. With no key bound, only the touch can hold it.
    tc().defineButton("Jump", pf::Rect(0.5f, 0, 0.5f, 0.5f), pf::Key::None, true);
    EXPECT_EQ(tc().screenRect("Jump"), pf::Rect(500, 0, 500, 250));
    input().addTouch(0, {900, 200});
    w.frame();
    EXPECT_TRUE(tc().isHeld("Jump"));
}

TEST_F(FlowTouch, UnknownButtonsWarnOnce) {
    EXPECT_FALSE(tc().isHeld("Nope"));
    EXPECT_FALSE(tc().isHeld("Nope"));
    EXPECT_EQ(logged("no button named \"Nope\""), 1u);
}

TEST_F(FlowTouch, SceneButtonsComeAndGoWithTheirComponent) {
    pf::LoadResult r = scenes().loadSceneText(R"({"objects": [{"name": "Pad", "components": [
        {"type": "TouchButton", "buttonName": "Jump", "position": [10, 10], "size": [50, 50], "key": "space"}]}]})");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(tc().hasButton("Jump"));
    input().press(pf::Key::Space);
    w.frame();
    EXPECT_TRUE(tc().isHeld("Jump"));
    w->findByPath("Pad")->setActive(false);
    // No frame runs between the deactivation and this check, so the button must be withdrawn at
    // once.
    EXPECT_FALSE(tc().hasButton("Jump"));
}

}  // namespace
