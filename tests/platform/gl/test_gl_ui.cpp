// GUI, text, trails and screen effects on the GL renderer: the pure pieces (strip building, GUI
// rectangles, image placement, effect parameters) and headless frames, one of them checked
// against a committed reference.
// To regenerate the reference: WP_UPDATE_REFERENCES=1 tests_platform_gl --gtest_filter='GlUiScene*'
#include <gtest/gtest.h>

#include <functional>

#include "platform/Camera.h"
#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/ScreenEffects.h"
#include "platform/TextMesh.h"
#include "platform/Trail.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlGui.h"
#include "platform/gl/GlPost.h"
#include "platform/gl/GlRenderer.h"
#include "platform/gl/GlText.h"
#include "platform/gl/GlTrails.h"
#include "support/TestWorld.h"
#include "support/gl/GlReference.h"

namespace {

namespace gl = pf::gl;
using pf::Color;
using pf::Rect;
using pf::TextAlignment;
using pf::TextAnchor;
using pf::Vec2;
using pf::Vec3;

// ---- strips -----------------------------------------------------------------------------------

TEST(GlUiStrip, VerticesStraddleEachPointFacingTheEye) {
    // The eye sits at right angles to the middle of the strip, so the expected cross direction is
    // easy to reason about: it must be perpendicular both to +X and to the line from each point to
    // the eye, which for the middle point leaves only the Z axis.
    const Vec3 eye{0, 10, 0};  // straight above a strip along +X
    // Each point is a position, a full width and a colour. The widths 2, 1 and 0.5 all differ, so
    // a strip that used one width throughout, or half widths, would fail.
    std::vector<gl::StripPoint> pts = {{{-2, 0, 0}, 2, {1, 0, 0, 1}}, {{0, 0, 0}, 1, {0, 1, 0, 0.5f}}, {{2, 0, 0}, 0.5f, {0, 0, 1, 0}}};
    auto vs = gl::buildStrip(pts, eye);
    ASSERT_EQ(vs.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        const auto &a = vs[2 * i], &b = vs[2 * i + 1];
        EXPECT_NEAR(pf::distance(a.position, b.position), pts[i].width, 1e-5f) << i;
        EXPECT_NEAR(pf::distance((a.position + b.position) * 0.5f, pts[i].position), 0, 1e-5f) << "centred on the point " << i;
        Vec3 across = a.position - b.position;
        EXPECT_NEAR(pf::dot(across, Vec3(1, 0, 0)), 0, 1e-5f) << "across the strip's direction " << i;
        EXPECT_NEAR(pf::dot(across, eye - pts[i].position), 0, 1e-4f) << "flat side faces the eye " << i;
        // The u coordinate runs from 0 to 1 by point index: 0, 0.5 and 1 for three points. The v
        // coordinate tells the two sides apart, 0 on the even vertex and 1 on the odd one.
        EXPECT_FLOAT_EQ(a.uv.x, float(i) / 2);
        EXPECT_FLOAT_EQ(b.uv.x, float(i) / 2);
        EXPECT_FLOAT_EQ(a.uv.y, 0);
        EXPECT_FLOAT_EQ(b.uv.y, 1);
        EXPECT_EQ(a.color, pts[i].color);
    }
    // Point i owns vertices 2i and 2i+1, so three points give two quads of two triangles each. The
    // second quad is the first with 2 added to every index, which means neighbouring quads share
    // the vertices of the point between them.
    EXPECT_EQ(gl::stripTriangles(3), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));

    // A bend: the middle side follows the average direction (here the diagonal).
    pts = {{{0, 0, 0}, 1, {}}, {{1, 0, 0}, 1, {}}, {{1, 0, 1}, 1, {}}};
    // The segments run along +X and then +Z, so their average direction is (1, 0, 1). Vertices 2
    // and 3 are the middle point's pair, and the line between them must be perpendicular to that
    // diagonal for the corner to join without a step.
    vs = gl::buildStrip(pts, {0.5f, 10, 0.5f});
    Vec3 mid = vs[2].position - vs[3].position;
    EXPECT_NEAR(pf::dot(mid, Vec3(1, 0, 1)), 0, 1e-4f);

    // Repeats collapse; fewer than two distinct points draw nothing; an eye on the line keeps going.
    EXPECT_TRUE(gl::buildStrip({{{1, 1, 1}, 1, {}}, {{1, 1, 1}, 1, {}}}, eye).empty());
    EXPECT_TRUE(gl::buildStrip({}, eye).empty());
    // Two of the three points coincide, which leaves two distinct points and so four vertices. A
    // zero-length segment has no direction, so it has to go before directions are worked out.
    EXPECT_EQ(gl::buildStrip({{{0, 0, 0}, 1, {}}, {{0, 0, 0}, 1, {}}, {{0, 0, 1}, 1, {}}}, eye).size(), 4u);
    // Here the eye lies on the line through both points, so the strip's direction and the view
    // direction are parallel and their cross product is zero. Some other sideways direction has to
    // stand in, and the strip must still have its full width of 1.
    auto along = gl::buildStrip({{{0, 0, 0}, 1, {}}, {{0, 0, 1}, 1, {}}}, {0, 0, -5});
    ASSERT_EQ(along.size(), 4u);
    EXPECT_NEAR(pf::distance(along[0].position, along[1].position), 1, 1e-5f) << "still a strip, not a point";
}

TEST(GlUiStrip, TrailPointsFadeAndNarrowWithAgeAndLinesFollowTheirGradients) {
    wpt::TestWorld w;
    auto* o = w.object("Comet");
    auto* t = o->addComponent<pf::TrailRenderer>();
    // A point's age divided by this lifetime is the fraction by which it has faded and moved from
    // startWidth to endWidth. The two advance calls below leave points stamped 10 and 11, and
    // sampling at 11.5 gives ages of 1.5 and 0.5.
    t->time = 2;
    t->startWidth = 1;
    t->endWidth = 0.2f;
    t->minVertexDistance = 0.1f;
    o->transform().setPosition({0, 0, 0});
    t->advance(10.0);
    o->transform().setPosition({1, 0, 0});
    t->advance(11.0);
    // No advance follows this move, so the trail itself does not hold the new position. It reaches
    // trailPoints only as the position argument, which becomes the head with age 0, full width and
    // the material's full alpha.
    o->transform().setPosition({1.5f, 0, 0});  // the live head, not yet a point
    auto pts = gl::trailPoints(*t, o->transform().position(), 11.5, {0, 1, 1, 0.8f});
    ASSERT_EQ(pts.size(), 3u) << "head, then newest to oldest";
    EXPECT_EQ(pts[0].position, Vec3(1.5f, 0, 0));
    EXPECT_FLOAT_EQ(pts[0].width, 1);
    EXPECT_FLOAT_EQ(pts[0].color.a, 0.8f);
    EXPECT_EQ(pts[1].position, Vec3(1, 0, 0));
    // Width goes linearly from 1 to 0.2: a quarter of the way gives 1 - 0.8 * 0.25 = 0.8, and
    // three quarters gives 0.4. Alpha goes to zero over the same span, scaled by the material's
    // 0.8, so these points get 0.6 and 0.2.
    EXPECT_FLOAT_EQ(pts[1].width, 1 - 0.8f * 0.25f) << "age 0.5 of 2";
    EXPECT_FLOAT_EQ(pts[1].color.a, 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(pts[2].width, 1 - 0.8f * 0.75f) << "age 1.5 of 2";
    EXPECT_FLOAT_EQ(pts[2].color.a, 0.8f * 0.25f);
    EXPECT_EQ(pts[2].color.g, 1);
    // The head on the newest point is not doubled.
    EXPECT_EQ(gl::trailPoints(*t, {1, 0, 0}, 11, {}).size(), 2u);

    auto* l = w.object("Wire")->addComponent<pf::LineRenderer>();
    l->positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // With three evenly spaced positions the middle one is halfway between start and end, so its
    // width is (1 + 3) / 2 = 2 and its colour is half red and half blue.
    l->setWidth(1, 3);
    l->setColors({1, 0, 0, 1}, {0, 0, 1, 1});
    auto lp = gl::linePoints(*l, {1, 1, 1, 0.5f});
    ASSERT_EQ(lp.size(), 3u);
    EXPECT_FLOAT_EQ(lp[1].width, 2);
    EXPECT_NEAR(lp[1].color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(lp[1].color.b, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(lp[2].color.a, 0.5f) << "tinted by the material";
}

// ---- GUI rectangles and images -----------------------------------------------------------------

TEST(GlUiRects, TopLeftGuiRectsBecomeBottomLeftGlRects) {
    struct Case {
        Rect gui;
        int screenHeight;
        gl::PixelRect want;
        const char* what;
    };
    // The flip is y = screenHeight - (gui y + height), because GL counts rows from the bottom. In
    // the rounding case the edges are rounded, not the sizes: x runs from 10.4 to 39.6, which
    // becomes 10 to 40 and a width of 30, and y runs from 20.6 to 30.4, which becomes 21 to 30, a
    // height of 9 whose bottom edge is at 100 - 30 = 70.
    const Case cases[] = {
        {{0, 0, 160, 120}, 120, {0, 0, 160, 120}, "whole screen"},
        {{10, 20, 30, 40}, 120, {10, 60, 30, 40}, "top 20 rows above it: bottom edge at 120 - 60"},
        {{0, 0, 50, 10}, 120, {0, 110, 50, 10}, "top strip"},
        {{0, 110, 50, 10}, 120, {0, 0, 50, 10}, "bottom strip"},
        {{10.4f, 20.6f, 29.2f, 9.8f}, 100, {10, 70, 30, 9}, "edges round to pixels"},
        {{10, 10, -5, 5}, 100, {10, 85, 0, 5}, "negative width draws nothing"},
        {{-20, -10, 40, 30}, 100, {-20, 80, 40, 30}, "off screen kept for the scissor to clip"},
    };
    for (const Case& c : cases) EXPECT_EQ(gl::guiRectToGl(c.gui, c.screenHeight), c.want) << c.what;
}

TEST(GlUiRects, DrawOrderAndImagePlacement) {
    std::vector<pf::GuiCommand> cmds(4);
    cmds[0].depth = 0, cmds[1].depth = 5, cmds[2].depth = 0, cmds[3].depth = -1;
    // A lower depth is drawn later and so ends up on top. Commands 0 and 2 share depth 0 and must
    // keep their call order, so the sort has to be stable.
    EXPECT_EQ(gl::guiDrawOrder(cmds), (std::vector<size_t>{1, 0, 2, 3})) << "deepest first, ties in call order";

    const Rect r{0, 0, 100, 50};
    auto p = gl::placeImage(r, 20, 20, pf::ScaleMode::StretchToFill);
    EXPECT_EQ(p.rect, r);
    // Fitting takes the smaller of the two scales, 100 / 20 = 5 and 50 / 20 = 2.5. The image
    // becomes 50 by 50 and the spare 50 pixels of width are split evenly, which puts its left edge
    // at 25.
    p = gl::placeImage(r, 20, 20, pf::ScaleMode::ScaleToFit);
    EXPECT_EQ(p.rect, Rect(25, 0, 50, 50)) << "square image fits the height, centred";
    EXPECT_EQ(p.uv0, Vec2(0, 0));
    // Cropping takes the larger scale, 5, which makes the image 100 by 100. Only 50 of those rows
    // fit the rectangle, so the rectangle stays whole and the v range shrinks to the middle half,
    // 0.25 to 0.75.
    p = gl::placeImage(r, 20, 20, pf::ScaleMode::ScaleAndCrop);
    EXPECT_EQ(p.rect, r);
    EXPECT_EQ(p.uv0, Vec2(0, 0.25f)) << "fills the width, shows the middle half of the height";
    EXPECT_EQ(p.uv1, Vec2(1, 0.75f));
    EXPECT_EQ(gl::placeImage(r, 0, 20, pf::ScaleMode::ScaleToFit).rect, r) << "empty image: no division";
}

TEST(GlUiEffects, ParametersAreClampedToTheirRanges) {
    EXPECT_TRUE(gl::blurOffsets(0, 0.6f).empty());
    // One offset comes back per pass. The numbers fit 0.5 + 1.5 * spread * pass with passes
    // counted from 1: for a spread of 0.5 that is 1.25, 2.0 and 2.75, and for the spread of 2
    // below, clamped to 1, the first offset is 2.0.
    EXPECT_EQ(gl::blurOffsets(3, 0.5f), (std::vector<float>{1.25f, 2.0f, 2.75f}));
    EXPECT_EQ(gl::blurOffsets(50, 2).size(), 10u) << "at most ten passes";
    EXPECT_FLOAT_EQ(gl::blurOffsets(1, 2)[0], 2.0f) << "spread at most 1";
    EXPECT_TRUE(gl::blurOffsets(-3, 1).empty());
    EXPECT_FLOAT_EQ(gl::motionBlurKeep(0.5f, false), 0.5f);
    EXPECT_FLOAT_EQ(gl::motionBlurKeep(1, false), 0.92f) << "never freezes the image";
    EXPECT_FLOAT_EQ(gl::motionBlurKeep(-1, false), 0);
    // NaN fails every ordered comparison, so a plain min and max clamp can let it through
    // depending on argument order. The result must still be an ordinary number, because it weighs
    // the history that feeds every later frame.
    EXPECT_FLOAT_EQ(gl::motionBlurKeep(NAN, true), 0.05f);
    // The gain is the tint times half the intensity: 2 leaves the tint as it is, and 40 is clamped
    // to 10 and gives 5. Alpha comes out as 1 even though the tint's alpha is 0.
    EXPECT_EQ(gl::glowGain(2, {1, 0.5f, 0, 0}), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(gl::glowGain(40, {1, 1, 1, 0}), Color(5, 5, 5, 1)) << "intensity at most 10";
}

// ---- headless frames --------------------------------------------------------------------------

class UiGuiScript : public pf::Component {
public:
    // Each test sets its own GUI calls here. While it is empty, onGUI does nothing, so tests
    // without widgets need no script of their own.
    std::function<void()> draw;
    void onGUI() override {
        if (draw) draw();
    }
};
class GlUiFrame : public wpt::GlSuite {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        // A skip raised inside the base SetUp only returns from that function, so it has to be
        // checked again here. Everything below needs a working context_.
        if (IsSkipped()) return;
        ASSERT_TRUE(context_->resize(160, 120));
        renderer = std::make_unique<gl::GlRenderer>(*context_);
        ASSERT_TRUE(renderer->ok());
        ASSERT_TRUE(renderer->overlays().ok());
        // The world's screen size must match the 160 by 120 context set above. GUI rectangles and
        // the pixel coordinates in the tests are all written for that size.
        w->rendering().setScreenSize(160, 120);
        unlit = w->rendering().registerShader("Unlit/Color", {pf::ShaderProperty::makeColor("_Color", Color(1, 1, 1, 1))});
        pf::registerClass<UiGuiScript>("UiGuiScript");
        script = w.object("Overlay")->addComponent<UiGuiScript>();
    }
    // The renderer is built on context_, so it is released here, while the fixture and its base
    // class are still whole.
    void TearDown() override { renderer.reset(); }

    pf::Camera* camera(const Vec3& pos, const Vec3& target, Color background) {
        auto* c = w.object("Camera")->addComponent<pf::Camera>();
        c->transform().setPosition(pos);
        c->transform().lookAt(target);
        c->clearFlags = pf::CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }
    pf::MeshRenderer* wallObject(const char* name, float size, Color c, const Vec3& pos) {
        auto* o = w.object(name);
        o->transform().setPosition(pos);
        o->addComponent<pf::MeshFilter>()->setSharedMesh(wpt::wallMesh(size));
        auto* r = o->addComponent<pf::MeshRenderer>();
        // Each wall gets a material of its own, so setting one wall's colour cannot recolour
        // another that uses the same shader.
        auto m = pf::Material::create(unlit);
        m->setColor(c);
        r->setSharedMaterial(m);
        return r;
    }
    // x from the left, y from the top (GUI convention).
    static Color at(const pf::Image& img, int x, int y) {
        const uint8_t* p = img.pixel(x, y);
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    static void expectColor(const Color& got, const Color& want, float eps, const std::string& what) {
        EXPECT_NEAR(got.r, want.r, eps) << what;
        EXPECT_NEAR(got.g, want.g, eps) << what;
        EXPECT_NEAR(got.b, want.b, eps) << what;
    }
    static float luma(const Color& c) { return (c.r + c.g + c.b) / 3; }

    wpt::TestWorld w;
    std::unique_ptr<gl::GlRenderer> renderer;
    pf::ShaderPtr unlit;
    UiGuiScript* script = nullptr;
};

TEST_F(GlUiFrame, GuiWidgetsAndImagesLandWhereTheirTopLeftRectsSay) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    auto tex = std::make_shared<pf::Texture2D>(1, 2, pf::TextureFormat::RGBA32, false);
    // Point sampling turns the two texels into two flat halves of 60 rows each, so the pixels
    // checked at rows 10 and 110 carry a texel's exact colour.
    tex->filterMode = pf::FilterMode::Point;
    tex->setPixel(0, 0, {1, 0, 0, 1});  // first row: the bottom of the image
    tex->setPixel(0, 1, {0, 1, 0, 1});
    tex->apply();
    script->draw = [&] {
        pf::gui::drawTexture({0, 0, 40, 120}, tex);
        pf::gui::box({60, 10, 40, 30});
        // The enabled state holds for the calls that follow until it is set again. It must be
        // turned back on before the second button, or the on and off samples would look the same
        // and the toggle would be dimmed too.
        pf::gui::setEnabled(false);
        pf::gui::button({60, 60, 40, 30}, "");
        pf::gui::setEnabled(true);
        pf::gui::button({110, 60, 40, 30}, "");
        pf::gui::toggle({110, 10, 40, 20}, true, "");
    };
    w.frame();
    renderer->render(w.world());
    pf::Image img = renderer->screenshot();
    // The five are the texture, the box, the two buttons and the toggle. Changing the enabled
    // state adds no command of its own.
    EXPECT_EQ(renderer->overlays().lastFrame().guiCommands, 5);
    expectColor(at(img, 20, 10), {0, 1, 0}, 0.01f, "image top: its last row");
    expectColor(at(img, 20, 110), {1, 0, 0}, 0.01f, "image bottom: its first row");
    expectColor(at(img, 45, 60), {0, 0, 0}, 0.01f, "outside every rect");
    // These are the centres of the three rectangles. The captions are empty, so no glyph can cover
    // a sampled pixel, and the black background makes half alpha come out as half the brightness.
    Color box = at(img, 80, 25), on = at(img, 130, 75), off = at(img, 80, 75);
    EXPECT_GT(luma(box), 0.05f) << "box drawn";
    EXPECT_LT(luma(box), luma(on)) << "buttons are lighter than boxes";
    EXPECT_NEAR(luma(off), luma(on) * 0.5f, 0.03f) << "a disabled button at half alpha over black";
    // The toggle's check mark: brighter than its square's fill.
    float brightest = 0;
    for (int y = 13; y < 27; ++y)
        for (int x = 110; x < 124; ++x) brightest = std::max(brightest, luma(at(img, x, y)));
    EXPECT_GT(brightest, 0.6f) << "check mark drawn for a set toggle";
    EXPECT_GT(renderer->overlays().gui().lastDrawCalls(), 0);
}

TEST_F(GlUiFrame, MotionBlurMixesInThePreviousFramesAndBlurSoftensEdges) {
    auto* cam = camera({0, 0, -5}, {0, 0, 0}, {1, 0, 0, 1});
    auto* mb = cam->gameObject().addComponent<pf::MotionBlur>();
    mb->blurAmount = 0.5f;
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 80, 60), {1, 0, 0}, 0.01f, "first frame has no history");
    cam->backgroundColor = {0, 0, 1, 1};
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 80, 60), {0.5f, 0, 0.5f}, 0.02f, "half of the last frame kept");
    // The kept half is taken from the blended result, not from the last raw image. Red therefore
    // goes 1, 0.5, 0.25, whereas mixing in the raw previous frame would give pure blue here.
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 80, 60), {0.25f, 0, 0.75f}, 0.02f, "history accumulates");
    EXPECT_EQ(renderer->overlays().lastFrame().effects, 1);
    // It also has to stay off for the rest of the test, since any history mixed in would spoil the
    // sharp and soft images compared below.
    mb->setEnabled(false);
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 80, 60), {0, 0, 1}, 0.01f, "disabled effects do not run");

    // A white wall's right half on black: blur spreads the edge over a few pixels.
    cam->backgroundColor = {0, 0, 0, 1};
    wallObject("Wall", 20, {1, 1, 1, 1}, {10, 0, 0});
    renderer->render(w.world());
    pf::Image sharp = renderer->screenshot();
    int edge = 0;
    while (edge < 159 && at(sharp, edge, 60).r < 0.5f) ++edge;
    // The wall is 20 wide and centred on x = 10, so its left edge is at x = 0, near the middle
    // column. These bounds also catch a search that ran to the end without finding the wall, and
    // they keep the offsets used below inside the image.
    ASSERT_GT(edge, 40);
    ASSERT_LT(edge, 120);
    // This pixel must be black before the blur, otherwise the bleed measured at the same place
    // later would prove nothing.
    EXPECT_LT(at(sharp, edge - 3, 60).r, 0.01f);
    auto* blur = cam->gameObject().addComponent<pf::BlurEffect>();
    blur->iterations = 3;
    blur->blurSpread = 0.6f;
    renderer->render(w.world());
    pf::Image soft = renderer->screenshot();
    EXPECT_GT(at(soft, edge - 3, 60).r, 0.03f) << "light bleeds past the edge";
    EXPECT_LT(at(soft, edge - 1, 60).r, 0.9f);
    // Ten pixels inside the wall all samples are white, so the result stays white only if the blur
    // weights add up to 1.
    EXPECT_GT(at(soft, edge + 10, 60).r, 0.99f) << "flat areas stay as they were";
    blur->iterations = 0;
    renderer->render(w.world());
    // The effect is still enabled here and only its pass count is zero. The tolerance is 0, so the
    // image must come through bit for bit.
    EXPECT_EQ(pf::compareImages(renderer->screenshot(), sharp, 0).differing, 0u) << "no passes, no change";
}

TEST_F(GlUiFrame, TextMeshesTrailsAndGuiTextsAreDrawnOnTheirLayers) {
    auto* cam = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    // The mask keeps every layer except 9, the one the hidden text is put on.
    cam->cullingMask = ~(1u << 9);
    auto* tm = w.object("Sign")->addComponent<pf::TextMesh>();
    tm->text = "HI";
    tm->characterSize = 1;
    tm->anchor = TextAnchor::MiddleCenter;
    tm->color = {1, 1, 0, 1};
    auto* hidden = w.object("Hidden")->addComponent<pf::TextMesh>();
    hidden->text = "no";
    hidden->gameObject().setLayer(9);
    auto* line = w.object("Line")->addComponent<pf::LineRenderer>();
    line->positions = {{-3, -1.5f, 0}, {3, -1.5f, 0}};
    line->setWidth(0.3f, 0.3f);
    line->setColors({0, 1, 1, 1}, {0, 1, 1, 1});
    // A red image element, drawn under the text at its screen rectangle.
    auto redImage = std::make_shared<pf::Texture2D>(2, 2);
    redImage->fill({1, 0, 0, 1});
    redImage->apply();
    auto* image = w.object("Badge")->addComponent<pf::GuiTexture>();
    image->texture = redImage;
    // With a zero scale the image takes no size from the screen, so its rectangle is the pixel
    // inset alone. The inset counts from the bottom: y from 4 to 12 becomes rows 120 - 12 = 108 up
    // to 120 - 4 = 116 from the top.
    image->transform().setLocalScale({0, 0, 1});
    image->pixelInset = Rect(4, 4, 12, 8);
    auto* gt = w.object("Caption")->addComponent<pf::GuiText>();
    gt->text = "ok";
    // The position is a fraction of the screen measured from the bottom, so 0.9 puts the caption's
    // centre 12 rows below the top. That is why white ink is only accepted above row 24.
    gt->transform().setPosition({0.5f, 0.9f, 0});
    gt->anchor = TextAnchor::MiddleCenter;
    w.frame();
    renderer->render(w.world());
    const auto& st = renderer->overlays().lastFrame();
    EXPECT_EQ(st.textMeshes, 1) << "the layer-9 text is culled";
    EXPECT_EQ(st.trails, 1);
    EXPECT_EQ(st.guiTexts, 1);
    EXPECT_EQ(st.guiTextures, 1);
    pf::Image img = renderer->screenshot();
    // The text, line, image and caption have colours that the thresholds below keep apart, so each
    // pixel can be traced to its element by colour alone. Soft glyph edges fall below the
    // thresholds and are not counted.
    int yellow = 0, cyanRow = 0, white = 0, red = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            Color c = at(img, x, y);
            if (c.r > 0.8f && c.g > 0.8f && c.b < 0.2f) {
                ++yellow;
                EXPECT_TRUE(x > 50 && x < 110 && y > 40 && y < 80) << "text mesh ink at " << x << "," << y;
            }
            if (c.r > 0.9f && c.g < 0.1f && c.b < 0.1f) {
                ++red;
                EXPECT_TRUE(x >= 4 && x < 16 && y >= 108 && y < 116) << "image ink (rows from the top) at " << x << "," << y;
            }
            if (c.r > 0.5f && c.g > 0.5f && c.b > 0.5f) {
                ++white;
                EXPECT_LT(y, 24) << "GuiText ink near the top at " << x << "," << y;
            }
        }
    // The line runs level across column 80, so counting cyan pixels down that one column measures
    // its thickness.
    for (int y = 0; y < 120; ++y) cyanRow += at(img, 80, y).g > 0.9f && at(img, 80, y).r < 0.1f;
    EXPECT_GT(yellow, 15);
    EXPECT_GT(white, 5);
    EXPECT_EQ(red, 12 * 8) << "the image fills its rectangle";
    EXPECT_GE(cyanRow, 4) << "the line is a strip a few pixels thick";
    EXPECT_LE(cyanRow, 10);
}

// ---- the reference scene ----------------------------------------------------------------------

class GlUiScene : public GlUiFrame {};

// The separate GlUiScene fixture lets the test filter pick this test alone when the reference is
// written again.
TEST_F(GlUiScene, LabelButtonTextMeshTrailAndGlowMatchTheReference) {
    // Background alpha 0: only what the scene draws glows.
    auto* cam = camera({0, 0.5f, -6}, {0, 0.5f, 0}, {0.08f, 0.1f, 0.2f, 0});
    wallObject("Lamp", 1.2f, {1, 0.55f, 0.15f, 1}, {-1.2f, 0.2f, 0});
    auto* tm = w.object("Sign")->addComponent<pf::TextMesh>();
    tm->text = "Pool";
    tm->characterSize = 0.6f;
    tm->anchor = TextAnchor::LowerCenter;
    tm->color = {0.95f, 0.95f, 0.5f, 1};
    tm->transform().setPosition({-1.2f, 1.1f, 0});
    auto* comet = w.object("Comet");
    auto* trail = comet->addComponent<pf::TrailRenderer>();
    trail->time = 1;
    trail->startWidth = 0.35f;
    trail->endWidth = 0.05f;
    trail->setSharedMaterial(pf::Material::create(unlit));
    trail->sharedMaterial()->setColor({0.3f, 0.9f, 1, 1});
    for (int i = 0; i <= 20; ++i) {  // a rising arc on the right, one point a frame
        float a = float(i) * 0.12f;
        // The position must be set before w.frame() so that the trail picks it up in that frame.
        // The points lie on a circle of radius 1.6 round (0.6, 0.4), from its lowest point through
        // 2.4 radians, about 0.19 units apart. A minimum vertex distance above that would drop
        // points and change the picture.
        comet->transform().setPosition({0.6f + 1.6f * std::sin(a), -1.2f + 1.6f * (1 - std::cos(a)), 0});
        w.frame();
    }
    // The calls are set only after the arc is finished, and one more frame is run so that they are
    // collected before rendering.
    script->draw = [] {
        pf::gui::label({4, 2, 100, 20}, "Score 42");
        pf::gui::button({104, 88, 50, 26}, "Go");
    };
    w.frame();
    auto* glow = cam->gameObject().addComponent<pf::GlowEffect>();
    glow->glowIntensity = 1.5f;

    renderer->render(w.world());
    const auto& st = renderer->overlays().lastFrame();
    EXPECT_EQ(st.textMeshes, 1);
    EXPECT_EQ(st.trails, 1);
    EXPECT_EQ(st.effects, 1);
    EXPECT_EQ(st.guiCommands, 2);
    pf::Image frame = renderer->screenshot();

    // Glow brightens the dark just outside the lamp and leaves the far background.
    glow->setEnabled(false);
    // No w.frame() runs between the two renders, so the trail, text and GUI are the same in both
    // and the glow is the only difference.
    renderer->render(w.world());
    pf::Image plain = renderer->screenshot();
    // Row 72 is a little below the middle of the view, where it crosses the lamp. The search stops
    // at column 80 because the lamp is in the left half, and reaching 80 means it was not found.
    int lampLeft = 0;
    while (lampLeft < 80 && at(plain, lampLeft, 72).r < 0.5f) ++lampLeft;
    ASSERT_LT(lampLeft, 80) << "lamp found";
    EXPECT_GT(at(frame, lampLeft - 2, 72).r, at(plain, lampLeft - 2, 72).r + 0.05f) << "halo round the lamp";
    expectColor(at(frame, 2, 60), at(plain, 2, 60), 0.01f, "far background untouched");
    expectColor(at(frame, 120, 4), at(plain, 120, 4), 0.01f, "the GUI draws after the effects");

    const std::string ref = std::string(WP_SOURCE_DIR) + "/tests/platform/data/gl/ui.png";
    // The picture compared is the one with glow, taken before the effect was turned off. The
    // narrower checks come first, so a failure there helps explain a mismatch here.
    wpt::expectMatchesReference(frame, ref, "wp-gl-ui");
}

}  // namespace
