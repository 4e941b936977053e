// A small widget screen drawn by the GL renderer through an orthographic interface camera:
// one draw call per batch, vertex colours and depth order inside a batch, only changed
// batches uploaded again, and the frame against a committed reference.
// To regenerate the reference: WP_UPDATE_REFERENCES=1 tests_ui --gtest_filter='UiGlFrame*'
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/TextMesh.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "support/gl/GlReference.h"
#include "ui/SGBorderedSprite.h"
#include "ui/SGScreen.h"
#include "ui/SGSprite.h"
#include "ui/SGTiledSprite.h"
#include "ui/UiFixture.h"

namespace {

namespace gl = pf::gl;
using pf::Color;
using pf::Vec3;

// 32 x 32: a framed panel (top left), a two-colour checker tile (top right), a vertical ramp
// (bottom left) and plain white for tinted sprites (bottom right). Rows from the top.
std::shared_ptr<pf::Texture2D> atlas() {
    auto t = std::make_shared<pf::Texture2D>(32, 32, pf::TextureFormat::RGBA32, false);
    t->filterMode = pf::FilterMode::Point;
    t->wrapMode = pf::TextureWrapMode::Clamp;
    auto set = [&](int x, int yFromTop, const Color& c) { t->setPixel(x, 31 - yFromTop, c); };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            Color c{1, 1, 1, 1};
            if (x < 16 && y < 16) {
                const bool border = x < 4 || x >= 12 || y < 4 || y >= 12;
                c = border ? Color(0.85f, 0.85f, 0.9f, 1) : Color(0.15f, 0.2f, 0.3f, 0.85f);
            } else if (y < 16) {
                c = ((x / 4 + y / 4) % 2) ? Color(0.9f, 0.6f, 0.1f, 1) : Color(0.4f, 0.25f, 0.05f, 1);
            } else if (x < 16) {
                const float v = float(y - 16) / 15;
                c = {v, v, v, 1};
            }
            set(x, y, c);
        }
    t->apply(false);
    return t;
}

class UiGlFrame : public wpt::GlSuite, public uit::UiWorld {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(context_->resize(160, 120));
        renderer = std::make_unique<gl::GlRenderer>(*context_);
        ASSERT_TRUE(renderer->ok());
        w->rendering().setScreenSize(160, 120);

        auto* cam = w.object("HudCamera")->addComponent<pf::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 60;  // one unit per pixel
        cam->clearFlags = pf::CameraClearFlags::SolidColor;
        cam->backgroundColor = {0.05f, 0.07f, 0.12f, 1};

        atlasMat = material("Atlas");
        atlasMat->setMainTexture(atlas());
        plainMat = material("Plain");
    }
    void TearDown() override { renderer.reset(); }

    // A pixel of the last frame, x from the left and y from the top.
    static Color at(const pf::Image& img, int x, int y) {
        const uint8_t* p = img.pixel(x, y);
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    static void expectColor(const Color& got, const Color& want, const std::string& what) {
        EXPECT_NEAR(got.r, want.r, 0.02f) << what;
        EXPECT_NEAR(got.g, want.g, 0.02f) << what;
        EXPECT_NEAR(got.b, want.b, 0.02f) << what;
    }

    // Screen pixel (x from the left, y from the top) to the interface camera's world point.
    static Vec3 px(float x, float y) { return {x - 80, 60 - y, 10}; }

    // A panel, a checker strip and three overlapping tinted sprites in the atlas batch, and a
    // marker in the plain batch.
    void buildScreen() {
        auto* panel = widget<ui::SGBorderedSprite>("Panel", atlasMat, px(10, 10), {140, 100, 1});
        panel->outerRect = {0, 0, 16, 16};
        panel->innerRect = {4, 4, 8, 8};
        panel->size = {140, 100};
        panel->depth = -10;

        auto* strip = widget<ui::SGTiledSprite>("Strip", atlasMat, px(20, 20), {120, 20, 1});
        strip->textureRect = {16, 0, 16, 16};
        strip->size = {60, 10};  // 3.75 by 0.625 tiles of 16 pixels; the last column cut

        auto* ramp = widget("Ramp", atlasMat, px(20, 50), {30, 40, 1});
        ramp->textureRect = {0, 16, 16, 16};

        const Color tints[3] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.85f, 0.3f, 1}, {0.25f, 0.4f, 0.95f, 0.8f}};
        for (int i = 0; i < 3; ++i) {
            tinted[i] = widget("Tint" + std::to_string(i), atlasMat, px(60 + 20.f * float(i), 50 + 10.f * float(i)), {40, 30, 1});
            tinted[i]->textureRect = {16, 16, 16, 16};
            tinted[i]->color = tints[i];
            tinted[i]->depth = i == 1 ? 5 : i;  // the green one on top of both others
        }

        marker = widget("Marker", plainMat, px(128, 92), {12, 12, 1});
        marker->color = {1, 0.9f, 0.2f, 1};

        auto* label = w.object("Label");
        label->transform().setPosition(px(22, 96));
        auto* text = label->addComponent<pf::TextMesh>();
        text->text = "GO";
        text->characterSize = 12;
        text->anchor = pf::TextAnchor::LowerLeft;
        text->color = {0.95f, 0.95f, 0.95f, 1};
        settle();
    }

    std::unique_ptr<gl::GlRenderer> renderer;
    pf::MaterialPtr atlasMat, plainMat;
    ui::SGSprite* tinted[3] = {};
    ui::SGSprite* marker = nullptr;
};

TEST_F(UiGlFrame, AWidgetScreenDrawsOneCallPerBatchAndMatchesTheReference) {
    buildScreen();
    ASSERT_EQ(screens().size(), 2u);
    renderer->render(w.world());
    const auto& stats = renderer->lastFrame();
    EXPECT_EQ(stats.drawCalls, 2) << "eight widgets, two batches";
    ASSERT_EQ(stats.drawn.size(), 1u);
    EXPECT_EQ(stats.drawn[0].size(), 2u);
    pf::Image frame = renderer->screenshot();

    expectColor(at(frame, 64, 54), {0.9f, 0.2f, 0.2f}, "red alone: the vertex colour tints the white texels");
    expectColor(at(frame, 90, 66), {0.2f, 0.85f, 0.3f}, "green over red and blue: the highest depth is drawn last");
    expectColor(at(frame, 133, 97), {1, 0.9f, 0.2f}, "the marker of the untextured batch");
    expectColor(at(frame, 12, 40), {0.85f, 0.85f, 0.9f}, "the panel's border keeps its width");

    const std::string ref = std::string(WP_SOURCE_DIR) + "/tests/ui/data/gl/widgets.png";
    wpt::expectMatchesReference(frame, ref, "wp-ui-widgets");
}

TEST_F(UiGlFrame, OnlyTheBatchThatChangedIsUploadedAgain) {
    buildScreen();
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().meshUploads, 2);
    w.frame();
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().meshUploads, 0) << "nothing changed";

    marker->color = {0, 1, 1, 1};
    w.frame();
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().meshUploads, 1) << "the marker's batch only";
    EXPECT_EQ(renderer->lastFrame().drawCalls, 2);
    expectColor(at(renderer->screenshot(), 133, 97), {0, 1, 1}, "the new colour is drawn in the same frame");
}

}  // namespace
