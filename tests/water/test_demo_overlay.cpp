// The water demo's helpers: the overlay (frame rate, tier and preset keys, its labels), the
// key snapshot and the mesh wave animator.
#include <gtest/gtest.h>

#include <cmath>

#include "WaterScene.h"
#include "platform/Files.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/Noise.h"
#include "water/Waves.h"
#include "water/guiFPS.h"
#include "water/und_demo_InputController.h"

namespace {

using water::guiFPS;

// The module, a surface on the built-in presets the overlay cycles through, and the overlay.
struct OverlayScene : wtest::WaterScene {
    guiFPS* overlay = nullptr;
    OverlayScene() : WaterScene(1) {
        pf::loadTextAssets((std::filesystem::path(WP_SOURCE_DIR) / "game" / "assets" / "text").string(),
                           "UNDARA_PRESET_*.txt");
        module->includePresetsInBuild = true;
        lib->presetRepository = {"UNDARA_PRESET_CalmPool", "UNDARA_PRESET_ChoppyLake"};
        water->name = guiFPS::kSurfaceObjectName;
        overlay = w.object("Overlay")->addComponent<guiFPS>();
        frames(2);
    }
    // Pressed, released, and one more frame for the labels (set before the keys are read).
    void tap(pf::Key k) {
        w->input().press(k);
        frames(1);
        w->input().release(k);
        frames(2);
    }
    const pf::GuiCommand* label(const std::string& text) {
        for (const auto& c : w->rendering().gui().commands())
            if (c.kind == pf::GuiCommandKind::Label && c.text == text) return &c;
        return nullptr;
    }
};

class WaterOverlay : public ::testing::Test {
protected:
    wtest::DataFolder data{"overlay"};
};

TEST_F(WaterOverlay, FrameRateIsTheAverageOfPerFrameRatesOverTheInterval) {
    OverlayScene s;
    s.overlay->timeleft = 0.3f;
    s.overlay->accum = s.overlay->frames = 0;
    // 15 frames at 100 per second, then 20 per second until the 0.3 s run out (in the fourth
    // slow frame): (15 * 100 + 4 * 20) / 19 = 83.2, not 19 frames / 0.35 s = 54.
    for (int i = 0; i < 15; ++i) s.w.frame(0.01, 0);
    for (int i = 0; i < 3; ++i) s.w.frame(0.05, 0);
    EXPECT_NE(s.overlay->GuiMsg, "FPS: 83");
    s.w.frame(0.05, 0);
    EXPECT_EQ(s.overlay->GuiMsg, "FPS: 83");
    EXPECT_FLOAT_EQ(s.overlay->timeleft, 0.3f);
    EXPECT_FLOAT_EQ(s.overlay->frames, 0);
    // A frozen frame (time scale 0, no frame time) adds no rate rather than dividing by zero.
    s.w->setTimeScale(0);
    s.w.frame(0.02, 0);
    EXPECT_TRUE(std::isfinite(s.overlay->accum));
}

TEST_F(WaterOverlay, KeyOneCyclesTheTierAndKeyTwoTheLooks) {
    OverlayScene s;
    EXPECT_EQ(s.overlay->displayMode, "Kiln (dx9)");
    for (int want : {1, 2, 3, 0, 1}) {
        s.tap(pf::Key::Alpha1);
        EXPECT_EQ(s.module->kilnVersionIndex, want);
    }
    EXPECT_EQ(s.overlay->displayMode, "Kiln (dx11)");
    // From a mobile tier the next press goes back to the first; the label keeps the last one.
    s.overlay->currentMode = 4;
    s.module->kilnVersionIndex = 4;
    s.frames(1);
    EXPECT_EQ(s.overlay->displayMode, "Kiln (dx11)");
    s.tap(pf::Key::Alpha1);
    EXPECT_EQ(s.module->kilnVersionIndex, 0);

    // Key 2: the five looks, each loaded from the built-in store.
    const char* looks[] = {"deep dark wave", "caribbean blue", "thick mud", "swimming pool", "clear blue"};
    for (const char* look : looks) {
        s.tap(pf::Key::Alpha2);
        EXPECT_EQ(s.overlay->displayPreset, look);
        ASSERT_LT(size_t(s.surface->presetIndex), s.surface->presetOptions.size());
        EXPECT_EQ(s.surface->presetOptions[size_t(s.surface->presetIndex)], look);
    }
    EXPECT_STREQ(guiFPS::presetLabel(9), "clear blue") << "other choices show the first";
}

TEST_F(WaterOverlay, LabelsAndTheToggleKey) {
    OverlayScene s;
    s.frames(20);
    const pf::GuiCommand* title = s.label("UNDARA 2.0 - Interactive Water System for Kiln");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rect, pf::Rect(15, 10, 600, 20));
    EXPECT_EQ(title->contentColor, pf::Color(0, 0, 0, 1));
    const pf::GuiCommand* version = s.label("|  Ver. 2.0.06");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->rect, pf::Rect(323, 10, 200, 20));
    const pf::GuiCommand* mode = s.label("Mode: Kiln (dx9)");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->rect, pf::Rect(90, 26, 150, 20));
    EXPECT_EQ(mode->contentColor, pf::Color(1, 0.45f, 0, 1));
    EXPECT_TRUE(s.label("Preset: clear blue"));
    EXPECT_TRUE(s.label("FPS: 50"));

    // Hidden: no labels, and its keys do nothing; shown again with the same key.
    s.tap(pf::Key::F3);
    EXPECT_FALSE(s.overlay->visible);
    EXPECT_FALSE(s.label("Mode: Kiln (dx9)"));
    s.tap(pf::Key::Alpha1);
    EXPECT_EQ(s.module->kilnVersionIndex, 0);
    s.tap(pf::Key::F3);
    EXPECT_TRUE(s.overlay->visible);
    EXPECT_TRUE(s.label("Mode: Kiln (dx9)"));
}

TEST(WaterDemoInput, KeysAndMouseAreSnapshotOncePerFrame) {
    wpt::TestWorld w;
    w.object("Input")->addComponent<water::und_demo_InputController>();
    using C = water::und_demo_InputController;
    auto& in = w->input();
    in.press(pf::Key::W);
    in.press(pf::Key::LeftShift);
    in.press(pf::Key::Mouse1);
    in.setMouseDelta(3, -2);
    w.frame();
    const C::Keys& k = C::keys(w.world());
    EXPECT_TRUE(k.inputKeyW);
    EXPECT_TRUE(k.inputKeySHIFTL);
    EXPECT_TRUE(k.inputMouseKey1);
    EXPECT_FALSE(k.inputKeySPACE);
    EXPECT_FALSE(k.inputKeyESC);
    EXPECT_FLOAT_EQ(k.inputMouseX, 3);
    EXPECT_FLOAT_EQ(k.inputMouseY, -2);
    in.release(pf::Key::W);
    in.press(pf::Key::Escape);
    w.frame();
    EXPECT_FALSE(k.inputKeyW);
    EXPECT_TRUE(k.inputKeyESC);
    EXPECT_FLOAT_EQ(k.inputMouseX, 0) << "raw deltas of this frame only";
}

TEST(WaterWaves, MovesItsOwnMeshAndNothingWithoutScaleOrPower) {
    wpt::TestWorld w;
    auto shared = wtest::planeMesh(4);
    const auto original = shared->vertices;
    auto* o = w.object("Swell");
    o->addComponent<pf::MeshFilter>()->setSharedMesh(shared);
    auto* waves = o->addComponent<water::Waves>();
    waves->scale = 0;
    waves->power = 0;
    w.frames(5);
    ASSERT_TRUE(waves->mesh);
    EXPECT_NE(waves->mesh, shared) << "an instance of its own";
    EXPECT_EQ(waves->mesh->vertices, original);

    waves->scale = 0.5f;
    waves->power = 0.3f;
    const uint32_t version = waves->mesh->version;
    w.frames(3);
    EXPECT_GT(waves->mesh->version, version);
    const double t = w->time.time;
    for (size_t i = 0; i < original.size(); ++i) {
        const pf::Vec3 v = original[i];
        const float want = v.y + std::sin(float(t) * 1.f + v.x + v.y + v.z) * 0.5f +
                           pf::perlinNoise(v.x, v.y + std::sin(float(t) * 0.1f)) * 0.3f;
        EXPECT_NEAR(waves->mesh->vertices[i].y, want, 1e-4f);
        EXPECT_FLOAT_EQ(waves->mesh->vertices[i].x, v.x);
    }
    EXPECT_EQ(shared->vertices, original) << "the shared mesh stays still";
}

}  // namespace
