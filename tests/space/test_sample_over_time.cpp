// An object flown through marker objects over time.
#include <gtest/gtest.h>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "space/SampleOverTime.h"
#include "support/TestWorld.h"

namespace {

using pf::Vec3;
using space::SampleOverTime;

// Four markers, turned 0, 60, 120 and 180 degrees about the up axis, and a drone whose path lists
// them in order. No frame runs in SetUp, so a test can still change the timing or the markers
// before the path is built.
class SampleOverTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Vec3 spots[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 5, 10}};
        for (int i = 0; i < 4; ++i) {
            auto* m = w.object("marker" + std::to_string(i));
            m->transform().setPosition(spots[i]);
            m->transform().setRotation(pf::angleAxis(float(i) * 60, pf::vec::up));
            markers.push_back(m);
        }
        drone = w.object("drone");
        path = drone->addComponent<SampleOverTime>();
        for (auto* m : markers) path->controlPoints.emplace_back(m);
    }
    Vec3 at() const { return drone->transform().position(); }
    bool near(const Vec3& a, const Vec3& b) const { return pf::approx(a, b, 1e-3f); }

    wpt::TestWorld w;
    std::vector<pf::GameObject*> markers;
    pf::GameObject* drone = nullptr;
    SampleOverTime* path = nullptr;
};

TEST_F(SampleOverTimeTest, PassesEachMarkerAtItsTimeAndRestsOnTheLast) {
    path->timePerPoint = 0.5f;
    w.frame(0.1);  // starts here: the path's time 0 is this frame's time
    double t0 = w->time.time;
    EXPECT_TRUE(near(at(), markers[0]->transform().position()));
    int checkedMarkers = 0, checkedMidway = 0;
    // Twenty steps of 0.1 s reach k = 4, while the last marker is due at k = 3, so the final five
    // frames test the rest at the end.
    for (int f = 1; f <= 20; ++f) {
        w.frame(0.1);
        double k = (w->time.time - t0) / 0.5;
        SCOPED_TRACE(k);
        // k moves in steps of 0.2, so whole values come at 1, 2 and 3. The tolerance absorbs
        // rounding in the summed time, and the 3.5 limit keeps k = 4 from indexing past the four
        // markers.
        if (std::abs(k - std::round(k)) < 1e-6 && k < 3.5) {
            auto* m = markers[size_t(std::lround(k))];
            EXPECT_TRUE(near(at(), m->transform().position()));
            EXPECT_LT(pf::angle(drone->transform().rotation(), m->transform().rotation()), 0.05f);
            ++checkedMarkers;
        } else if (std::abs(k - 0.6) < 1e-6) {
            // Hermite from marker 0 (tangent zero) towards marker 1, whose tangent (10, 0, 10)
            // per second already bends the path towards marker 2.
            EXPECT_TRUE(near(at(), {5.76f, 0, -0.72f})) << at().x << " " << at().z;
            // At t = 0.6 the end point weighs 0.648 and its tangent -0.144 * 0.5 s, so x = 6.48 -
            // 0.72 = 5.76 and z = -0.72.
            ++checkedMidway;
        }
    }
    // These counts guard against a loop that never met its conditions and so checked nothing.
    EXPECT_EQ(checkedMarkers, 3);
    EXPECT_EQ(checkedMidway, 1);
    EXPECT_TRUE(near(at(), markers[3]->transform().position()));
    EXPECT_LT(pf::angle(drone->transform().rotation(), markers[3]->transform().rotation()), 0.05f);
}

// Uses the default of one second per marker, so the path ends after 3 s and the 5 s flown here are
// well past it.
TEST_F(SampleOverTimeTest, RKeyRestartsThePathFromNow) {
    w.frame(0.25);
    w.frames(20, 0.25);  // well past the last marker
    EXPECT_TRUE(near(at(), markers[3]->transform().position()));
    // A marker moved meanwhile is picked up by the rebuild.
    markers[0]->transform().setPosition({-4, 0, 0});
    w->input().press(pf::Key::R);
    w.frame(0.25);
    EXPECT_TRUE(near(at(), {-4, 0, 0}));
    w->input().release(pf::Key::R);
    // One second after the restart the drone is due at marker 1, which shows that time zero moved
    // to the frame of the key press.
    w.frames(4, 0.25);
    EXPECT_TRUE(near(at(), markers[1]->transform().position()));
    // The rebuild replaces the samples; appending to the old ones would give 8.
    ASSERT_EQ(path->mPos.list().size(), 4u);
}

// With no control points, neither the start nor the R key builds a valid path, and the object's
// position is left untouched.
TEST_F(SampleOverTimeTest, WithoutMarkersTheObjectStaysPut) {
    auto* still = w.object("still");
    still->transform().setPosition({1, 2, 3});
    auto* idle = still->addComponent<SampleOverTime>();
    w.frames(5);
    w->input().press(pf::Key::R);
    w.frame();
    EXPECT_TRUE(near(still->transform().position(), {1, 2, 3}));
    EXPECT_FALSE(idle->mPos.isValid());
}

// The marker goes before the first frame, so the path is built without it. The remaining samples
// keep times 0, 2 and 3, hence the gap of 2 and the arrival at marker 2 after 8 * 0.25 s.
TEST_F(SampleOverTimeTest, AMissingMarkerLeavesItsTimeSlotEmpty) {
    w->destroyImmediate(markers[1]);
    w.frame(0.5);
    ASSERT_EQ(path->mPos.list().size(), 3u);
    EXPECT_FLOAT_EQ(path->mPos.list()[1].mTime - path->mPos.list()[0].mTime, 2);
    w.frames(8, 0.25);
    EXPECT_TRUE(near(at(), markers[2]->transform().position()));
}

TEST_F(SampleOverTimeTest, FieldsAndDefaults) {
    const pf::ClassInfo* info = pf::classes::find("SampleOverTime");
    ASSERT_NE(info, nullptr);
    // Pins the names, order and defaults of the registered fields; the one-second default is what
    // the tests that leave timePerPoint alone count on.
    ASSERT_EQ(info->fields.size(), 2u);
    EXPECT_EQ(info->fields[0].name, "timePerPoint");
    EXPECT_EQ(info->fields[0].defaultValue(), 1.0);
    EXPECT_EQ(info->fields[1].name, "controlPoints");
    EXPECT_EQ(info->fields[1].defaultValue(), pf::Json::array());
}

}  // namespace
