// The kit's small behaviours: spinning, lagging, facing, flickering, scrolling, pinning, timed
// and finished-effect removal, quality switches, thruster colouring, thruster exhaust, glow and
// trails, display sway, trail length and the twisting spline mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "net/NetworkRigidbodySync.h"
#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "platform/Rigidbody.h"
#include "platform/SplineMesh.h"
#include "platform/Trail.h"
#include "platform/net/NetworkView.h"
#include "space/ChaseTarget.h"
#include "space/DestroyByTime.h"
#include "space/DestroyWhenEmittersFinish.h"
#include "space/FaceCamera.h"
#include "space/FaceTarget.h"
#include "space/LightFlicker.h"
#include "space/MeshSortingOrder.h"
#include "space/PerformanceMonitor.h"
#include "space/QualityRequirement.h"
#include "space/Randomizer.h"
#include "space/ResetTransform.h"
#include "space/SGLagPosition.h"
#include "space/SGLagRotation.h"
#include "space/SGSpin.h"
#include "space/SGSpinTransform.h"
#include "space/ScrollUV.h"
#include "space/SetAngularVelocity.h"
#include "space/SetParticleSortingLayer.h"
#include "space/SetShipColors.h"
#include "space/ShipExhibit.h"
#include "space/ShipThrusterEmitter.h"
#include "space/ShipThrusterLight.h"
#include "space/ShipThrusterTrail.h"
#include "space/ImprovedTrail.h"
#include "SpaceFixture.h"
#include "space/TrailController.h"
#include "SpaceScene.h"
#include "support/TestWorld.h"
#include "support/net/NetFixture.h"

namespace {

using pf::Vec3;

// The tolerance applies to positions and directions alike; the angular velocity test passes a
// tighter 1e-4.
bool near(const Vec3& a, const Vec3& b, float eps = 1e-3f) { return pf::approx(a, b, eps); }

TEST(SetAngularVelocity, SpinsAtRevolutionsPerMinuteNotPerSecond) {
    const float rev = 2 * pf::kPi;
    struct Case {
        const char* name;
        Vec3 rpm;
        Vec3 radiansPerSecond;
    };
    // The expected value is rpm x 2 pi / 60. So 60 rpm is one full turn a second, -30 is half a
    // turn backwards and 120 is two turns.
    const Case cases[] = {{"one a second", {60, 0, 0}, {rev, 0, 0}},
                          {"the default", {0, 0, 1}, {0, 0, rev / 60}},
                          {"mixed", {-30, 120, 0}, {-rev / 2, 2 * rev, 0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        auto* o = w.object("Asteroid");
        auto* rb = o->addComponent<pf::Rigidbody>();
        rb->useGravity = false;
        o->addComponent<space::SetAngularVelocity>()->rotationsPerMinute = k.rpm;
        // The second argument is the number of physics steps. With none, the velocity read back is
        // what the component set, untouched by the simulation.
        w.frame(0.02, 0);
        EXPECT_TRUE(near(rb->angularVelocity(), k.radiansPerSecond, 1e-4f));
        w.frame(0.02, 0);
        EXPECT_EQ(o->getComponent<space::SetAngularVelocity>(), nullptr);  // once, then gone
    }
}

TEST(SGSpin, TurnsByItsRevolutionsPerSecondAboutItsOwnAxes) {
    wpt::TestWorld w;
    auto* o = w.object("Radar");
    o->transform().setRotation(pf::euler(90, 0, 0));  // its own +Z now points down
    o->addComponent<space::SGSpin>()->rotationsPerSecond = {0, 0, 0.25f};
    w.frames(50);  // one second
    // A quarter turn a second for one second is 90 degrees. Multiplying it on the right turns
    // about the object's own tilted Z; the opposite order would turn about the world's Z and give
    // another pose.
    EXPECT_LT(pf::angle(o->transform().rotation(), pf::euler(90, 0, 0) * pf::euler(0, 0, 90)), 0.05f);
}

TEST(SGSpinTransform, ThePhaseFollowsTheClockThroughTheTransformOrTheBody) {
    struct Case {
        const char* name;
        bool body;
    };
    for (const Case& k : {Case{"transform", false}, Case{"rigid body", true}}) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        auto* o = w.object("Station");
        if (k.body) {
            auto* rb = o->addComponent<pf::Rigidbody>();
            // A kinematic body is not driven by forces, so the turn measured here comes from the
            // component alone.
            rb->isKinematic = true;
        }
        // The rate works as turns a second whatever the field is called: 0.25 gives 90 degrees
        // over the one second that the frames below add up to.
        o->addComponent<space::SGSpinTransform>()->rpm = {0, 0.25f, 0};
        // Uneven frames: one second in all (physics at its fixed 0.02 s steps).
        const double frames[] = {0.02, 0.05, 0.01, 0.12, 0.3, 0.2, 0.3};
        for (double dt : frames) w->frame(dt);
        const float degrees = pf::wrapAngle360(pf::eulerAngles(o->transform().rotation()).y);
        // A quarter turn a second: the first turn covers its frame, each later one the time
        // since the last, so the second's worth whatever the frames were.
        EXPECT_NEAR(degrees, 90, 0.01f);
    }
}

// The rig drives the copy by hand: it announces the sync component, then calls the subscribed
// handler with a delay, as an arriving state would.
TEST(SGSpinTransform, ANetworkCopyAlsoTurnsByEachUpdatesTransitDelay) {
    wpt::TestWorld w;
    auto* o = w.object("Station");
    o->addComponent<pf::Rigidbody>()->isKinematic = true;
    auto* sync = o->addComponent<net::NetworkRigidbodySync>();
    auto* spin = o->addComponent<space::SGSpinTransform>();
    spin->rpm = {0, 0.25f, 0};  // 90 degrees a second
    w.frame();
    // The body sync announces itself when the copy's first state arrives (twice here: the
    // copy subscribes once).
    for (int i = 0; i < 2; ++i)
        o->sendMessage("OnStartClientRigidbody", pf::Value(pf::Ref<pf::Component>(sync)));
    // A second subscription would apply every state's delay twice. The check is fatal because the
    // handler is later fetched by index 0.
    ASSERT_EQ(sync->onPostReceive.size(), 1u);
    const float before = pf::eulerAngles(o->transform().rotation()).y;
    w.frame(0.02, 0);  // no physics step: only the catch-up turns it
    // At 90 degrees a second, 0.4 s in transit is worth 36 degrees of extra turn.
    sync->onPostReceive[0].callback(0.4f);  // a state that took 0.4 s to arrive
    w.frame(0.02, 1);  // the kinematic body takes its move at the step
    // Wrapping the difference to within half a turn keeps a crossing of 360 degrees from reading
    // as a large turn backwards: 10 - 350 becomes 20, not -340.
    const float turned = pf::wrapAngle180(pf::eulerAngles(o->transform().rotation()).y - before);
    // 36 degrees of catch-up, plus the step's own turn (the first after the restart covers one
    // step's time).
    EXPECT_NEAR(turned, 36 + 90 * 0.02f, 0.1f);
}

TEST(FaceCamera, TakesTheCamerasRotationAfterEveryCameraHasMoved) {
    wpt::TestWorld w;
    auto* cam = wpt::mainCamera(w);
    auto* other = w.object("Other");
    auto* otherCam = other->addComponent<pf::Camera>();
    other->transform().setRotation(pf::euler(0, 45, 0));
    // No camera is named here, so this one must follow the main camera, while the pinned one keeps
    // to the camera it was given.
    auto* sprite = w.object("Sprite")->addComponent<space::FaceCamera>();
    auto* pinned = w.object("Pinned")->addComponent<space::FaceCamera>();
    pinned->cameraToFace = otherCam;
    w.frame();
    // The camera turns between frames, and a single frame must be enough for the sprite to match
    // it.
    cam->transform().setRotation(pf::euler(10, 20, 30));
    w.frame();
    EXPECT_LT(pf::angle(sprite->transform().rotation(), pf::euler(10, 20, 30)), 1e-3f);
    EXPECT_LT(pf::angle(pinned->transform().rotation(), pf::euler(0, 45, 0)), 1e-3f);
}

TEST(FaceTarget, LooksAtItsTargetAtOnceOrEasingAtItsSpeed) {
    wpt::TestWorld w;
    auto* target = w.object("Target");
    target->transform().setPosition({10, 0, 0});
    auto* snap = w.object("Snap")->addComponent<space::FaceTarget>();
    snap->target = target;
    // A speed of 0 means no easing: the first frame must already look straight at the target.
    snap->speed = 0;
    auto* ease = w.object("Ease")->addComponent<space::FaceTarget>();
    ease->target = target;
    auto* onTop = w.object("OnTop")->addComponent<space::FaceTarget>();
    onTop->target = target;
    // Only 0.0005 from the target, too close to give a usable direction. The way to it would be
    // -Z, 150 degrees from the start yaw of 30, so even a tenth of that turn would show in the
    // check below.
    onTop->transform().setPosition({10, 0, 0.0005f});
    onTop->transform().setRotation(pf::euler(0, 30, 0));
    w.frame();
    EXPECT_TRUE(near(snap->transform().forward(), {1, 0, 0}));
    // A tenth of the way (0.02 s x 5) from straight ahead to the right.
    EXPECT_NEAR(pf::angle(ease->transform().rotation(), pf::identity()), 9, 0.01f);
    EXPECT_LT(pf::angle(onTop->transform().rotation(), pf::euler(0, 30, 0)), 1e-3f);
    // Each frame leaves about nine tenths of the remaining angle, so after a hundred frames 90
    // degrees has shrunk to a few thousandths of a degree.
    w.frames(100);
    EXPECT_TRUE(near(ease->transform().forward(), {1, 0, 0}));
}

TEST(SGLag, AChildEasesAfterItsParentsMovesAndTurns) {
    wpt::TestWorld w;
    auto* parent = w.object("Ship");
    auto* pos = w.object("Lagging", parent);
    pos->transform().setLocalPosition({0, 0, -2});
    auto* lagPos = pos->addComponent<space::SGLagPosition>();
    auto* rot = w.object("Turning", parent);
    auto* lagRot = rot->addComponent<space::SGLagRotation>();
    // The lagging parts need a frame at the starting pose first, since the easing after the move
    // begins from there.
    w.frame();
    parent->transform().setPosition({10, 0, 0});
    // The yaw swings the child's local {0, 0, -2} round to world {-2, 0, 0}, so its place becomes
    // {8, 0, 0}. A tenth of the way there from {0, 0, -2} is {0.8, 0, -1.8}.
    parent->transform().setRotation(pf::euler(0, 90, 0));
    w.frame();
    // A tenth of the way (0.02 s x 5) toward its place 2 m behind the turned parent.
    EXPECT_TRUE(near(pos->transform().position(), pf::lerp(Vec3(0, 0, -2), Vec3(8, 0, 0), 0.1f)));
    EXPECT_NEAR(pf::angle(rot->transform().rotation(), pf::identity()), 9, 0.01f);
    w.frames(150);
    EXPECT_TRUE(near(pos->transform().position(), {8, 0, 0}));
    EXPECT_LT(pf::angle(rot->transform().rotation(), pf::euler(0, 90, 0)), 0.01f);
    // Unparented, they stay where they are.
    pos->transform().setParent(nullptr);
    rot->transform().setParent(nullptr);
    const Vec3 at = pos->transform().position();
    w.frames(5);
    EXPECT_TRUE(near(pos->transform().position(), at));
    // The default speeds are pinned because the one-tenth steps above rest on them: 0.02 s x 5 =
    // 0.1.
    EXPECT_EQ(lagPos->speed, 5);
    EXPECT_EQ(lagRot->speed, 5);
}

TEST(LightFlicker, WandersWithinItsVariationOfTheStartIntensity) {
    wpt::TestWorld w(99);
    auto* o = w.object("Lamp");
    auto* light = o->addComponent<pf::Light>();
    light->intensity = 2;
    o->addComponent<space::LightFlicker>();
    // This frame lets the component start from the intensity of 2, around which the later values
    // are measured.
    w.frame();
    // Both start outside the allowed band, so the first sample replaces each of them.
    float lo = 100, hi = 0;
    for (int i = 0; i < 300; ++i) {
        w.frame();
        lo = std::min(lo, light->intensity);
        hi = std::max(hi, light->intensity);
    }
    // The band is 15 percent either side of 2, that is 1.7 to 2.3, with a little slack for
    // rounding.
    EXPECT_GE(lo, 2 * 0.85f - 1e-4f);
    EXPECT_LE(hi, 2 * 1.15f + 1e-4f);
    EXPECT_GT(hi - lo, 0.2f);  // it does flicker
}

TEST(ResetTransform, PutsBackWhatItsFlagsPin) {
    struct Case {
        const char* name;
        bool position, rotation;
    };
    const Case cases[] = {{"both", true, true}, {"position", true, false}, {"rotation", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        auto* o = w.object("Pinned");
        o->transform().setPositionAndRotation({1, 2, 3}, pf::euler(0, 30, 0));
        auto* r = o->addComponent<space::ResetTransform>();
        r->position = k.position;
        r->rotation = k.rotation;
        // The pose held during this first frame is the one to be restored, so the object must be
        // placed before it and moved after it.
        w.frame();
        o->transform().setPositionAndRotation({9, 9, 9}, pf::euler(40, 0, 0));
        w.frame();
        // Comparing with the flag tests both directions: a pinned part must be back at its start,
        // and an unpinned one must still be where it was moved to.
        EXPECT_EQ(near(o->transform().position(), {1, 2, 3}), k.position);
        EXPECT_EQ(pf::angle(o->transform().rotation(), pf::euler(0, 30, 0)) < 1e-3f, k.rotation);
    }
}

TEST(ScrollUV, ScrollsItsTextureOnTheRenderersOwnMaterial) {
    wpt::TestWorld w;
    // Both renderers start on one material, so a scroll written straight to it would move the
    // other object's texture as well.
    auto shared = std::make_shared<pf::Material>();
    auto* a = w.object("Clouds");
    a->addComponent<pf::MeshRenderer>()->setSharedMaterial(shared);
    a->addComponent<space::ScrollUV>()->rpm = {0.5f, -1};
    auto* b = w.object("Detail");
    b->addComponent<pf::MeshRenderer>()->setSharedMaterial(shared);
    b->addComponent<space::ScrollDetailUV>()->rpm = {0, 2};
    w.frames(50);
    // Read after the frames have run, when each renderer's slot holds its own copy and no longer
    // the material assigned above.
    const pf::MaterialPtr ma = a->getComponent<pf::MeshRenderer>()->sharedMaterial();
    const pf::MaterialPtr mb = b->getComponent<pf::MeshRenderer>()->sharedMaterial();
    // One second at {0.5, -1} a second gives exactly that offset: the rate again counts per
    // second, and the offset is not wrapped into 0 to 1.
    EXPECT_TRUE(pf::approx(Vec3(ma->mainTextureOffset(), 0), {0.5f, -1, 0}, 1e-4f));
    EXPECT_TRUE(pf::approx(Vec3(mb->getTextureOffset("_Detail"), 0), {0, 2, 0}, 1e-4f));
    // Scrolling the detail texture must leave the main texture's offset alone.
    EXPECT_EQ(mb->mainTextureOffset(), pf::Vec2(0, 0));
    EXPECT_EQ(shared->mainTextureOffset(), pf::Vec2(0, 0));  // the shared one does not move
}

TEST(RendererOrder, ParticlesTakeTheirSortingLayerAndMeshesDrawLate) {
    wpt::TestWorld w;
    auto* fx = w.object("Sparks");
    fx->addComponent<pf::ParticleSystem>();
    auto* pr = fx->addComponent<pf::ParticleSystemRenderer>();
    fx->addComponent<space::SetParticleSortingLayer>()->sortingLayerName = "Foreground";
    auto* m = w.object("Glow");
    auto* mr = m->addComponent<pf::MeshRenderer>();
    m->addComponent<space::MeshSortingOrder>();
    w.frame();
    EXPECT_EQ(pr->sortingLayerName, "Foreground");
    EXPECT_EQ(mr->sortingOrder, 1000);
    // The order is overwritten and the component switched off and on with no frame between, so
    // enabling it must by itself write 1000 again.
    mr->sortingOrder = 0;
    m->getComponent<space::MeshSortingOrder>()->setEnabled(false);
    m->getComponent<space::MeshSortingOrder>()->setEnabled(true);
    EXPECT_EQ(mr->sortingOrder, 1000);
}

TEST(DestroyByTime, RemovesItsObjectAfterItsLifetime) {
    wpt::TestWorld w;
    pf::Ref<pf::GameObject> o = w.object("Debris");
    o->addComponent<space::DestroyByTime>()->lifetime = 0.5f;
    // 24 frames make 0.48 s, just short of the 0.5 s lifetime; the two after them make 0.52 s,
    // just past it.
    w.frames(24);
    EXPECT_TRUE(o);
    w.frames(2);
    EXPECT_FALSE(o);
}

// The two emitters end differently: the smoke runs until it is told to stop, while the flash
// bursts once and then only has living particles. The effect may go only when neither has anything
// left.
TEST(DestroyWhenEmittersFinish, RemovesTheEffectOnceNothingEmitsOrLives) {
    wpt::TestWorld w;
    pf::Ref<pf::GameObject> fx = w.object("Explosion");
    auto* smoke = w.object("Smoke", fx.get())->addComponent<pf::ParticleEmitter>();
    smoke->minEnergy = smoke->maxEnergy = 0.2f;
    auto* flash = w.object("Flash", fx.get())->addComponent<pf::ParticleEmitter>();
    flash->oneShot = true;
    flash->minEnergy = flash->maxEnergy = 1;
    fx->addComponent<space::DestroyWhenEmittersFinish>();
    w.frames(10);
    EXPECT_TRUE(fx);  // the smoke goes on
    // Stopped at 0.2 s with particles that live 0.2 s, the smoke is empty by about 0.4 s. The next
    // check comes at 0.5 s, while the flash's 1 s particles are still alive.
    smoke->emit = false;
    w.frames(15);
    EXPECT_TRUE(fx);  // the smoke is gone, the flash burst still lives
    EXPECT_EQ(smoke->particleCount(), 0);
    // Confirms that living flash particles are what keeps the effect in place at this point.
    ASSERT_GT(flash->particleCount(), 0);
    // The total is now 1.1 s, past the end of the flash's particles.
    w.frames(30);
    EXPECT_FALSE(fx);
}

TEST(PerformanceMonitor, HoldsItsQualityLevelAndTheShadersLevelOfDetail) {
    struct Case {
        const char* name;
        int level;
        int lod;
    };
    // The expected shader limit is (level + 1) x 100, so level 0 gives 100, level 3 gives 400 and
    // level 5 gives 600.
    for (const Case& k : {Case{"good", 3, 400}, Case{"fantastic", 5, 600}, Case{"fastest", 0, 100}}) {
        SCOPED_TRACE(k.name);
        wpt::TestWorld w;
        // The starting level always differs from the wanted one, so a monitor that did nothing
        // would fail.
        w->rendering().setQualityLevel(k.level == 3 ? 4 : 3);
        w.object("Monitor")->addComponent<space::PerformanceMonitor>()->qualityLevel = k.level;
        w.frame();
        EXPECT_EQ(w->rendering().qualityLevel(), k.level);
        EXPECT_EQ(w->rendering().globalMaximumLOD, k.lod);
        w->rendering().setQualityLevel(k.level == 3 ? 1 : 3);  // changed behind its back
        // One frame must be enough to undo an outside change, so the level has to be checked as
        // the game runs and not just at the start.
        w.frame();
        EXPECT_EQ(w->rendering().qualityLevel(), k.level);
    }
}

TEST(QualityRequirement, RemovesItsObjectOnlyBelowTheMinimum) {
    // One level below the minimum, one exactly on it and one above: level 3 itself must keep the
    // object.
    for (int level : {2, 3, 5}) {
        SCOPED_TRACE(level);
        wpt::TestWorld w;
        w->rendering().setQualityLevel(level);
        pf::Ref<pf::GameObject> costly = w.object("Nebula");
        costly->addComponent<space::QualityRequirement>();  // quality 3 and up
        w.frames(2);
        EXPECT_EQ(bool(costly), level >= 3);
    }
}

TEST(SetShipColors, ColoursEveryThrusterAnimatorAndLightUnderTheShip) {
    wpt::TestWorld w;
    auto* ship = w.object("Ship");
    auto* left = w.object("Left", ship)->addComponent<pf::ParticleAnimator>();
    auto* hidden = w.object("Hidden", ship);
    auto* right = w.object("Right", hidden)->addComponent<pf::ParticleAnimator>();
    auto* lamp = w.object("Lamp", hidden)->addComponent<pf::Light>();
    // The right thruster and the lamp sit under an inactive object and must still be coloured, so
    // the search has to include inactive children.
    hidden->setActive(false);
    auto* colors = ship->addComponent<space::SetShipColors>();
    // The whole list is compared afterwards, so the number of colours, their order and their
    // alphas must all arrive unchanged.
    const std::vector<pf::Color> flame = {{1, 1, 1, 1}, {1, 0.8f, 0, 1}, {1, 0.4f, 0, 0.6f}, {0.5f, 0, 0, 0.3f}, {0, 0, 0, 0}};
    colors->thrusters = flame;
    colors->lightColor = {0.2f, 0.5f, 1, 1};
    colors->intensity = 3;
    w.frame();
    EXPECT_EQ(left->colorAnimation, flame);
    EXPECT_EQ(right->colorAnimation, flame);
    EXPECT_EQ(lamp->color, pf::Color(0.2f, 0.5f, 1, 1));
    EXPECT_EQ(lamp->intensity, 3);
}

TEST(ShipExhibit, SwaysGentlyAndNeverTheSameWayTwice) {
    wpt::TestWorld w;
    auto* a = w.object("A")->addComponent<space::ShipExhibit>();
    auto* b = w.object("B")->addComponent<space::ShipExhibit>();
    w.frame();
    float most = 0, differ = 0;
    // A thousand frames of 0.05 s cover 50 s, long enough for the slow sway to come near its
    // limits.
    for (int i = 0; i < 1000; ++i) {
        w.frame(0.05);
        // Wrapping each angle to within half a turn makes a slight tilt backwards count as small:
        // 359.5 reads as -0.5.
        const Vec3 e = pf::eulerAngles(a->transform().localRotation());
        // The bounds are 0.75 degrees of pitch and 1.5 of roll, with no yaw at all.
        EXPECT_LE(std::abs(pf::wrapAngle180(e.x)), 0.75f + 1e-3f);
        EXPECT_LE(std::abs(pf::wrapAngle180(e.z)), 1.5f + 1e-3f);
        EXPECT_NEAR(pf::wrapAngle180(e.y), 0, 1e-3f);
        most = std::max(most, std::abs(pf::wrapAngle180(e.z)));
        differ = std::max(differ, pf::angle(a->transform().localRotation(), b->transform().localRotation()));
    }
    // Keeps the bounds above from passing on a ship that barely moves: the roll must come close to
    // its full 1.5 degrees.
    EXPECT_GT(most, 1.4f);
    EXPECT_GT(differ, 0.5f);  // their own phases
}

// A ship held turned (so the effects must work in its axes) with two nozzles: the main one out
// of the back, pushing forward, and one on the left side pushing right.
struct ThrusterRig {
    wpt::TestWorld w{5};
    spacetest::Ship s;
    struct Nozzle {
        pf::ParticleEmitter* emitter;
        pf::Light* light;
    } main, side;
    // The input is given in the ship's own axes, so the turned ship shows up any effect that works
    // out its thrust in world axes.
    explicit ThrusterRig(const pf::Vec3& input) {
        s = spacetest::makeShip(w, "Ship", {0, 0, 0}, {.unit = false, .shield = false});
        s.object->transform().setRotation(pf::euler(0, 70, 20));
        // A nozzle's forward axis is the way its exhaust leaves, and the push is opposite. Yawed
        // 180 degrees, this one blows backwards and pushes forward; the side one, yawed -90, blows
        // left and pushes right.
        main = nozzle("Main", {0, 0, -2}, pf::euler(0, 180, 0));
        side = nozzle("Side", {-1, 0, 0}, pf::euler(0, -90, 0));
        s.ship->setMoveInput(input);
        s.ship->mSmoothMove = input;  // already settled on it
        // A kinematic body ignores forces, so the ship stays put whatever thrust the input calls
        // for.
        s.body->isKinematic = true;
    }
    Nozzle nozzle(const char* name, const pf::Vec3& at, const pf::Quat& turn) {
        auto* o = w.object(name, s.object);
        o->transform().setLocalPosition(at);
        o->transform().setLocalRotation(turn);
        auto* e = o->addComponent<pf::ParticleEmitter>();
        // These values are set before any frame runs and stand for full thrust: the tests expect
        // emission of 40 to 60 and an intensity near 2, scaled down from there.
        e->minEmission = 40;
        e->maxEmission = 60;
        auto* l = o->addComponent<pf::Light>();
        l->intensity = 2;
        o->addComponent<space::ShipThrusterEmitter>();
        o->addComponent<space::ShipThrusterLight>();
        return {e, l};
    }
};

TEST(ShipThrusters, ExhaustAndGlowFollowHowHardTheShipPushesEachWay) {
    // In the formula below, m is the input and e the direction a nozzle pushes in, both in ship
    // axes. For {0.8, 0, -0.5} the first factor is min(0.5, 1) = 0.5; the side nozzle's share is
    // 0.8, giving 0.4, while the main one's is -0.5 and is held at 0.
    struct Case {
        const char* name;
        pf::Vec3 input;
        float mainThrust, sideThrust;  // min(m.z + 1, 1) x (m . e), never below 0
    } cases[] = {
        {"at rest", {0, 0, 0}, 0, 0},
        {"full forward", {0, 0, 1}, 1, 0},
        {"half forward", {0, 0, 0.5f}, 0.5f, 0},
        {"full reverse", {0, 0, -1}, 0, 0},
        {"right", {1, 0, 0}, 0, 1},
        {"left pushes the side nozzle backwards", {-1, 0, 0}, 0, 0},
        {"half back and right", {0.8f, 0, -0.5f}, 0, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrusterRig r(c.input);
        r.w.frames(30);
        // Pairs each nozzle with its own expected thrust, so both are checked in every case,
        // including the one that should stay dark.
        for (auto [n, k] : {std::pair{r.main, c.mainThrust}, std::pair{r.side, c.sideThrust}}) {
            EXPECT_NEAR(n.emitter->minEmission, 40 * k, 1e-3f);
            EXPECT_NEAR(n.emitter->maxEmission, 60 * k, 1e-3f);
            // The light is switched off altogether at zero thrust, not just dimmed; the intensity
            // is printed if this fails.
            EXPECT_EQ(n.light->enabled(), k > 0) << n.light->intensity;
            EXPECT_GE(n.light->intensity, 0.f);
            if (k == 1) {  // full thrust flickers round the start intensity
                // Flicker is 10 percent either side of the start intensity of 2, so 1.8 to 2.2.
                EXPECT_GE(n.light->intensity, 2 * 0.9f - 1e-3f);
                EXPECT_LE(n.light->intensity, 2 * 1.1f + 1e-3f);
            }
        }
    }
}

TEST(ShipThrusters, TheTrailIsAsOpaqueAsTheShipFliesFastStraightAndForward) {
    // Alpha is speed over 150 km/h times forward input, never below 0. 50/3 m/s is 60 km/h, so 60
    // / 150 = 0.4, and half throttle makes it 0.2. Flying forwards with reverse input gives 0 in
    // spite of the speed.
    struct Case {
        const char* name;
        float speed;  // m/s
        float forward;
        float disturbed;  // seconds of disturbed navigation
        float alpha;      // before navigation
    } cases[] = {
        {"cruising at 60 of 150 km/h", 50.f / 3, 1, 0, 0.4f},
        {"half throttle", 50.f / 3, 0.5f, 0, 0.2f},
        {"navigation disturbed", 50.f / 3, 1, 0.5f, 0.4f},
        {"coasting in reverse", 50.f / 3, -1, 0, 0},
        {"at rest", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrusterRig r({0, 0, c.forward});
        wpt::mainCamera(r.w);
        // The rig made the body kinematic; it has to be released before it is given a velocity, or
        // it would not coast.
        r.s.body->isKinematic = false;
        r.s.body->setVelocity(r.s.object->transform().forward() * c.speed);
        r.s.ship->mainThruster = 0;  // it coasts at its speed
        r.s.ship->inertiaDampeners = 0;
        auto* tail = r.w.object("Tail", r.s.object);
        auto* trail = tail->addComponent<space::ImprovedTrail>();
        tail->addComponent<space::ShipThrusterTrail>();
        if (c.disturbed > 0) r.s.ship->DamageNavigation(c.disturbed);
        r.w.frames(3);
        // Read after the frames, so the expected alpha is scaled by the navigation the ship has
        // now and not by what it was when the damage was done.
        const float nav = r.s.ship->navigation();
        if (c.disturbed > 0) {
            // Without a real drop the factor would be about 1 and this case would test nothing
            // beyond the cruising one.
            EXPECT_LT(nav, 0.9f);
        }
        EXPECT_NEAR(trail->alpha, c.alpha * nav, 0.01f) << r.s.ship->currentSpeed();
    }
}

TEST(TrailController, TheTrailLastsWithTheBodysSpeed) {
    wpt::TestWorld w;
    auto* ship = w.object("Ship");
    auto* rb = ship->addComponent<pf::Rigidbody>();
    rb->useGravity = false;
    // The tail has no body of its own, so the controller has to find the one on the ship above it.
    auto* tail = w.object("Tail", ship);
    auto* trail = tail->addComponent<pf::TrailRenderer>();
    tail->addComponent<space::TrailController>();
    // Nothing here or above has a body, so there is no speed to follow and the controller must
    // remove itself.
    auto* loose = w.object("Loose");
    loose->addComponent<pf::TrailRenderer>();
    loose->addComponent<space::TrailController>();
    // The trail lasts speed / 50 seconds, at most 1: 25 gives 0.5, 80 would give 1.6 but is capped
    // at 1, and 0 leaves no trail.
    for (float speed : {25.f, 80.f, 0.f}) {
        rb->setVelocity({0, 0, speed});
        w.frame(0.02, 0);
        EXPECT_FLOAT_EQ(trail->time, std::min(1.f, speed / 50));
    }
    EXPECT_EQ(loose->getComponent<space::TrailController>(), nullptr);
}

TEST(Randomizer, TwistsTheSplineMeshWithTheLevelClock) {
    wpt::TestWorld w;
    auto* road = w.object("Ribbon");
    // Three nodes 5 apart along Z give the spline a straight path to build its mesh on.
    for (int i = 0; i < 3; ++i) w.object("Node", road)->transform().setLocalPosition({0, 0, float(i) * 5});
    auto* spline = road->addComponent<pf::SplineMesh>();
    road->addComponent<space::Randomizer>();
    w.frames(25);
    // Counting from here, after the start is over, shows that a running frame rebuilds the mesh
    // exactly once.
    const uint64_t built = spline->rebuildCount();
    w.frame();
    EXPECT_EQ(spline->rebuildCount(), built + 1);
    // The twist swings between -180 and 180 degrees with the sine of the clock in seconds; at 0.52
    // s it is about 89.
    EXPECT_NEAR(spline->loftAngle, std::sin(w->time.timeSinceLevelLoad) * 180, 1e-3);
    EXPECT_FALSE(spline->mesh()->vertices.empty());
}

}  // namespace

namespace {

TEST(OwnerOnly, TheChaseTargetAndTheEffectSweeperStayOnlyWithTheOwner) {
    wpt::NetGame game(1);
    game.start();
    // The references notice when a component is destroyed, so both peers can be questioned after
    // the game has stepped.
    struct Placed {
        pf::World* world;
        pf::Ref<space::ChaseTarget> target;
        pf::Ref<space::DestroyWhenEmittersFinish> sweeper;
    };
    std::vector<Placed> placed;
    // The server is first, so placed[0] is the owner's set and placed[1] the client's. Both get
    // the same objects, and ownership is the only difference the checks can turn on.
    for (pf::World* w : {&game.server(), &game.client(0)}) {
        // Views made in a level belong to the server on every peer.
        auto* ship = w->createObject("Ship");
        ship->addComponent<pf::net::NetworkView>();
        auto* target = ship->addComponent<space::ChaseTarget>();
        auto* fx = w->createObject("Sparks");
        fx->addComponent<pf::net::NetworkView>();
        // Left emitting, so the server's sweeper has no finished effect to remove during the steps
        // below.
        fx->addComponent<pf::ParticleEmitter>();
        auto* sweeper = fx->addComponent<space::DestroyWhenEmittersFinish>();
        placed.push_back({w, target, sweeper});
    }
    game.step(3);
    EXPECT_TRUE(placed[0].target);
    EXPECT_TRUE(placed[0].sweeper);
    // The client owns neither view, so both components must have removed themselves there.
    EXPECT_FALSE(placed[1].target);
    EXPECT_FALSE(placed[1].sweeper);
}

}  // namespace
