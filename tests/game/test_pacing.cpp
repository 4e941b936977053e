// A window's pacing against a made-up clock: a fast machine waits, a slow one draws fewer frames
// but keeps game time with the wall clock, and a machine too slow even to simulate falls behind
// by no more than the allowed lag.
#include <gtest/gtest.h>

#include "game/src/FramePacer.h"

namespace {

struct Machine {
    double simulate;  // seconds of wall time a frame costs without drawing
    double draw;      // and what drawing it costs
};

struct Outcome {
    double wall = 0, game = 0;
    long presents = 0;
    double worstLag = 0;
    double lost = 0;
    bool waited = false;
};

// Five wall-clock seconds of a window on a machine.
Outcome play(const Machine& m) {
    constexpr double kFrame = 1.0 / 60;
    double now = 100;
    game::FramePacer pacer(kFrame, [&] { return now; });
    Outcome o;
    long frames = 0;
    while (now < 105) {
        now += m.simulate;
        ++frames;
        const double game = double(frames) * kFrame;
        const game::FramePacer::Step s = pacer.afterFrame(game);
        if (s.present) {
            now += m.draw;
            ++o.presents;
        }
        if (s.wait > 0) {
            now += s.wait;
            o.waited = true;
        }
        o.game = game;
        o.worstLag = std::max(o.worstLag, (now - 100 - pacer.lostSeconds()) - game);
    }
    o.wall = now - 100;
    o.lost = pacer.lostSeconds();
    return o;
}

TEST(GamePacing, AFastMachineDrawsEveryFrameAndWaitsForTheClock) {
    const Outcome o = play({0.001, 0.002});
    EXPECT_TRUE(o.waited);
    EXPECT_NEAR(o.game, o.wall, 0.05) << "no faster than real time";
    EXPECT_NEAR(double(o.presents), o.game * 60, 2) << "every frame drawn";
}

TEST(GamePacing, ASlowScreenDrawsFewerFramesButKeepsRealTime) {
    // Drawing takes 30 ms, as a 1280 x 720 frame on a software renderer can: at one picture a
    // frame, 5 game seconds would take 9 s.
    const Outcome o = play({0.0005, 0.030});
    EXPECT_NEAR(o.game, o.wall, 0.1) << "game time keeps to the clock, no slow motion";
    EXPECT_LT(o.worstLag, 0.1);
    EXPECT_EQ(o.lost, 0);
    EXPECT_GT(o.presents, long(o.wall * 20)) << "still a moving picture";
    EXPECT_LT(o.presents, long(o.wall * 40)) << "fewer pictures than frames";
}

TEST(GamePacing, AScreenSlowerThanTheLongestGapStillKeepsRealTime) {
    // A third of a second a picture: drawing may take a third of the time, no more.
    const Outcome o = play({0.0005, 0.33});
    EXPECT_NEAR(o.game, o.wall, 0.4);
    EXPECT_LT(o.lost, 0.1) << "the simulation alone keeps up, so no game time is given up";
    EXPECT_GE(o.presents, 4);
}

TEST(GamePacing, AMachineTooSlowToSimulateFallsBehindByNoMoreThanTheLag) {
    const Outcome o = play({0.030, 0.030});  // 30 ms a frame before any drawing: half speed at best
    EXPECT_GT(o.lost, 1.0);
    EXPECT_LE(o.worstLag, game::FramePacer::kMaxLag + 0.07);
    EXPECT_GT(o.presents, long(o.wall / game::FramePacer::kMaxPresentGap) - 2) << "the picture still moves";
}

}  // namespace
