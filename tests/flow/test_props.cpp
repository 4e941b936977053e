// Scene props: delayed activation, the sky dome, the normal-map flip book, clouds, muzzle
// flashes, blob shadows, the chasing and attacking creatures, the key-driven attack and the
// movement record.
#include <cmath>

#include "flow/BetterSkyboxHandler.h"
#include "flow/BumpTextureTileAnimation.h"
#include "flow/EnemyAI.h"
#include "flow/Fighter.h"
#include "flow/Mob.h"
#include "flow/MoveAnimation.h"
#include "flow/MoveCloud.h"
#include "flow/MuzzleFlashAnimate.h"
#include "flow/activateWithDelay.h"
#include "flow/shadow.h"
#include "flow/sharpanimation.h"
#include "flow_support.h"
#include "platform/Camera.h"
#include "platform/CharacterController.h"
#include "platform/ClipPlayer.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/JsonValue.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"

namespace {

using flowtest::FlowTest;
using pf::GameObject;
using pf::Vec2;
using pf::Vec3;

// Runs each scene prop in a small world and compares what it leaves in transforms, materials,
// renderers and clip states with values worked out by hand. drawn() gives an object a material of
// its own and materialOf() reads back the one the prop changed. The sky, shadow and creature
// fixtures build on this and add the camera, target or ground their props need. References and
// start positions are set before the first frame, since several props record their starting state
// then. Random props are checked against ranges instead of exact values.
class FlowProps : public FlowTest {
protected:
    // An object drawn with its own material, so props can change it.
    GameObject* drawn(const std::string& name, GameObject* parent = nullptr) {
        GameObject* o = w.object(name, parent);
        o->addComponent<pf::MeshFilter>();
        o->addComponent<pf::MeshRenderer>()->setSharedMaterial(pf::Material::create(nullptr, name + "Material"));
        return o;
    }
    // The object must carry a renderer, as those made by drawn() do; the result of the lookup is
    // used directly.
    pf::MaterialPtr materialOf(GameObject* o) { return o->getComponent<pf::Renderer>()->material(); }
};

TEST_F(FlowProps, DelayedActivationSwitchesTheWholeHierarchyOnAfterTheDelayAndKeepsItOn) {
    GameObject* hidden = w.object("Hidden");
    GameObject* child = w.object("Child", hidden);
    // The child is switched off in its own right, so switching on the parent alone would leave it
    // inactive.
    child->setActive(false);
    hidden->setActive(false);
    auto* a = w.object("Timer")->addComponent<flow::activateWithDelay>();
    a->activateThis = hidden;
    EXPECT_EQ(defaultOf("activateWithDelay", "delay"), 2.0);
    // 100 x 0.02 s = 2 s, equal to the default delay. The target comes on only once the time is
    // greater, and the two further frames below clear that limit despite rounding.
    w.frames(100, 0.02, 0);  // exactly the delay: not yet past it
    EXPECT_NEAR(a->delayTime, 2, 1e-4);
    EXPECT_FALSE(hidden->activeSelf());
    w.frames(2, 0.02, 0);
    EXPECT_TRUE(hidden->activeInHierarchy());
    EXPECT_TRUE(child->activeInHierarchy()) << "descendants come on too";
    child->setActive(false);
    w.frame(0.02, 0);
    EXPECT_TRUE(child->activeSelf()) << "switched on again on every later frame";
}

TEST_F(FlowProps, DelayedActivationWithoutATargetLogsOnce) {
    // With no delay the target is wanted from the first frame on, so the single line below stands
    // for five frames that missed it.
    w.object("Timer")->addComponent<flow::activateWithDelay>()->delay = 0;
    w.frames(5, 0.02, 0);
    EXPECT_EQ(logged("activateWithDelay on \"/Timer\": activateThis is not set"), 1u);
}

// ---- sky dome ---------------------------------------------------------------------------------

class FlowSky : public FlowProps {
protected:
    void SetUp() override {
        FlowProps::SetUp();
        GameObject* camObject = w.object("Camera");
        camera = camObject->addComponent<pf::Camera>();
        camera->farClipPlane = 300;
        camera->clearFlags = pf::CameraClearFlags::SolidColor;
        camObject->transform().setPosition({5, 2, 1});
        GameObject* dome = w.object("Sky", camObject);
        // The offset from the camera lets the test see the dome being centred; at zero it would
        // sit there from the start.
        dome->transform().setLocalPosition({1, 1, 1});
        skyObject = drawn("BS_SkyObject", dome);
        // Added after the camera parent and the drawn child are in place, because the handler
        // takes its camera from the one and its renderer from the other.
        sky = dome->addComponent<flow::BetterSkyboxHandler>();
        sky->alphaMat = pf::Material::create(nullptr, "Alpha");
        sky->useMat = pf::Material::create(nullptr, "SphereMap");
    }
    pf::Renderer* skyRenderer() { return skyObject->getComponent<pf::Renderer>(); }
    pf::Camera* camera = nullptr;
    GameObject* skyObject = nullptr;
    flow::BetterSkyboxHandler* sky = nullptr;
};

TEST_F(FlowSky, FollowsTheCameraAtTwiceItsFarPlaneWithItsOwnTurn) {
    EXPECT_EQ(defaultOf("BetterSkyboxHandler", "setScale"), 200.0);
    EXPECT_EQ(defaultOf("BetterSkyboxHandler", "BSVersionNumber"), "0.1");
    EXPECT_EQ(defaultOf("BetterSkyboxHandler", "skyOptions"),
              pf::Json::array({" OFF ", "Horizon Fix", "Custom SphereMap (2D)", "Custom ShereMap (CUBE)"}));
    sky->yRotation = 30;
    w.frame();
    EXPECT_EQ(sky->useCamera.get(), camera);
    EXPECT_EQ(sky->thisRender.get(), skyRenderer());
    // Twice the far plane of 300 replaces the default of 200. The scale is worked out again each
    // frame, so the far plane of 50 set below gives 100.
    EXPECT_FLOAT_EQ(sky->setScale, 600);
    pf::Transform& t = sky->transform();
    EXPECT_TRUE(pf::approx(t.localScale(), {600, 600, 600}));
    EXPECT_TRUE(pf::approx(t.position(), {5, 2, 1})) << "centred on the camera";
    // Compared as an angle between rotations, because at a pitch of -90 degrees different Euler
    // triples can describe the same rotation.
    EXPECT_LT(pf::angle(t.rotation(), pf::euler(-90, 301, 0)), 0.01f);
    camera->farClipPlane = 50;
    sky->lockRotation = true;
    t.setRotation(pf::identity());
    w.frame();
    EXPECT_TRUE(pf::approx(t.localScale(), {100, 100, 100}));
    EXPECT_LT(pf::angle(t.rotation(), pf::identity()), 0.01f) << "a locked dome keeps its rotation";
}

TEST_F(FlowSky, SwitchingTheSkyLookOnce) {
    // Hidden at first, so that the switch to look 1 has to turn the renderer on as well.
    skyRenderer()->setEnabled(false);
    w.frame();
    sky->skyIndex = 1;
    w.frame();
    EXPECT_EQ(sky->skyUseIndex, 1);
    EXPECT_EQ(skyRenderer()->material(), sky->alphaMat) << "the see-through material as its own";
    EXPECT_EQ(sky->alphaMat->renderQueue(), 1998);
    EXPECT_TRUE(skyRenderer()->enabled());

    sky->skyIndex = 2;
    w.frame();
    EXPECT_EQ(skyRenderer()->sharedMaterial(), sky->useMat);
    EXPECT_FALSE(sky->useMat->hasRenderQueueOverride()) << "no sphere map given";

    auto map = std::make_shared<pf::Texture2D>(4, 4);
    sky->customSpheremap2D = map;
    sky->skyIndex = 1;
    w.frame();
    // A look is applied only when skyIndex changes. The map was assigned while look 2 was already
    // in use, so the test goes to 1 and back to 2 to have it picked up.
    sky->skyIndex = 2;
    w.frame();
    EXPECT_EQ(sky->useMat->getTexture("_Tex"), map);
    EXPECT_EQ(sky->useMat->renderQueue(), 1998);
}

TEST_F(FlowSky, KeepsTheCameraClearModeWhileDisabledAndHidesOnQuit) {
    w.frame();
    EXPECT_EQ(sky->saveCamFlag, pf::CameraClearFlags::SolidColor);
    // Differs from the saved mode, so that a restore can be told from leaving the camera alone.
    // Save and restore happen inside setEnabled, with no frame in between.
    camera->clearFlags = pf::CameraClearFlags::Depth;
    sky->setEnabled(false);
    EXPECT_EQ(camera->clearFlags, pf::CameraClearFlags::SolidColor) << "restored on disable";
    camera->clearFlags = pf::CameraClearFlags::Nothing;
    sky->setEnabled(true);
    EXPECT_EQ(sky->saveCamFlag, pf::CameraClearFlags::Nothing) << "saved again on enable";
    w->quit();
    EXPECT_FALSE(skyRenderer()->enabled());
}

TEST_F(FlowProps, SkyWithoutACameraParentLogsOnce) {
    // A dome with neither parent nor child lacks both references, and each is reported once on its
    // own.
    w.object("Dome")->addComponent<flow::BetterSkyboxHandler>();
    w.frames(3);
    EXPECT_EQ(logged("useCamera is not set"), 1u);
    EXPECT_EQ(logged("thisRender is not set"), 1u);
}

// ---- normal-map flip book -------------------------------------------------------------------

TEST_F(FlowProps, FlipBookShowsTheCellOfTheFrame) {
    GameObject* o = drawn("Water");
    pf::MaterialPtr m = materialOf(o);
    // Set before the component is added, because it records this tiling as initTiling and
    // multiplies it into the cell size.
    m->setTextureScale("_BumpMap", {2, 3});
    auto* anim = o->addComponent<flow::BumpTextureTileAnimation>();
    struct Case {
        double time;
        int column, row;
    };
    // 4 x 4 cells at 60 frames per second, read from the top row down.
    const Case cases[] = {{0, 0, 0}, {0.09, 1, 1}, {0.2, 0, 3}, {0.25, 3, 3}, {0.27, 0, 0}, {1.0, 0, 3}};
    double at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time));
        // Frames under the engine's catch-up cap, ending on the case's time.
        do {
            const double dt = std::min(0.25, c.time - at);
            w.frame(dt, 0);
            at += dt;
        } while (at < c.time - 1e-9);
        EXPECT_NEAR(m->getTextureOffset("_BumpMap").x, c.column * 0.25f, 1e-6);
        // Texture offsets count from the bottom while rows count from the top: row 0 gives 0.75
        // and row 3 gives 0.
        EXPECT_NEAR(m->getTextureOffset("_BumpMap").y, 1 - 0.25f - c.row * 0.25f, 1e-6);
        EXPECT_NEAR(m->getTextureScale("_BumpMap").x, 0.25f * 2, 1e-6) << "the cell size times the own tiling";
        EXPECT_NEAR(m->getTextureScale("_BumpMap").y, 0.25f * 3, 1e-6);
    }
    EXPECT_TRUE(pf::approx(Vec3(anim->initTiling, 0), {2, 3, 0}));
}

TEST_F(FlowProps, FlipBookWithoutCellsLogsInsteadOfDividingByZero) {
    GameObject* o = drawn("Water");
    auto* anim = o->addComponent<flow::BumpTextureTileAnimation>();
    anim->uvAnimationTileX = 0;
    w.frames(3);
    EXPECT_EQ(logged("the tile grid needs at least one cell each way"), 1u);
    // The property may be absent or still at its zero offset. The first half of the condition
    // keeps the offset from being read when there is no such property.
    EXPECT_FALSE(materialOf(o)->hasProperty("_BumpMap") && materialOf(o)->getTextureOffset("_BumpMap") != Vec2(0, 0));
}

// ---- clouds and muzzle flashes --------------------------------------------------------------

TEST_F(FlowProps, CloudsDriftAlongTheirOwnAxesWithARandomExtraAndWrap) {
    GameObject* o = w.object("Cloud");
    o->transform().setRotation(pf::euler(0, 90, 0));  // own +z is world +x
    auto* cloud = o->addComponent<flow::MoveCloud>();
    cloud->moveDir = {0, 0, 10};
    cloud->random = 5;
    w.frame(0.25, 0);
    // The extra is added into moveDir itself, so it can be read back here and the distance checked
    // exactly even though it is random.
    const float extra = cloud->moveDir.z - 10;
    EXPECT_GE(extra, 0);
    EXPECT_LE(extra, 5);
    EXPECT_NEAR(o->transform().position().x, cloud->moveDir.z * 0.25f, 1e-4);
    EXPECT_NEAR(o->transform().position().z, 0, 1e-4);

    GameObject* far = w.object("FarCloud");
    far->addComponent<flow::MoveCloud>()->moveDir = {0, 0, 100};
    // 995 + 100 x 0.1 = 1005 crosses the limit. The cloud is then put at -1000 itself and the 5
    // units beyond are dropped; the way back from -995 mirrors this.
    far->transform().setLocalPosition({0, 50, 995});
    w.frame(0.1, 0);
    EXPECT_NEAR(far->transform().localPosition().z, -1000, 1e-3) << "past 1000 wraps to the far end";
    far->getComponent<flow::MoveCloud>()->moveDir = {0, 0, -100};
    far->transform().setLocalPosition({0, 50, -995});
    w.frame(0.1, 0);
    EXPECT_NEAR(far->transform().localPosition().z, 1000, 1e-3);
    EXPECT_NEAR(far->transform().localPosition().y, 50, 1e-4);
}

TEST_F(FlowProps, MuzzleFlashFlickersInSizeAndTwistOnly) {
    GameObject* o = w.object("Flash");
    o->transform().setLocalEulerAngles({10, 20, 0});
    o->addComponent<flow::MuzzleFlashAnimate>();
    // Both start outside the allowed range of 0.5 to 1.5, so the first sample replaces them.
    float lowest = 2, highest = 0;
    for (int i = 0; i < 50; ++i) {
        w.frame();
        const Vec3 s = o->transform().localScale();
        EXPECT_FLOAT_EQ(s.x, s.y);
        EXPECT_FLOAT_EQ(s.x, s.z);
        lowest = std::min(lowest, s.x);
        highest = std::max(highest, s.x);
        const Vec3 e = o->transform().localEulerAngles();
        EXPECT_NEAR(e.x, 10, 1e-3);
        EXPECT_NEAR(e.y, 20, 1e-3);
        EXPECT_GE(e.z, -1e-3);
        EXPECT_LE(e.z, 90 + 1e-3);
    }
    EXPECT_GE(lowest, 0.5f);
    EXPECT_LE(highest, 1.5f);
    // Staying within the bounds would also pass with a constant size, so the samples must spread
    // over more than half of the range.
    EXPECT_GT(highest - lowest, 0.5f) << "it really flickers";
}

// ---- blob shadow ------------------------------------------------------------------------------

class FlowShadow : public FlowProps {
protected:
    void SetUp() override {
        FlowProps::SetUp();
        target = w.object("Target");
        // The height of 2 has to be set before the frame at the end, in which the shadow records
        // it as initHeight, the base of all later ratios.
        target->transform().setPosition({3, 2, -4});
        GameObject* blob = drawn("Blob");
        materialOf(blob)->setColor({0.2f, 0.3f, 0.4f, 1});
        s = blob->addComponent<flow::shadow>();
        s->shadowPosition = target;
        w.frame();
    }
    float alpha() { return materialOf(&s->gameObject())->color().a; }
    float size() { return s->transform().localScale().x; }
    GameObject* target = nullptr;
    flow::shadow* s = nullptr;
};

TEST_F(FlowShadow, SitsOnTheGroundBelowTheTargetAndShrinksAsItRises) {
    EXPECT_FLOAT_EQ(s->initHeight, 2);
    EXPECT_TRUE(pf::approx(s->transform().position(), {3, 0.01f, -4}));
    struct Case {
        float height, size, alpha;
    };
    // Part's numbers: size 1 + 0.2 r, alpha 0.1 r + 0.6 with r = start height / height.
    for (const Case& c : {Case{2, 1.2f, 0.7f}, Case{4, 1.1f, 0.65f}, Case{1, 1.4f, 0.8f}, Case{0.5f, 1.8f, 1.f}}) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        target->transform().setPosition({-1, c.height, 7});
        w.frame();
        EXPECT_NEAR(size(), c.size, 1e-5);
        EXPECT_TRUE(pf::approx(s->transform().localScale(), Vec3(c.size)));
        EXPECT_NEAR(alpha(), c.alpha, 1e-5);
        EXPECT_FLOAT_EQ(s->currentHeight, c.height);
        EXPECT_TRUE(pf::approx(s->transform().position(), {-1, 0.01f, 7}));
    }
    const pf::Color c = materialOf(&s->gameObject())->color();
    EXPECT_FLOAT_EQ(c.r, 0.2f) << "the colour keeps its RGB";
    EXPECT_FLOAT_EQ(c.b, 0.4f);
}

TEST_F(FlowShadow, ATargetOnOrBelowTheGroundKeepsScaleAndAlphaFinite) {
    // Dividing 2 by either zero would give an infinite ratio, and 1e-9 gives a huge one that would
    // push alpha far above 1 if it were not limited.
    for (float h : {0.f, -0.f, 1e-9f, -3.f}) {
        SCOPED_TRACE("height " + std::to_string(h));
        target->transform().setPosition({0, h, 0});
        w.frame();
        EXPECT_TRUE(std::isfinite(size()));
        EXPECT_GE(size(), 0);
        EXPECT_TRUE(std::isfinite(alpha()));
        EXPECT_GE(alpha(), 0);
        EXPECT_LE(alpha(), 1);
    }
    // A target that starts on the ground has no ratio: plain size and opacity.
    GameObject* ground = w.object("Grounded");
    GameObject* blob = drawn("Blob2");
    auto* s2 = blob->addComponent<flow::shadow>();
    s2->shadowPosition = ground;
    w.frames(2);
    // 0 / 0 has no value, so the ratio counts as 0, leaving size 1 + 0 and alpha 0 + 0.6.
    EXPECT_FLOAT_EQ(blob->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(materialOf(blob)->color().a, 0.6f);
}

// ---- creatures ---------------------------------------------------------------------------------

class FlowCreatures : public FlowProps {
protected:
    void SetUp() override {
        FlowProps::SetUp();
        GameObject* ground = w.object("Ground");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, where the creatures are
        // placed.
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<pf::BoxCollider>()->size = {200, 1, 200};
        player = w.object("Player");
    }
    // A creature with a character controller and a clip player holding idle, run and attack.
    GameObject* creature(const std::string& name, Vec3 at) {
        GameObject* o = w.object(name);
        o->transform().setPosition(at);
        auto* cc = o->addComponent<pf::CharacterController>();
        cc->center = {0, 1, 0};
        auto* clips = o->addComponent<pf::ClipPlayer>();
        // Nothing plays by itself, so a clip found playing was started by the creature. The clips
        // loop and therefore do not run out during long tests.
        clips->playAutomatically = false;
        for (const char* n : {"idle", "run", "attack"}) clips->addClip(pf::AnimationClip(n, 1, pf::AnimationWrapMode::Loop));
        return o;
    }
    // A separate clip object that shares only its name with the one held by the clip player, so
    // the creatures' fields find their clip by name.
    static pf::AnimationClipPtr clip(const char* name) { return std::make_shared<pf::AnimationClip>(name, 1.f); }
    static bool playing(GameObject* o, const char* clipName) {
        auto* s = o->getComponent<pf::ClipPlayer>()->state(clipName);
        // During a cross-fade the old and the new clip are both enabled; only the one fading
        // towards 1 counts as playing. Outside a fade a weight above 0 is enough, and an unknown
        // name gives false.
        return s && s->enabled && (s->fading() ? s->fadeTarget() == 1 : s->weight > 0);
    }
    GameObject* player = nullptr;
};

TEST_F(FlowCreatures, ChasersRunAtThePlayerUntilInRangeWhereOnlyTheMobAttacks) {
    player->transform().setPosition({0, 0, 20});
    GameObject* sharp = creature("Sharp", {-2, 0, 0});
    GameObject* mob = creature("Mob", {2, 0, 0});
    for (GameObject* o : {sharp, mob}) {
        // Mob derives from sharpanimation, so both creatures are set up through the base pointer
        // and only the attack clip needs the cast below.
        flow::sharpanimation* c = o == mob ? o->addComponent<flow::Mob>() : o->addComponent<flow::sharpanimation>();
        c->speed = 5;
        c->range = 3;
        c->controller = o->getComponent<pf::CharacterController>();
        c->run = clip("run");
        c->player = player;
        if (auto* m = dynamic_cast<flow::Mob*>(c)) m->Attack_01 = clip("attack");
    }
    w.frames(20);
    for (GameObject* o : {sharp, mob}) {
        SCOPED_TRACE(o->name);
        EXPECT_GT(o->transform().position().z, 1.5f) << "ran towards the player";
        EXPECT_TRUE(playing(o, "run"));
        EXPECT_NEAR(pf::eulerAngles(o->transform().rotation()).x, 0, 1e-3) << "stays upright";
    }
    w.frames(400);
    // The allowance of 0.3 over the range of 3 leaves room for where the last step happens to end.
    for (GameObject* o : {sharp, mob}) EXPECT_LT(pf::distance(o->transform().position(), player->transform().position()), 3.3f);
    EXPECT_TRUE(playing(mob, "attack"));
    // The run clip loops on because nothing replaces it, although the creature has stopped moving.
    EXPECT_TRUE(playing(sharp, "run")) << "sharpanimation does nothing in range";
    const Vec3 rest = sharp->transform().position();
    w.frames(10);
    EXPECT_TRUE(pf::approx(sharp->transform().position(), rest));
}

TEST_F(FlowCreatures, EnemyTurnsChasesAttacksAndIdlesByDistance) {
    struct Case {
        float distance;
        bool turns, moves;
        const char* clip;  // nullptr: no clip started
    };
    // The limits are strict. At 22 the creature still idles and at 21.9 it runs; at exactly 3 it
    // neither runs nor attacks and only turns, while 2.9 starts the attack.
    const Case cases[] = {
        {30, false, false, "idle"}, {24, true, false, "idle"},  {22, true, false, "idle"},
        {21.9f, true, true, "run"}, {3, true, false, nullptr}, {2.9f, true, false, "attack"},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        // Each case far from the others, so no creature sees another case's player.
        x += 100;
        GameObject* o = creature("Enemy", {x, 0, 100});
        auto* e = o->addComponent<flow::EnemyAI>();
        e->player = player;
        e->rotationDamping = 2;
        e->moveSpeed = 4;
        e->run = clip("run");
        e->Attack_01 = clip("attack");
        e->Idle = clip("idle");
        // The player off to the creature's right, so turning shows.
        player->transform().setPosition({x + c.distance, 0, 100});
        w.frame(0.1, 0);
        EXPECT_NEAR(e->playerDistance, c.distance, 1e-4);
        const float yaw = pf::eulerAngles(o->transform().rotation()).y;
        // The player stands at a yaw of 90 degrees. 0.1 s x damping 2 = 0.2, so one frame turns 18
        // degrees.
        if (c.turns) EXPECT_NEAR(yaw, 90 * 0.2f, 0.5f) << "a fifth of the way: frame time x damping";
        else EXPECT_NEAR(yaw, 0, 1e-3);
        const float moved = pf::distance(o->transform().position(), {x, 0, 100});
        // 4 units/s over 0.1 s makes 0.4 units.
        EXPECT_NEAR(moved, c.moves ? 0.4f : 0.f, 1e-4);
        for (const char* n : {"idle", "run", "attack"})
            EXPECT_EQ(playing(o, n), c.clip && std::string(c.clip) == n) << n;
        // The player is shared and moves for the next case, so this creature is switched off
        // before it can react.
        e->setEnabled(false);
    }
}

TEST_F(FlowCreatures, FighterAttacksWhileLIsHeld) {
    GameObject* o = creature("Fighter", {0, 0, 0});
    o->addComponent<flow::Fighter>()->attack = clip("attack");
    w.frame();
    EXPECT_FALSE(playing(o, "attack"));
    input().press(pf::Key::L);
    w.frame();
    EXPECT_TRUE(playing(o, "attack"));
    input().release(pf::Key::L);
    input().press(pf::Key::K);
    w.frame();
    // The looping attack would play on after the key is released. Stopping it by hand shows that
    // neither the released L nor the held K starts it again.
    o->getComponent<pf::ClipPlayer>()->stop();
    w.frame();
    EXPECT_FALSE(playing(o, "attack"));
}

TEST_F(FlowCreatures, CreaturesWithoutAPlayerLogOnceAndStayPut) {
    GameObject* o = creature("Lost", {1, 0, 1});
    // Two different components on one object each report the missing player under their own class
    // name.
    o->addComponent<flow::EnemyAI>();
    o->addComponent<flow::Mob>();
    w.frames(5);
    EXPECT_EQ(logged("EnemyAI on \"/Lost\": player is not set"), 1u);
    EXPECT_EQ(logged("Mob on \"/Lost\": player is not set"), 1u);
    EXPECT_NEAR(o->transform().position().x, 1, 1e-3);
}

TEST(FlowMoveAnimation, InitFlattensTheVelocityAndTakesSpeedAndHeading) {
    struct Case {
        Vec3 velocity;
        float speed, angle;
    };
    // The angle is measured from +z towards +x. (3, 5, 4) flattens to (3, 0, 4), with length 5 and
    // atan2(3, 4) = 36.87 degrees; straight back is 180 and -x is -90. A purely vertical velocity
    // leaves speed 0 and angle 0.
    for (const Case& c : {Case{{3, 5, 4}, 5, 36.8699f}, Case{{0, -2, -1}, 1, 180}, Case{{-1, 0, 0}, 1, -90},
                          Case{{0, 7, 0}, 0, 0}}) {
        // A plain local object is enough, as Init works from the velocity alone and needs no
        // world.
        flow::MoveAnimation m;
        m.velocity = c.velocity;
        m.Init();
        EXPECT_EQ(m.velocity.y, 0);
        EXPECT_NEAR(m.speed, c.speed, 1e-5);
        EXPECT_NEAR(m.angle, c.angle, 1e-3);
    }
}

}  // namespace
