// The space cameras: the chase camera's follow, lag, obstacle pull-in and shake, the cameras
// that run after it in level order, the distant backdrop and the two interface cameras.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Rigidbody.h"
#include "space/ChaseCamera.h"
#include "space/ChaseTarget.h"
#include "space/CopyCamera.h"
#include "space/DistantObjects.h"
#include "space/HUDCamera.h"
#include "space/SGOrthoCamera.h"
#include "space/SGTiltCamera.h"
#include "SpaceScene.h"
#include "support/TestWorld.h"

namespace {

using pf::Vec3;
using space::ChaseCamera;
using space::ChaseTarget;

// The default tolerance is a millimetre; checks on settled smoothing or on travel of thousands of
// metres pass a looser 1e-2.
bool near(const Vec3& a, const Vec3& b, float eps = 1e-3f) { return pf::approx(a, b, eps); }

// The largest turn of a shake rotation about its two axes, in degrees (-180..180 each).
float shakeDegrees(const pf::Quat& q) {
    // The angles are wrapped first so that a small negative turn counts by its size: 358 degrees
    // becomes -2, and abs makes it 2.
    Vec3 e = pf::eulerAngles(q);
    return std::max(std::abs(pf::wrapAngle180(e.x)), std::abs(pf::wrapAngle180(e.y)));
}

// Gives each test its own world with a ship and a main camera but no chase camera. The test adds
// that itself, so it can pose the ship or give it a body before the first snap.
class ChaseCameraTest : public ::testing::Test {
protected:
    // The ship is made first so that it publishes before the camera snaps onto it.
    void SetUp() override {
        // The log is shared by the whole process, not held by a world, so messages from earlier
        // tests would otherwise still be there.
        pf::log::clear();
        ship = w.object("Ship");
        ship->addComponent<ChaseTarget>();
        cam = wpt::mainCamera(w);
    }
    ChaseCamera* addChase() { return cam->addComponent<ChaseCamera>(); }
    Vec3 camPos() const { return cam->transform().position(); }

    wpt::TestWorld w;
    pf::GameObject* ship = nullptr;
    pf::GameObject* cam = nullptr;
};

TEST_F(ChaseCameraTest, SnapsBehindAndAboveTheShipLookingAheadOfIt) {
    ship->transform().setPosition({10, 0, 0});
    ship->transform().setRotation(pf::euler(0, 90, 0));  // nose along +X
    addChase();
    w.frame();
    // The camera sits 7 m away at 13 degrees of elevation: 6.82 m back and 1.57 m up. With the
    // ship at x = 10 and its nose along +X, that puts the camera at about (3.18, 1.57, 0).
    const float c = std::cos(13 * pf::kDeg2Rad), s = std::sin(13 * pf::kDeg2Rad);
    EXPECT_TRUE(near(camPos(), {10 - 7 * c, 7 * s, 0})) << camPos().x << " " << camPos().y;
    // Aimed at the point 50 m ahead of the ship, seen from 7 m behind and above it.
    Vec3 aim = Vec3(7 * c, -7 * s, 0) + Vec3(50, 0, 0);
    // The vector runs from the camera to the ship and then 50 m on, about (56.82, -1.57, 0), so
    // the view dips by only some 1.6 degrees instead of the 13 of the offset.
    EXPECT_TRUE(near(cam->transform().forward(), pf::normalize(aim)));
    // The forward vector says nothing about roll around the line of sight, so the up vector is
    // checked as well.
    EXPECT_GT(cam->transform().up().y, 0.9f);
}

TEST_F(ChaseCameraTest, AimsBehindAMovingShipByTheVelocityLag) {
    auto* rb = ship->addComponent<pf::Rigidbody>();
    // Falling would add a downward velocity, and with it a vertical lag that the expected position
    // leaves out.
    rb->useGravity = false;
    addChase();
    w.frame();
    rb->setVelocity({0, 0, 20});
    w.frames(60);  // long enough for the velocity smoothing to settle
    ChaseCamera* chase = cam->getComponent<ChaseCamera>();
    Vec3 shipPos = ship->transform().position();
    // At 20 m/s the 60 frames of 0.02 s carry the ship about 24 m. This makes sure it really flew
    // before the lag is judged.
    ASSERT_GT(shipPos.z, 10.f);
    // The followed point trails the ship by its velocity times 0.05 s, which is 1 m at 20 m/s.
    EXPECT_TRUE(near(chase->mCurrentPos, shipPos - Vec3(0, 0, 20 * 0.05f), 1e-2f)) << chase->mCurrentPos.z;
    const float c = std::cos(13 * pf::kDeg2Rad), s = std::sin(13 * pf::kDeg2Rad);
    // The 7 m offset is taken from the lagging point, not from the ship, so the lag shifts the
    // whole camera back.
    EXPECT_TRUE(near(camPos(), chase->mCurrentPos + Vec3(0, 7 * s, -7 * c), 1e-2f));
}

TEST_F(ChaseCameraTest, AWallOnTheFirstLayerPullsTheCameraInToItsSurface) {
    struct Case {
        const char* name;
        int wallLayer;
        bool pulledIn;
    };
    const Case cases[] = {{"default layer", 0, true}, {"other layer", 8, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld tw;
        tw.object("Ship")->addComponent<ChaseTarget>();
        auto* wall = tw.object("Wall");
        wall->setLayer(k.wallLayer);
        wall->transform().setPosition({0, 0, -4});
        // The wall is 0.2 m thick around z = -4, so its face toward the ship lies at -3.9. The
        // camera wants to be at z = -6.82, which puts the wall between the two.
        wall->addComponent<pf::BoxCollider>()->size = {20, 20, 0.2f};
        auto* c = tw.object("Main Camera");
        c->addComponent<pf::Camera>();
        c->addComponent<ChaseCamera>();
        tw.frame();
        // A pitch of 13 degrees tips forward downward, so going 7 m against it leads back and up,
        // to about (0, 1.57, -6.82).
        const Vec3 back = pf::rotate(pf::euler(13, 0, 0), pf::vec::forward) * -7.f;
        const Vec3 at = c->transform().position();
        if (k.pulledIn) {
            // Along the line from the ship to where the camera wanted to be, on the wall's face.
            EXPECT_NEAR(at.z, -3.9f, 1e-3f);
            // Comparing directions catches a camera that was moved straight forward: at z = -3.9
            // it has to have come down to a height of about 0.90 m, not stayed at 1.57.
            EXPECT_TRUE(near(pf::normalize(at), pf::normalize(back)));
        } else {
            EXPECT_TRUE(near(at, back));
        }
    }
}

TEST_F(ChaseCameraTest, FollowFactorZeroKeepsTheLastTargetRotationWhileTheShipSpins) {
    addChase();
    w.frame();
    const pf::Quat before = cam->transform().rotation();
    ChaseCamera::followFactor(w.world()) = 0;
    for (int i = 1; i <= 10; ++i) {
        // The ship ends up 300 degrees round in yaw and 200 in roll, so any following at all would
        // exceed the tolerance below.
        ship->transform().setRotation(pf::euler(0, float(i) * 30, float(i) * 20));
        w.frame();
    }
    EXPECT_LT(pf::angle(cam->transform().rotation(), before), 1e-3f);
    // Given back its navigation, the camera swings round after the ship again.
    ChaseCamera::followFactor(w.world()) = 1;
    w.frames(60);
    // The followed rotation is compared, not the camera's own, because the camera looks at a point
    // ahead from above and so is tilted against the ship even when it has caught up.
    EXPECT_LT(pf::angle(cam->getComponent<ChaseCamera>()->mCurrentRot, ship->transform().rotation()), 0.1f);
}

TEST_F(ChaseCameraTest, ShakeAmplitudeGrowsWithRumbleUpToFiveDegrees) {
    struct Case {
        const char* name;
        float rumble;
        float degrees;  // the amplitude it allows
    };
    // The expected amplitude is 25 degrees per unit of rumble, cut at 5: 0.1 gives 2.5, 0.2 just
    // reaches 5, and 0.5 stays at 5.
    const Case cases[] = {{"capped", 0.5f, 5}, {"at the cap", 0.2f, 5}, {"small", 0.1f, 2.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld tw(77);
        tw.object("Ship")->addComponent<ChaseTarget>();
        tw.object("Main Camera")->addComponent<ChaseCamera>();
        tw.frame();
        float most = 0;
        for (int i = 0; i < 400; ++i) {
            // Rumble runs down by the frame time, so a single 0.1 would be spent after five frames
            // of 0.02 s. Setting it before each frame keeps the amplitude constant while the peak
            // is sought.
            ChaseCamera::rumble(tw.world()) = k.rumble;  // held, as by a stream of impacts
            tw.frame();
            most = std::max(most, shakeDegrees(ChaseCamera::rumbleRotation(tw.world())));
        }
        EXPECT_LE(most, k.degrees * 1.0001f);
        // The lower bound is 3 degrees for the capped cases and 1.5 for the small one. Together
        // with the upper bound of 2.5, this keeps a small rumble from passing with a capped shake.
        EXPECT_GT(most, k.degrees * 0.6f);  // the random goals rarely sit at a corner
    }
}

TEST_F(ChaseCameraTest, RumbleFallsByTheFrameTimeAndTheShakeThenStops) {
    addChase();
    w.frame();
    const pf::Quat still = cam->transform().rotation();
    ChaseCamera::rumble(w.world()) = 0.1f;
    w.frame();
    // One frame of 0.02 s takes 0.1 down to 0.08.
    EXPECT_NEAR(ChaseCamera::rumble(w.world()), 0.08f, 1e-5f);
    EXPECT_GT(pf::angle(cam->transform().rotation(), still), 0.f);
    // The remaining 0.08 lasts four more frames; the fifth leaves room for rounding and lets the
    // shake return to rest.
    w.frames(5);
    EXPECT_LE(ChaseCamera::rumble(w.world()), 0.001f);
    EXPECT_EQ(ChaseCamera::rumbleRotation(w.world()), pf::identity());
    EXPECT_LT(pf::angle(cam->transform().rotation(), still), 1e-3f);
}

TEST_F(ChaseCameraTest, CopyAndHeadUpCamerasFollowInTheSameFrame) {
    addChase();
    auto* copy = w.object("Copy")->addComponent<space::CopyCamera>();
    copy->gameObject().addComponent<pf::Camera>()->fieldOfView = 30;
    copy->cameraToCopy = cam->getComponent<pf::Camera>();
    cam->getComponent<pf::Camera>()->fieldOfView = 70;
    // The interface camera is a child of the chase camera, so its local rotation holds nothing but
    // the shake that is compared below.
    auto* hudObj = w.object("HUD", cam);
    auto* hudCam = hudObj->addComponent<pf::Camera>();
    hudObj->addComponent<space::HUDCamera>();
    w.frame();
    EXPECT_EQ(space::HUDCamera::cam(w.world()), hudCam);
    // Ten frames use up 0.2 of this, so 0.1 is left at the end and the shake is still running at
    // every check in the loop.
    ChaseCamera::rumble(w.world()) = 0.3f;
    for (int i = 0; i < 10; ++i) {
        // The ship keeps moving, about 3.2 m a frame, so a copy taken before the chase camera's
        // own move would show the previous pose.
        ship->transform().translate({0, 1, 3});
        w.frame();
        // Mirrored and shaken after the chase camera moved, never a frame behind it.
        EXPECT_TRUE(near(copy->transform().position(), camPos()));
        EXPECT_LT(pf::angle(copy->transform().rotation(), cam->transform().rotation()), 1e-3f);
        EXPECT_LT(pf::angle(hudObj->transform().localRotation(), ChaseCamera::rumbleRotation(w.world())), 1e-3f);
        EXPECT_GT(pf::angle(ChaseCamera::rumbleRotation(w.world()), pf::identity()), 0.f);
    }
    EXPECT_EQ(copy->getComponent<pf::Camera>()->fieldOfView, 70);
}

TEST(CopyCamera, CopiesOnlyWhatItsFlagsSayWithThePositionScaled) {
    struct Case {
        const char* name;
        bool position, rotation, fieldOfView;
    };
    const Case cases[] = {{"all", true, true, true},
                          {"position only", true, false, false},
                          {"rotation and view", false, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        auto* src = w.object("Source");
        auto* srcCam = src->addComponent<pf::Camera>();
        srcCam->fieldOfView = 80;
        src->transform().setPositionAndRotation({10, 20, 30}, pf::euler(10, 20, 0));
        auto* dst = w.object("Copy");
        dst->addComponent<pf::Camera>()->fieldOfView = 40;
        auto* copy = dst->addComponent<space::CopyCamera>();
        copy->cameraToCopy = srcCam;
        copy->position = k.position;
        copy->rotation = k.rotation;
        copy->fieldOfView = k.fieldOfView;
        copy->positionScale = 0.1f;
        w.frames(2);
        // Comparing with the flag tests both directions. The copy starts at the origin, unrotated,
        // with a view of 40, so a cleared flag has to leave those values alone, while a set one
        // gives (10, 20, 30) * 0.1 = (1, 2, 3).
        EXPECT_EQ(near(dst->transform().position(), {1, 2, 3}), k.position);
        EXPECT_EQ(pf::angle(dst->transform().rotation(), src->transform().rotation()) < 1e-3f, k.rotation);
        EXPECT_EQ(dst->getComponent<pf::Camera>()->fieldOfView, k.fieldOfView ? 80 : 40);
    }
}

TEST(CopyCamera, RemovesItselfWithoutACameraToCopy) {
    wpt::TestWorld w;
    auto* o = w.object("Copy");
    o->addComponent<space::CopyCamera>();
    w.frames(2);
    // Only the component goes; the object that carried it stays and can still be asked.
    EXPECT_EQ(o->getComponent<space::CopyCamera>(), nullptr);
}

class DistantObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        cam = wpt::mainCamera(w, {0, 0, -10});
    }
    space::DistantObjects* backdrop(const Vec3& at, float scale) {
        auto* o = w.object("Backdrop");
        // The object is placed before the component is added, so the component finds it at its
        // starting position.
        o->transform().setPosition(at);
        auto* d = o->addComponent<space::DistantObjects>();
        d->scale = scale;
        return d;
    }
    wpt::TestWorld w;
    pf::GameObject* cam = nullptr;
};

TEST_F(DistantObjectsTest, LagsBehindTheCameraByItsScaleOfTheTravel) {
    struct Case {
        const char* name;
        float scale;
    };
    const Case cases[] = {{"moves with the camera", 0}, {"stays put", 1}, {"far away", 0.001f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld tw;
        auto* c = wpt::mainCamera(tw, {0, 0, -10});
        auto* o = tw.object("Backdrop");
        o->transform().setPosition({0, 50, 500});
        o->addComponent<space::DistantObjects>()->scale = k.scale;
        // This frame runs with the camera still at its starting place, which gives the backdrop
        // the position that later travel is measured from.
        tw.frame();
        const Vec3 travel{4000, -300, 12000};
        c->transform().setPosition(Vec3(0, 0, -10) + travel);
        tw.frame();
        // The backdrop takes the share 1 - scale of the travel: all of it at 0, none at 1, and
        // 11988 of the 12000 m along z at 0.001. Floats of that size are about a millimetre apart,
        // hence the looser tolerance.
        EXPECT_TRUE(near(o->transform().position(), Vec3(0, 50, 500) + travel * (1 - k.scale), 1e-2f));
    }
}

TEST_F(DistantObjectsTest, CanBePlacedForAnotherCameraAndRestored) {
    space::DistantObjects* d = backdrop({0, 0, 100}, 0);
    w.frame();
    // Moving the assumed camera from z = -10 to 90 is a travel of 100, and scale 0 passes all of
    // it on: 100 becomes 200. No frame runs in between, so both calls have to place the backdrop
    // at once.
    space::DistantObjects::AssumeCameraPosition(w.world(), {0, 0, 90});
    EXPECT_TRUE(near(d->transform().position(), {0, 0, 200}));
    space::DistantObjects::RestoreCameraPosition(w.world());
    EXPECT_TRUE(near(d->transform().position(), {0, 0, 100}));
}

TEST_F(DistantObjectsTest, ASecondBackdropWarnsAndRemovesItself) {
    space::DistantObjects* first = backdrop({0, 0, 100}, 0);
    auto* secondObj = w.object("Second");
    secondObj->addComponent<space::DistantObjects>();
    w.frame();
    EXPECT_TRUE(pf::log::contains("Can only have one DistantObjects script in the scene!"));
    EXPECT_EQ(secondObj->getComponent<space::DistantObjects>(), nullptr);
    EXPECT_EQ(space::DistantObjects::instance(w.world()), first);
    // Once the first is gone a new one may take its place.
    w->destroy(&first->gameObject());
    w.frame();
    EXPECT_EQ(space::DistantObjects::instance(w.world()), nullptr);
    space::DistantObjects* third = backdrop({0, 0, 100}, 0);
    w.frame();
    EXPECT_EQ(space::DistantObjects::instance(w.world()), third);
    // The count is still one after the third backdrop, so taking over a free place does not warn.
    EXPECT_EQ(pf::log::count("Can only have one DistantObjects script in the scene!"), 1u);
}

TEST(SGTiltCamera, TiltsTowardThePointerUpToItsRange) {
    struct Case {
        const char* name;
        pf::Vec2 pointer;  // fraction of the screen
        Vec3 euler;        // tilt reached, degrees
    };
    // The offset from the centre is doubled and cut to -1..1, then scaled to 5 degrees of yaw and
    // -3 of pitch. For the last case x is (-1 - 0.5) * 2 = -3, cut to -1, giving yaw -5; y is
    // -0.5, giving pitch 1.5.
    const Case cases[] = {{"centre", {0.5f, 0.5f}, {0, 0, 0}},
                          {"top right", {1, 1}, {-3, 5, 0}},
                          {"beyond the left edge", {-1, 0.25f}, {1.5f, -5, 0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        w->rendering().setScreenSize(800, 600);
        auto* o = w.object("UI Camera");
        // A start that is not the identity shows that the tilt is added in the camera's own axes
        // on top of its initial rotation and does not replace it.
        const pf::Quat start = pf::euler(0, 180, 0);
        o->transform().setLocalRotation(start);
        o->addComponent<space::SGTiltCamera>();
        w->input().setPointer(k.pointer.x * 800, k.pointer.y * 600);
        // The tilt is approached gradually; 200 frames give it four seconds to settle.
        w.frames(200);
        const pf::Quat want = start * pf::euler(k.euler);
        EXPECT_LT(pf::angle(o->transform().localRotation(), want), 1e-2f);
    }
}

TEST(SGOrthoCamera, OneWorldUnitIsOnePixelAtScaleOne) {
    struct Case {
        const char* name;
        pf::Rect rect;
        float scale;
        float size;
    };
    // The size is half the height of the view in world units: 1080 / 2 = 540 for the full screen,
    // half of that for a rect of half the height, and multiplied by the scale, so 1080 at scale 2.
    const Case cases[] = {{"full screen", {0, 0, 1, 1}, 1, 540},
                          {"lower half", {0, 0, 1, 0.5f}, 1, 270},
                          {"doubled", {0, 0, 1, 1}, 2, 1080}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        w->rendering().setScreenSize(1920, 1080);
        auto* o = w.object("UI Camera");
        auto* c = o->addComponent<pf::Camera>();
        c->rect = k.rect;
        o->addComponent<space::SGOrthoCamera>()->scale = k.scale;
        w.frame();
        EXPECT_TRUE(c->orthographic);
        EXPECT_FLOAT_EQ(c->orthographicSize, k.size);
    }
}

}  // namespace
