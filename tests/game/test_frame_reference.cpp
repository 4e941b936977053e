// One small game frame against a committed reference: ground, a lit box, the game's water
// (its own templates and content, loaded the way the game loads them), a seeded particle burst
// and a GUI label, all at 160x120 on llvmpipe.
// To regenerate the reference: WP_UPDATE_REFERENCES=1 tests_game --gtest_filter='GameFrame*'
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/src/Session.h"
#include "platform/Camera.h"
#include "platform/Gui.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlGui.h"
#include "platform/gl/GlRenderer.h"
#include "support/TestWorld.h"
#include "support/gl/GlReference.h"
#include "water/UndaraObject.h"
#include "water/WaterTypes.h"

namespace gameframe {

// Adds exactly one label, which is the single GUI command the test expects the overlay to count.
class FrameLabel : public pf::Component {
public:
    void onGUI() override { pf::gui::label({4, 2, 120, 20}, "Pool open"); }
};

}  // namespace gameframe

namespace {

namespace gl = pf::gl;
using pf::Vec3;

// A fixed step makes the pose of the waves and particles repeatable: 40 warm frames are 0.8 s of
// play, and the last 12 of them give the burst 0.24 s of its 3 s lifetime.
constexpr double kFrameTime = 0.02;
// Past the water surface's start delay, so its material values are fed and the waves moved.
constexpr int kWarmFrames = 40;
// The burst is emitted this many frames before the shot, so it has spread but not faded.
constexpr int kBurstFrames = 12;

// The constructor builds the scene and also plays it up to the moment of the shot, so a finished
// FrameScene is ready to render. The pointers refer to components in w and must not be used after
// it is gone. Changing a placement, colour or frame count here changes the picture and calls for a
// new reference.
struct FrameScene {
    wpt::TestWorld w{4321};
    pf::MeshRenderer* box = nullptr;
    pf::Renderer* water = nullptr;
    pf::ParticleSystem* burst = nullptr;

    FrameScene() {
        // The root has to be set before loadContent, and the content loaded before the meshes,
        // materials and templates below are looked up by name.
        w->scenes().setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
        game::loadContent(w.world());
        auto& r = w->rendering();
        r.ambientLight = {0.35f, 0.38f, 0.42f, 1};

        auto* cam = w.object("Main Camera");
        cam->tag = "MainCamera";
        auto* camera = cam->addComponent<pf::Camera>();
        camera->backgroundColor = {0.55f, 0.7f, 0.9f, 1};
        cam->transform().setPosition({0, 3.6f, -6});
        cam->transform().setEulerAngles({26, 0, 0});
        pf::registerClass<gameframe::FrameLabel>("FrameLabel");
        cam->addComponent<gameframe::FrameLabel>();

        auto* sun = w.object("Sun")->addComponent<pf::Light>();
        sun->type = pf::LightType::Directional;
        sun->transform().setRotation(pf::euler(45, -35, 0));
        sun->color = {1, 0.95f, 0.85f, 1};

        auto* ground = w.object("Ground");
        ground->transform().setPosition({0, -0.01f, 0});
        ground->transform().setLocalScale({2, 1, 2});
        ground->addComponent<pf::MeshFilter>()->setSharedMesh(r.findMesh("Plane"));
        auto* groundRenderer = ground->addComponent<pf::MeshRenderer>();
        groundRenderer->setSharedMaterial(r.findMaterial("Ground"));

        auto* crate = w.object("Crate");
        // The height is half the 1.2 scale, so a unit cube centred on its origin stands on y = 0,
        // just above the ground plane at -0.01.
        crate->transform().setPosition({-2.6f, 0.6f, 0.5f});
        crate->transform().setEulerAngles({0, 30, 0});
        crate->transform().setLocalScale({1.2f, 1.2f, 1.2f});
        crate->addComponent<pf::MeshFilter>()->setSharedMesh(r.findMesh("Cube"));
        box = crate->addComponent<pf::MeshRenderer>();
        box->setSharedMaterial(r.findMaterial("Crate"));

        // The surfaces find the module by its object name, as a level names it.
        if (pf::GameObject* module = w->scenes().instantiate("WaterModule")) module->name = water::kModuleObjectName;
        // Created after the module has its name, so the surface can find it. If the template or
        // its surface child is missing, water stays null and the test reports that instead of
        // crashing here.
        pf::GameObject* pool = w->scenes().instantiate("Water", {1.5f, 0.05f, 2}, pf::identity());
        if (pool) {
            pool->transform().setLocalScale({0.45f, 1, 0.45f});
            if (auto* surface = pool->transform().find(water::kSurfaceChildName))
                water = surface->gameObject().getComponent<pf::MeshRenderer>();
        }

        auto* fx = w.object("Burst");
        fx->transform().setPosition({1.2f, 0.8f, 1.5f});
        fx->transform().setEulerAngles({-90, 0, 0});  // the cone opens upwards
        burst = fx->addComponent<pf::ParticleSystem>();
        // With automatic play and looping off, the particles come from the explicit emit(40) below
        // alone, at a known frame.
        burst->playOnAwake = false;
        burst->loop = false;
        burst->startSpeed = 3;
        burst->startSize = 0.3f;
        burst->startLifetime = 3;
        burst->shapeAngle = 40;
        burst->gravityModifier = 0.3f;
        burst->startColor = {1, 0.55f, 0.15f, 1};
        auto* fxRenderer = fx->addComponent<pf::ParticleSystemRenderer>();
        auto particleShader = r.findShader("Particles/Alpha Blended");
        auto particleMaterial = pf::Material::create(particleShader, "burst");
        particleMaterial->setColor("_TintColor", {1, 1, 1, 1});
        fxRenderer->setSharedMaterial(particleMaterial);

        // Split in two so that the burst falls between them: 28 frames first, then 12 with the
        // particles in flight, 40 in all.
        w.frames(kWarmFrames - kBurstFrames, kFrameTime, 1);
        burst->emit(40);
        w.frames(kBurstFrames, kFrameTime, 1);
    }
};

class GameFrame : public wpt::GlSuite {};

TEST_F(GameFrame, SmallSceneMatchesTheReference) {
    pf::log::setEcho(false);
    // Cleared before the scene is built, so the searches for "error" and "failed" cover content
    // loading and rendering of this test and nothing earlier.
    pf::log::clear();
    FrameScene s;
    // These two must stop the test, because the following lines use the pointer and the material.
    ASSERT_NE(s.water, nullptr) << "the Water template has its surface child";
    ASSERT_TRUE(s.water->sharedMaterial()) << "the surface component fed the water material";
    EXPECT_FALSE(pf::log::contains("error")) << "content and templates load cleanly";
    // Emitted as 40 particles; a burst that had mostly died would leave the picture without the
    // part it is meant to check.
    ASSERT_GT(s.burst->particleCount(), 30) << "the burst is still alive";

    // The size must equal that of the committed picture, and it is set before the renderer is
    // built on the context.
    ASSERT_TRUE(context_->resize(160, 120));
    gl::GlRenderer r(*context_);
    ASSERT_TRUE(r.ok());
    r.render(s.w.world());
    const auto& stats = r.lastFrame();
    // The scene has one camera, so one list of drawn renderers is expected; the assertion also
    // protects the index 0 below.
    ASSERT_EQ(stats.drawn.size(), 1u);
    const auto& drawn = stats.drawn[0];
    // Looking for the renderers by address tells a missing object apart from one that is drawn but
    // looks wrong, which the picture alone would not.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), s.box), drawn.end()) << "the box is drawn";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), s.water), drawn.end()) << "the water surface is drawn";
    // What was drawn must equal what was simulated, so no live particle is lost on the way to the
    // renderer.
    EXPECT_EQ(stats.particles, s.burst->particleCount());
    EXPECT_EQ(r.overlays().lastFrame().guiCommands, 1);
    EXPECT_FALSE(pf::log::contains("failed")) << "every program compiles";

    // Compared last, so that a missing object or a failed program is named before the pictures are
    // found to differ.
    const std::string ref = std::string(WP_SOURCE_DIR) + "/tests/game/data/frame.png";
    wpt::expectMatchesReference(r.screenshot(), ref, "wp-game-frame");
}

}  // namespace
