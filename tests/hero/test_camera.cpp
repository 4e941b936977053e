// The hero camera: wall avoidance, zoom limits, mode keys, pitch limits, climbing and the sprint
// blur.
#include "HeroFixture.h"

namespace {

using herotest::HeroYard;
using hero::camera::CameraState;
using pf::Key;
using pf::Vec3;

// Feeds the hero camera scripted mouse, wheel and keys, walls and climb signals, and reads back
// its distance, angles, mode, field of view and blur. The main fixture lets the hero settle first,
// so the camera is already in place behind it. The setup fixture leaves the spawn to the test,
// because a start pitch or a missing camera has to be arranged before the first frame. Many
// expected values come from a rate of 200 and the frame time of 0.02 s: a mouse step of 10 turns
// the view by 40 degrees.
class HeroCameraTest : public HeroYard {
protected:
    void SetUp() override {
        HeroYard::SetUp();
        spawnHero();
        settle();
    }
    pf::Transform& camT() { return camObj->transform(); }
    pf::Camera& cam() { return *camObj->getComponent<pf::Camera>(); }
    pf::MotionBlur& blur() { return *camObj->getComponent<pf::MotionBlur>(); }
};

TEST_F(HeroCameraTest, StartsBehindTheHeroWithANearClipPlane) {
    EXPECT_EQ(camera->camState, CameraState::ThirdPerson);
    EXPECT_FLOAT_EQ(cam().nearClipPlane, 0.01f);
    EXPECT_FALSE(in().cursorVisible());
    // heroDistance behind the look point heroHeight / 1.2 above the feet.
    EXPECT_TRUE(pf::approx(camT().position(), Vec3{0, 2.f / 1.2f, -3}, 1e-3f));
    EXPECT_NEAR(camera->currentDistance(), 3.f, 1e-4f);
}

TEST_F(HeroCameraTest, AWallBetweenHeroAndCameraPullsItInAtOnceAndItEasesBack) {
    pf::GameObject* wall = box("Wall", {0, 2, -1.5f}, {4, 4, 0.2f});
    frames(1);
    // The line from (0, 2, 0) to the wanted spot meets the wall's face at z = -1.4.
    const Vec3 from{0, 2, 0}, wanted{0, 2.f / 1.2f, -3};
    const float t = 1.4f / 3.f;
    const float hitDist = pf::distance(from, from + (wanted - from) * t);
    // The sloping line is about 3.02 long and meets the wall after 1.409; less the margin of 0.1
    // the camera may stand about 1.309 away.
    EXPECT_NEAR(camera->allowedDistance(), hitDist - 0.1f, 2e-3f);
    EXPECT_NEAR(camera->currentDistance(), hitDist - 0.1f, 2e-3f);
    EXPECT_GT(camT().position().z, -1.4f) << "in front of the wall";

    w->destroy(wall);
    frames(1);
    frames(1);
    const float d1 = camera->currentDistance();
    EXPECT_GT(d1, hitDist - 0.1f);
    EXPECT_LT(d1, 2.f) << "eases back rather than jumping";
    seconds(3);
    EXPECT_NEAR(camera->currentDistance(), 3.f, 0.01f);
}

// With keepHeroInView a camera pulled in before a wall rises and looks down so the whole hero
// stays in the frame; once the wall is gone it settles back to the player's pitch.
TEST_F(HeroCameraTest, PulledInBeforeAWallTheCameraStillShowsTheHeroHeadToFeet) {
    camera->keepHeroInView = true;
    // Fixed here because what fits into the frame depends on it.
    cam().fieldOfView = 70;
    // Viewport coordinates run from 0 to 1 across the picture. The depth test is needed because a
    // point behind the camera can also project into that range.
    auto inFrame = [&](Vec3 p) {
        const Vec3 v = cam().worldToViewportPoint(p);
        return v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
    };
    const Vec3 feet = heroObj->transform().position(), head = feet + Vec3{0, 1.9f, 0};
    frames(1);
    EXPECT_TRUE(inFrame(feet) && inFrame(head)) << "three metres away the hero fits as it is";
    EXPECT_NEAR(camera->framingPitch(), camera->pitch(), 1e-3f);

    // The second wall stands closer, which leaves less room and calls for a steeper look down.
    for (float z : {-1.5f, -1.0f}) {
        pf::GameObject* wall = box("Wall", {0, 2, z}, {4, 4, 0.2f});
        frames(1);
        EXPECT_LT(camera->currentDistance(), 1.6f) << "pulled in before the wall at " << z;
        // The wall is 0.2 thick, so its face towards the hero lies 0.1 in front of its centre.
        EXPECT_GT(camT().position().z, z + 0.1f) << "in front of the wall at " << z;
        EXPECT_GT(camera->framingPitch(), camera->pitch() + 10) << "looking down on the hero";
        EXPECT_TRUE(inFrame(feet)) << "feet with the wall at " << z;
        EXPECT_TRUE(inFrame(head)) << "head with the wall at " << z;
        // Removed, with a frame to follow, before the next wall is placed, so that each round is
        // measured against a single wall.
        w->destroy(wall);
        frames(1);
    }
    seconds(4);
    EXPECT_NEAR(camera->currentDistance(), 3.f, 0.01f);
    EXPECT_NEAR(camera->framingPitch(), camera->pitch(), 0.1f) << "back to the player's pitch";
}

TEST_F(HeroCameraTest, WheelZoomIsProportionalAndStaysWithinLimits) {
    in().scroll(0.05f);
    frames(1);
    // 3 - 0.05 x 0.02 x 200 x 3
    EXPECT_NEAR(camera->desiredDistance(), 2.4f, 1e-4f);
    // Scrolling out from 2.4 asks for 2.4 + 1 x 0.02 x 200 x 2.4 = 12, which the limit cuts to 10.
    in().scroll(-1);
    frames(1);
    EXPECT_FLOAT_EQ(camera->desiredDistance(), camera->maxDistance);
    // A second step at the limit must not pile up, or the next step in would not start from 10.
    in().scroll(-1);
    frames(1);
    EXPECT_FLOAT_EQ(camera->desiredDistance(), 10.f);
    in().scroll(0.05f);
    frames(1);
    EXPECT_NEAR(camera->desiredDistance(), 8.f, 1e-4f) << "the same wheel step takes a fifth off, near or far";
    // Asks for 8 - 5 x 0.02 x 200 x 8 = -152; the lower limit has to catch even a negative
    // distance.
    in().scroll(5);
    frames(1);
    EXPECT_FLOAT_EQ(camera->desiredDistance(), camera->minDistance);
}

TEST_F(HeroCameraTest, DigitKeysSwitchModeAndFieldOfViewInTheSameFrame) {
    pf::GameObject* headBone = camera->headBone.get();
    ASSERT_NE(headBone, nullptr);
    ASSERT_EQ(headBone->name, "head");
    in().tap(Key::Alpha1);
    frames(1);
    EXPECT_EQ(camera->camState, CameraState::FirstPerson);
    EXPECT_FLOAT_EQ(cam().fieldOfView, 80.f);
    EXPECT_EQ(camera->lastChosenState(), "FirstPerson");
    // 0.15 in front of and 0.5 above the head, using the camera's previous axes.
    EXPECT_LT(pf::distance(camT().position(), headBone->transform().position() + Vec3{0, 0.5f, 0.15f}), 0.02f);

    in().tap(Key::Alpha2);
    frames(1);
    EXPECT_EQ(camera->camState, CameraState::Orbit);
    EXPECT_FLOAT_EQ(cam().fieldOfView, 70.f);
    // The orbit looks from heroHeight / 1.5.
    EXPECT_NEAR(camT().position().y, 2.f / 1.5f, 1e-3f);
    in().setMouseDelta(10, 0);
    frames(1);
    EXPECT_NEAR(camera->yaw(), 10 * 200 * 0.02f, 1e-3f) << "the orbit turns with the mouse";

    in().tap(Key::Alpha3);
    frames(1);
    EXPECT_EQ(camera->camState, CameraState::ThirdPerson);
    EXPECT_FLOAT_EQ(cam().fieldOfView, 70.f);
}

TEST_F(HeroCameraTest, FirstPersonPitchIsLimited) {
    in().tap(Key::Alpha1);
    frames(1);
    in().setMouseDelta(0, -1000);  // look down hard
    frames(2);
    // The first-person limits are not symmetric: about 72.7 degrees down and 53.3 up.
    EXPECT_NEAR(camera->pitch(), 80.f / 1.1f, 1e-3f);
    EXPECT_NEAR(pf::wrapAngle180(camT().eulerAngles().x), 80.f / 1.1f, 1e-2f);
    in().setMouseDelta(0, 1000);  // and up
    frames(2);
    EXPECT_NEAR(camera->pitch(), -80.f / 1.5f, 1e-3f);
    // Euler angles read back between 0 and 360, so looking up gives about 306.7 and must be
    // wrapped before it can be compared.
    EXPECT_NEAR(pf::wrapAngle180(camT().eulerAngles().x), -80.f / 1.5f, 1e-2f);
}

TEST_F(HeroCameraTest, ThirdPersonPitchIsLimitedAndShiftFreezesIt) {
    // Asks for 1000 x 200 x 0.02 = 4000 degrees, so the pitch must end at the limit however many
    // turns that makes.
    in().setMouseDelta(0, -1000);
    frames(2);
    EXPECT_NEAR(camera->pitch(), 80.f, 1e-3f);
    in().setMouseDelta(0, 10);
    frames(2);
    const float p = camera->pitch();
    // Two frames ran but the 40 degrees count once, because a mouse step is used up by the first
    // of them.
    EXPECT_NEAR(p, 80.f - 10 * 200 * 0.02f, 1e-3f);
    in().press(Key::LeftShift);
    in().setMouseDelta(0, 10);
    frames(2);
    EXPECT_FLOAT_EQ(camera->pitch(), p) << "Shift holds the pitch in third person";
    // Shift is still down here, so the mode is the one thing that changes.
    in().tap(Key::Alpha1);
    frames(1);
    in().setMouseDelta(0, 10);
    frames(1);
    EXPECT_NE(camera->pitch(), p) << "but not in first person";
    in().release(Key::LeftShift);
}

TEST_F(HeroCameraTest, ClimbingForcesThirdPersonAndTheChosenModeComesBack) {
    in().tap(Key::Alpha2);
    frames(1);
    camera->DoClimb("Edge");
    EXPECT_EQ(camera->camState, CameraState::ThirdPerson);
    // Restores the mode the player chose, not the third person that the climb forced in between.
    camera->DoClimb("None");
    EXPECT_EQ(camera->camState, CameraState::Orbit);
    // The climb signal reaches the camera through the climbing component.
    in().tap(Key::Alpha1);
    frames(1);
    // Raised on the climbing component and checked without a frame, so the camera must be
    // subscribed and must react within the call.
    climb->doClimbDel.raise("WallJump");
    EXPECT_EQ(camera->camState, CameraState::ThirdPerson);
    climb->doClimbDel.raise("None");
    EXPECT_EQ(camera->camState, CameraState::FirstPerson);
}

TEST_F(HeroCameraTest, SprintBlurFadesInWhileShiftIsHeldOnTheGround) {
    EXPECT_FALSE(blur().enabled()) << "switched off at start-up";
    // Starts the fade from a known value, so that the first frame shows the size of one step.
    blur().blurAmount = 0;
    in().press(Key::LeftShift);
    frames(1);
    EXPECT_TRUE(blur().enabled());
    EXPECT_NEAR(blur().blurAmount, 0.01f, 1e-5f);
    seconds(2);
    // The tolerance is just over one step of 0.01, so the fade may stop a step to either side of
    // 0.7.
    EXPECT_NEAR(blur().blurAmount, 0.7f, 0.011f);
    in().release(Key::LeftShift);
    seconds(0.5);
    // The effect stays on while it fades, and is switched off only after the fade has had its
    // time.
    EXPECT_TRUE(blur().enabled());
    EXPECT_LT(blur().blurAmount, 0.5f);
    seconds(1.5);
    EXPECT_FALSE(blur().enabled());
    // In the air the amount stays as it is.
    heroObj->transform().setPosition({0, 30, 0});
    body->setVelocity({0, 0, 0});
    frames(2);
    // Set after two frames in the air, when the hero no longer counts as grounded, so pressing
    // Shift must leave it alone.
    blur().blurAmount = 0.3f;
    in().press(Key::LeftShift);
    frames(3);
    EXPECT_FLOAT_EQ(blur().blurAmount, 0.3f);
    in().release(Key::LeftShift);
}

TEST(HeroCameraMath, ClampAngleWrapsOnceThenClamps) {
    struct Case {
        float in, min, max, out;
    };
    // 370 - 360 gives 10 and -370 + 360 gives -10. 350 is less than a full turn, so it is not read
    // as -10 but cut to 80.
    for (Case c : {Case{370, -80, 80, 10}, Case{-370, -80, 80, -10}, Case{350, -80, 80, 80}, Case{-90, -80, 80, -80},
                   Case{30, -53.3f, 72.7f, 30}}) {
        EXPECT_FLOAT_EQ(hero::HeroCamera::ClampAngle(c.in, c.min, c.max), c.out) << c.in;
    }
}

class HeroCameraSetupTest : public HeroYard {};

TEST_F(HeroCameraSetupTest, AStartPitchAboveTheHorizonIsReadAsNegative) {
    // Set before the spawn, because the camera takes its start pitch from this rotation. Taken as
    // it reads back, 350 would be clamped to the lower end of the view, not kept as -10.
    camObj->transform().setRotation(pf::euler(-10, 0, 0));  // reads back as 350
    spawnHero();
    EXPECT_NEAR(camera->pitch(), -10.f, 1e-3f);
    EXPECT_NEAR(pf::wrapAngle180(camObj->transform().eulerAngles().x), -10.f, 1e-3f);
}

TEST_F(HeroCameraSetupTest, MissingCameraIsLoggedOnceAndNothingIsPlaced) {
    // Not spawnHero, which would hand the camera object over and run the first frame before it
    // could be taken away.
    heroObj = w->scenes().instantiate("Hero", {0, 0, 0}, pf::identity());
    grab();
    camera->cam = nullptr;
    // Ten frames, so that a message repeated per frame would show in the count.
    w.frames(10);
    EXPECT_EQ(pf::log::count("no camera object set"), 1u);
    // Still the place SetUp gave it.
    EXPECT_TRUE(pf::approx(camObj->transform().position(), Vec3{0, 2, -3}));
}

}  // namespace
