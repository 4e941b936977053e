// The GL renderer: its pure pieces (viewports, draw order, masks, shader fallback) and headless
// frames checked by pixels and against a committed reference image.
//
// The GL suites pin Mesa's software rasteriser (GALLIUM_DRIVER=llvmpipe) so frames match across
// machines, and skip with the reason when no EGL context can be made.
// To regenerate the reference: WP_UPDATE_REFERENCES=1 tests_platform_gl --gtest_filter='GlScene*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Camera.h"
#include "platform/GpuPrograms.h"
#include "platform/GpuPrograms.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Png.h"
#include "platform/Rendering.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "platform/gl/GlShader.h"
#include "support/TestWorld.h"
#include "support/gl/GlReference.h"

namespace {

namespace gl = pf::gl;
using pf::Color;
using pf::Vec2;
using pf::Vec3;

// ---- pure pieces ------------------------------------------------------------------------------

TEST(GlViewport, NormalisedRectsBecomePixelRects) {
    // A camera rectangle in fractions of the screen, the screen's size, and the pixel rectangle
    // expected from them.
    struct Case {
        pf::Rect rect;
        int w, h;
        gl::PixelRect want;
        const char* what;
    };
    // The clamped case runs from -0.5 to 0.5 across, cut to 0 to 0.5, which is 80 of 160 pixels;
    // upwards from 0.25 to 2.25, cut at 1, which is pixel 30 to 120. The negative size spans 0.5
    // to 1 on both axes. In the last case the left edge falls on 0.5 px and rounds to 0, while the
    // right edge is cut to 101.
    const Case cases[] = {
        {{0, 0, 1, 1}, 160, 120, {0, 0, 160, 120}, "full screen"},
        {{0.5f, 0, 0.5f, 1}, 160, 120, {80, 0, 80, 120}, "right half"},
        {{0, 0.5f, 1, 0.5f}, 160, 120, {0, 60, 160, 60}, "top half (bottom-left origin)"},
        {{-0.5f, 0.25f, 1, 2}, 160, 120, {0, 30, 80, 90}, "clamped to the unit square"},
        {{1, 1, -0.5f, -0.5f}, 160, 120, {80, 60, 80, 60}, "negative size is a flipped rect"},
        {{0.2f, 0.2f, 0, 0.5f}, 160, 120, {32, 24, 0, 60}, "zero width"},
        {{2, 2, 1, 1}, 160, 120, {160, 120, 0, 0}, "entirely outside"},
        {{NAN, 0, 1, 1}, 160, 120, {0, 0, 0, 120}, "not a number"},
        {{0.5f / 101, 0, 1, 1}, 101, 50, {0, 0, 101, 50}, "half a pixel rounds to even"},
    };
    for (const Case& c : cases) EXPECT_EQ(gl::viewportPixels(c.rect, c.w, c.h), c.want) << c.what;

    // Neighbouring thirds share their edges: no gap, no overlap.
    gl::PixelRect a = gl::viewportPixels({0, 0, 1.f / 3, 1}, 100, 10);
    // The edges are rounded, not the widths: the thirds of 100 lie at 33.3 and 66.7, so they
    // become 33 and 67 and the widths are 33, 34 and 33.
    gl::PixelRect b = gl::viewportPixels({1.f / 3, 0, 1.f / 3, 1}, 100, 10);
    gl::PixelRect c = gl::viewportPixels({2.f / 3, 0, 1.f / 3, 1}, 100, 10);
    EXPECT_EQ(a.x + a.width, b.x);
    EXPECT_EQ(b.x + b.width, c.x);
    EXPECT_EQ(c.x + c.width, 100);
}

TEST(GlCulling, LayerMasks) {
    EXPECT_TRUE(gl::layerInMask(0xffffffffu, 0));
    EXPECT_TRUE(gl::layerInMask(0xffffffffu, 31));
    EXPECT_TRUE(gl::layerInMask(1u << 4, 4));
    EXPECT_FALSE(gl::layerInMask(1u << 4, 5));
    EXPECT_FALSE(gl::layerInMask(~(1u << 8), 8));
    EXPECT_FALSE(gl::layerInMask(0, 0));
    // Shifting a 32-bit value by 32 or by a negative count is undefined in C++, so such layers
    // have to be turned away before the mask is tested, even when all its bits are set.
    EXPECT_FALSE(gl::layerInMask(0xffffffffu, 32)) << "no 33rd layer";
    EXPECT_FALSE(gl::layerInMask(0xffffffffu, -1));
}

// Sorts its own copy and returns the submission numbers in draw order, so an expectation reads as
// a plain list of them.
std::vector<size_t> order(std::vector<gl::DrawItem> items) {
    gl::sortDrawItems(items);
    std::vector<size_t> out;
    for (auto& i : items) out.push_back(i.sequence);
    return out;
}

// Sets just the fields the order tests vary; layer and sorting order default to 0, so they decide
// nothing unless a test gives them.
gl::DrawItem item(size_t seq, int queue, float distance, int layer = 0, int sortingOrder = 0) {
    gl::DrawItem d;
    d.sequence = seq;
    d.queue = queue;
    d.distance = distance;
    d.sortingLayer = layer;
    d.sortingOrder = sortingOrder;
    return d;
}

TEST(GlDrawOrder, OpaqueNearToFarThenTransparentFarToNear) {
    // Submission order deliberately mixes queues and distances.
    std::vector<gl::DrawItem> items = {
        item(0, 3000, 5), item(1, 2000, 9), item(2, 3000, 20), item(3, 2000, 1),
        item(4, 1000, 50), item(5, 3000, 1), item(6, 2999, 3), item(7, 4000, 100),
    };
    // The queue decides first: 1000 is item 4. In 2000 the nearer item 3 comes before 1. Then
    // comes 2999 with item 6, and in 3000 the farthest goes first: 2 at 20, 0 at 5, 5 at 1. Queue
    // 4000 ends the list although item 7 is the farthest of all.
    EXPECT_EQ(order(items), (std::vector<size_t>{4, 3, 1, 6, 2, 0, 5, 7}));
}

TEST(GlDrawOrder, TransparentSortingLayerAndOrderBeatDistanceAndTiesKeepSubmission) {
    // Item 2 is the farthest transparent one, yet it comes last because its sorting layer is 1.
    // Within layer 0 the order 0 of items 1 and 3 beats the 5 of item 0.
    std::vector<gl::DrawItem> items = {
        item(0, 3000, 1, 0, 5), item(1, 3000, 9, 0, 0), item(2, 3000, 50, 1, 0),
        item(3, 3000, 9, 0, 0), item(4, 2000, 2), item(5, 2000, 2),
    };
    // Opaque ties (4, 5) and transparent ties (1, 3) keep submission order.
    EXPECT_EQ(order(items), (std::vector<size_t>{4, 5, 1, 3, 0, 2}));
}

TEST(GlShaders, UnknownNamesFallBackToLit) {
    struct Case {
        const char* name;
        gl::ProgramKind kind;
    };
    // The last name contains a known one but begins differently and must end up as Lit, so a match
    // anywhere inside the name is not enough.
    const Case cases[] = {
        {"Diffuse", gl::ProgramKind::Lit},
        {"", gl::ProgramKind::Lit},
        {"No/Such Shader", gl::ProgramKind::Lit},
        {"Unlit/Texture", gl::ProgramKind::Unlit},
        {"Mobile/Unlit (Supports Lightmap)", gl::ProgramKind::Unlit},
        {"Particles/Alpha Blended", gl::ProgramKind::Particle},
        {"Particles/Additive", gl::ProgramKind::ParticleAdditive},
        {"MyParticles/Additive", gl::ProgramKind::Lit},
    };
    for (const Case& c : cases) EXPECT_EQ(gl::programKindFor(c.name), c.kind) << '"' << c.name << '"';
}

TEST(GlShaders, IncludeLinesBringInTheRendererPartsAndUnknownPartsFail) {
    struct Case {
        const char* source;
        bool ok;
        const char* whyMentions;  // for failures
    };
    // Blanks before the directive and a last line without a line break are accepted. An unknown
    // part, missing quotes and an unclosed quote each fail.
    const Case cases[] = {
        {"a\n#include \"renderer/lights_and_fog\"\nb\n", true, ""},
        {"a\n  \t#include \"renderer/lights_and_fog\"", true, ""},
        {"no includes at all\n", true, ""},
        {"#include \"renderer/shadows\"\n", false, "renderer/shadows"},
        {"#include renderer/lights_and_fog\n", false, "unknown include"},
        {"#include \"renderer/lights_and_fog\n", false, "unknown include"},
    };
    for (const Case& c : cases) {
        std::string out, why;
        EXPECT_EQ(gl::expandIncludes(c.source, out, why), c.ok) << c.source;
        // For a failure only the reason is checked: it has to contain the given words, so that a
        // shader's author can find the line.
        if (!c.ok) {
            EXPECT_NE(why.find(c.whyMentions), std::string::npos) << c.source << ": " << why;
            continue;
        }
        EXPECT_EQ(out.find("#include"), std::string::npos) << c.source;
        // Worked out from the source itself, so the case without a directive also proves that
        // nothing is added unasked.
        const bool included = std::string_view(c.source).find("#include") != std::string_view::npos;
        EXPECT_EQ(out.find("vec3 applyFog(vec3 rgb, float depth)") != std::string::npos, included) << c.source;
    }
    std::string out, why;
    ASSERT_TRUE(gl::expandIncludes("a\n#include \"renderer/lights_and_fog\"\nb\n", out, why));
    EXPECT_EQ(out, std::string("a\n") + gl::kGlslLightsAndFog + "b\n") << "the lines around stay as they were";
}

// ---- headless frames --------------------------------------------------------------------------

pf::MeshPtr quadMesh(float size) {
    // A flat square in the XZ plane, facing up. For both triangles the cross product of the edges
    // from the first corner to the second and to the third points along +Y, like the normals;
    // swapping two indices would turn a triangle to face down.
    auto m = std::make_shared<pf::Mesh>();
    m->name = "Quad";
    float h = size * 0.5f;
    m->vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    m->normals.assign(4, {0, 1, 0});
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->triangles = {0, 2, 1, 0, 3, 2};
    m->recalculateBounds();
    return m;
}

// Each face gets four vertices of its own, 24 in all, because a corner shared by three faces could
// carry only one normal and the edges would be shaded round.
pf::MeshPtr boxMesh(float size) {
    auto m = std::make_shared<pf::Mesh>();
    m->name = "Box";
    float h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // The first face axis must not be parallel to the normal, or the cross product below would
        // be zero; the top and bottom faces therefore use X and the other four use Y.
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 v = pf::cross(n, u);
        // Taken before the face's corners are added, so that the indices 0 to 3 below point at
        // these and not at the first face's.
        auto base = uint32_t(m->vertices.size());
        for (auto [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
            // One step along the normal plus one along each face axis, times half the size: a 1.6
            // box has its corners 0.8 from the centre on every axis.
            m->vertices.push_back((n + u * a + v * b) * h);
            m->normals.push_back(n);
            m->uvs.push_back({(a + 1) * 0.5f, (b + 1) * 0.5f});
        }
        // Going round the corners in this order makes both triangles face outwards, along n, in
        // the same sense as in quadMesh.
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m->triangles.push_back(base + k);
    }
    m->recalculateBounds();
    return m;
}

// Fixture for the pixel tests: a world, a renderer on the suite's context, and three registered
// shaders. Tests build a scene with the helpers, call render(), then read either the counters of
// lastFrame() or a screenshot.
class GlFrame : public wpt::GlSuite {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        // A skip in the base class only returns from the base's SetUp, so it has to be asked for
        // here before the context is used.
        if (IsSkipped()) return;
        // The pixel positions in all the tests below rest on this size: the centre is (80, 60) and
        // the aspect 4 to 3.
        ASSERT_TRUE(context_->resize(160, 120));
        renderer = std::make_unique<gl::GlRenderer>(*context_);
        ASSERT_TRUE(renderer->ok());
        diffuse = w->rendering().registerShader(
            "Diffuse", {pf::ShaderProperty::makeColor("_Color", Color(1, 1, 1, 1)), pf::ShaderProperty::makeTexture("_MainTex")});
        transparent = w->rendering().registerShader(
            "Transparent/Diffuse", {pf::ShaderProperty::makeColor("_Color", Color(1, 1, 1, 1))}, pf::renderQueue::Transparent);
        unlit = w->rendering().registerShader("Unlit/Color", {pf::ShaderProperty::makeColor("_Color", Color(1, 1, 1, 1))});
    }
    // The renderer was built on the context, so it goes here, while the context still exists.
    void TearDown() override { renderer.reset(); }

    pf::Camera* camera(const Vec3& pos, const Vec3& target, Color background = {0.4f, 0.6f, 0.9f, 1}) {
        auto* c = w.object("Camera")->addComponent<pf::Camera>();
        // The position is set before lookAt, since the direction to the target depends on where
        // the camera stands.
        c->transform().setPosition(pos);
        c->transform().lookAt(target);
        c->clearFlags = pf::CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }
    // Returns the renderer and not the object, because lastFrame().drawn lists renderers and the
    // tests compare against those pointers.
    pf::MeshRenderer* meshObject(const char* name, pf::MeshPtr mesh, pf::MaterialPtr mat, const Vec3& pos) {
        auto* o = w.object(name);
        o->transform().setPosition(pos);
        o->addComponent<pf::MeshFilter>()->setSharedMesh(std::move(mesh));
        auto* r = o->addComponent<pf::MeshRenderer>();
        r->setSharedMaterial(std::move(mat));
        return r;
    }
    pf::MaterialPtr material(const pf::ShaderPtr& s, Color c) {
        auto m = pf::Material::create(s);
        m->setColor(c);
        return m;
    }
    // With no rotation the light shines along +Z, the way the test cameras look, straight onto the
    // walls.
    pf::Light* sun(const Vec3& euler, Color c = {1, 1, 1, 1}, float intensity = 1) {
        auto* l = w.object("Sun")->addComponent<pf::Light>();
        l->type = pf::LightType::Directional;
        l->transform().setRotation(pf::euler(euler));
        l->color = c;
        l->intensity = intensity;
        return l;
    }
    // A pixel of the last frame, x from the left and y from the bottom (screen convention).
    Color at(const pf::Image& img, int x, int y) const {
        // Image rows run from the top down while y counts from the bottom, so y = 0 reads row 119
        // of a 120 pixel high frame.
        const uint8_t* p = img.pixel(x, img.height - 1 - y);
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }
    // Compares red, green and blue only; alpha is left out, as screenshots are opaque anyway.
    static void expectColor(const Color& got, const Color& want, float eps, const char* what) {
        EXPECT_NEAR(got.r, want.r, eps) << what;
        EXPECT_NEAR(got.g, want.g, eps) << what;
        EXPECT_NEAR(got.b, want.b, eps) << what;
    }

    // Declared before the renderer, so the renderer would be destroyed first even without the
    // reset in TearDown.
    wpt::TestWorld w;
    std::unique_ptr<gl::GlRenderer> renderer;
    pf::ShaderPtr diffuse, transparent, unlit;
};

TEST_F(GlFrame, ReadbackIsTopDownAndTheFramebufferSizeBecomesTheScreen) {
    auto* c = camera({0, 0, -5}, {0, 0, 0}, {1, 0, 0, 1});
    c->rect = {0, 0.5f, 1, 0.5f};  // top half only
    auto* below = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    below->rect = {0, 0, 1, 0.5f};
    renderer->render(w.world());
    // Rendering itself passes the framebuffer's size on to the world; nothing in the test sets it.
    EXPECT_EQ(w->rendering().screenWidth(), 160);
    EXPECT_EQ(w->rendering().screenHeight(), 120);
    pf::Image img = renderer->screenshot();
    ASSERT_EQ(img.width, 160);
    ASSERT_EQ(img.height, 120);
    EXPECT_EQ(img.pixel(10, 0)[0], 255) << "first image row is the top of the frame";
    EXPECT_EQ(img.pixel(10, 119)[2], 255);
    EXPECT_EQ(img.pixel(10, 0)[3], 255) << "screenshots are opaque";
    EXPECT_EQ(renderer->lastFrame().cameras, 2);
}

TEST_F(GlFrame, CamerasDrawInDepthOrderWithViewportsClearModesAndCullingMasks) {
    auto red = material(unlit, {1, 0, 0, 1});
    auto green = material(unlit, {0, 1, 0, 1});
    auto* near = meshObject("Near", wpt::wallMesh(2), red, {0, 0, 0});
    auto* far = meshObject("Far", wpt::wallMesh(20), green, {0, 0, 5});
    // Alone in layer 8, so the masks below can pick the near wall or leave it out.
    near->gameObject().setLayer(8);

    // Left camera sees everything; right camera culls layer 8; an overlay camera drawn later
    // (higher depth) clears only depth and sees only layer 8, over the right half.
    auto* left = camera({0, 0, -5}, {0, 0, 0});
    left->rect = {0, 0, 0.5f, 1};
    auto* overlay = camera({0, 0, -5}, {0, 0, 0});
    overlay->rect = {0.5f, 0, 0.5f, 1};
    // This camera is created before the right one, so drawing it last must follow from its depth
    // and not from the order of creation.
    overlay->depth = 5;
    // Clearing depth but not colour keeps the right camera's green, while the red wall still
    // passes the depth test on the cleared buffer.
    overlay->clearFlags = pf::CameraClearFlags::Depth;
    overlay->cullingMask = 1u << 8;
    overlay->transform().setPosition({0, 0, -8});  // the red wall looks smaller than on the left
    auto* right = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    right->rect = {0.5f, 0, 0.5f, 1};
    right->cullingMask = ~(1u << 8);

    renderer->render(w.world());
    const auto& st = renderer->lastFrame();
    ASSERT_EQ(st.cameras, 3);
    // The outer index follows the cameras in the order they drew, the inner list the order within
    // one camera.
    EXPECT_EQ(st.drawn[0], (std::vector<const pf::Renderer*>{near, far})) << "left: near opaque first";
    EXPECT_EQ(st.drawn[1], (std::vector<const pf::Renderer*>{far})) << "right: layer 8 culled";
    EXPECT_EQ(st.drawn[2], (std::vector<const pf::Renderer*>{near})) << "overlay: only layer 8";

    pf::Image img = renderer->screenshot();
    expectColor(at(img, 40, 60), {1, 0, 0}, 0.01f, "left centre: red wall in front of green");
    expectColor(at(img, 40, 2), {0, 1, 0}, 0.01f, "left edge: the big green wall behind");
    expectColor(at(img, 120, 60), {1, 0, 0}, 0.01f, "right centre: overlay drew red on top");
    // One unit of height covers about 21 pixels at 5 away and about 13 at 8 away, so at y = 30,
    // well below the centre, the overlay's wall does not reach and its camera must have left the
    // colour alone.
    expectColor(at(img, 120, 30), {0, 1, 0}, 0.01f, "right: around the smaller red wall, green kept");
}

TEST_F(GlFrame, TransparentObjectsBlendBackToFront) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    w->rendering().ambientLight = {1, 1, 1, 1};  // the glass is lit: full ambient keeps its colour
    // Submitted near first: the renderer must still draw the far one first.
    auto* nearQuad = meshObject("NearGlass", wpt::wallMesh(2), material(transparent, {1, 0, 0, 0.5f}), {0, 0, 0});
    auto* farQuad = meshObject("FarGlass", wpt::wallMesh(2), material(transparent, {0, 1, 0, 0.5f}), {0, 0, 1});
    // Submitted last of the three but opaque, so it has to be drawn first for the glass to have
    // something to blend over.
    auto* opaque = meshObject("Back", wpt::wallMesh(20), material(unlit, {0, 0, 1, 1}), {0, 0, 3});
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().drawn[0], (std::vector<const pf::Renderer*>{opaque, farQuad, nearQuad}));
    // blue, then green over it at half, then red over that at half.
    Color want{0.5f, 0.25f, 0.25f};  // (0,0,1) -> (0,.5,.5) -> (.5,.25,.25)
    expectColor(at(renderer->screenshot(), 80, 60), want, 0.02f, "red over green over blue");
}

TEST_F(GlFrame, LightingFollowsTheSunAndPointLightsAndUnknownShadersAreLit) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    w->rendering().ambientLight = {0.1f, 0.1f, 0.1f, 1};
    auto odd = w->rendering().registerShader("Some/Shader The Renderer Never Heard Of",
                                             {pf::ShaderProperty::makeColor("_Color", Color(1, 1, 1, 1))});
    meshObject("Wall", wpt::wallMesh(20), material(odd, {1, 1, 1, 1}), {0, 0, 2});
    auto* s = sun({0, 0, 0}, {1, 0.5f, 0.25f}, 0.8f);  // shines along +Z, straight onto the wall

    renderer->render(w.world());
    // Ambient plus sun colour times intensity: 0.1 + 1 * 0.8 = 0.9, 0.1 + 0.5 * 0.8 = 0.5 and 0.1
    // + 0.25 * 0.8 = 0.3.
    expectColor(at(renderer->screenshot(), 80, 60), {0.9f, 0.5f, 0.3f}, 0.02f, "ambient + sun head on");

    s->transform().setRotation(pf::euler(0, 60, 0));  // grazing at 60 degrees: cos = 0.5
    renderer->render(w.world());
    // Half of the sun's part remains: 0.1 + 0.4 = 0.5, 0.1 + 0.2 = 0.3 and 0.1 + 0.1 = 0.2.
    expectColor(at(renderer->screenshot(), 80, 60), {0.5f, 0.3f, 0.2f}, 0.02f, "sun at 60 degrees");

    s->cullingMask = 0;  // the sun no longer lights layer 0
    auto* p = w.object("Lamp")->addComponent<pf::Light>();
    p->type = pf::LightType::Point;
    p->range = 4;
    p->transform().setPosition({0, 0, 0});  // 2 in front of the wall: r = 0.5, (1 - r^2)^2 = 0.5625
    renderer->render(w.world());
    pf::Image img = renderer->screenshot();
    // With the sun masked out, the white lamp adds its 0.5625 to the ambient 0.1 on all three
    // channels.
    expectColor(at(img, 80, 60), {0.6625f, 0.6625f, 0.6625f}, 0.02f, "point light head on");
    // Near the left edge the wall point is about 5.2 to the side and 2 behind the lamp, some 5.6
    // away and so beyond the range of 4.
    expectColor(at(img, 2, 60), {0.1f, 0.1f, 0.1f}, 0.02f, "out of the point light's range: ambient only");
}

TEST_F(GlFrame, FogByModeAndDistance) {
    auto* c = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    c->farClipPlane = 100;
    // White and unlit, so no light changes its colour and the pixel shows nothing but the mix of
    // wall and fog.
    meshObject("Wall", wpt::wallMesh(40), material(unlit, {1, 1, 1, 1}), {0, 0, 5});  // 10 in front
    auto& fog = w->rendering().fog;
    fog.enabled = true;
    fog.color = {0, 0, 1, 1};
    struct Case {
        pf::FogMode mode;
        float start, end, density;
        float keep;  // fraction of the wall's own colour left at depth 10
        const char* what;
    };
    // Linear fog keeps (end - depth) / (end - start), cut to 0 and 1: (20 - 10) / 20 = 0.5, then
    // (30 - 10) / 18 is above 1, then (8 - 10) / 8 is below 0. The two densities are chosen so
    // that the exponent is ln 2, about 0.693.
    const Case cases[] = {
        {pf::FogMode::Linear, 0, 20, 0, 0.5f, "linear half way"},
        {pf::FogMode::Linear, 12, 30, 0, 1.0f, "before linear start"},
        {pf::FogMode::Linear, 0, 8, 0, 0.0f, "past linear end"},
        {pf::FogMode::Exponential, 0, 0, 0.0693147f, 0.5f, "exp: e^-(0.0693 * 10) = 0.5"},
        {pf::FogMode::ExponentialSquared, 0, 0, 0.0832555f, 0.5f, "exp2: e^-(0.0833 * 10)^2 = 0.5"},
    };
    for (const Case& k : cases) {
        // Every fog value is written in each round, so none carries over from the case before.
        fog.mode = k.mode, fog.startDistance = k.start, fog.endDistance = k.end, fog.density = k.density;
        renderer->render(w.world());
        // Wall and fog both have full blue, so blue stays 1 and the kept fraction shows in red and
        // green.
        expectColor(at(renderer->screenshot(), 80, 60), {k.keep, k.keep, 1}, 0.02f, k.what);
    }
    // The last case's mode and density stay set, so the plain white below is the work of the
    // switch alone.
    fog.enabled = false;
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 80, 60), {1, 1, 1}, 0.01f, "fog off");
}

TEST_F(GlFrame, TexturesUseOffsetAndScaleAndGpuCopiesFollowVersions) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    auto tex = std::make_shared<pf::Texture2D>(2, 1, pf::TextureFormat::RGBA32, false);
    // Point sampling keeps the two texels apart; a smoothing filter would mix red and green around
    // the middle of the wall.
    tex->filterMode = pf::FilterMode::Point;
    tex->setPixel(0, 0, {1, 0, 0, 1});
    tex->setPixel(1, 0, {0, 1, 0, 1});
    tex->apply();
    auto mat = material(unlit, {1, 1, 1, 1});
    mat->setMainTexture(tex);
    auto mesh = wpt::wallMesh(20);
    meshObject("Wall", mesh, mat, {0, 0, 0});

    renderer->render(w.world());
    // The counters cover one frame: the first one has to upload both resources, and later frames
    // only what has changed since.
    EXPECT_EQ(renderer->lastFrame().meshUploads, 1);
    EXPECT_EQ(renderer->lastFrame().textureUploads, 1);
    pf::Image img = renderer->screenshot();
    // Pixels 70 and 90 lie on either side of the centre column 80, where the two texels meet.
    expectColor(at(img, 70, 60), {1, 0, 0}, 0.01f, "left half of the wall: first texel");
    expectColor(at(img, 90, 60), {0, 1, 0}, 0.01f, "right half: second texel");

    // Half of a texture two texels wide is one texel: pixel 70 samples just under 0.5 across,
    // which becomes just under 1 and so the second texel.
    mat->setMainTextureOffset({0.5f, 0});  // shifts the texture by one texel
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().meshUploads, 0) << "unchanged mesh is not uploaded again";
    EXPECT_EQ(renderer->lastFrame().textureUploads, 0);
    expectColor(at(renderer->screenshot(), 70, 60), {0, 1, 0}, 0.01f, "offset");

    tex->setPixel(1, 0, {0, 0, 1, 1});
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 70, 60), {0, 1, 0}, 0.01f, "edits wait for apply()");
    // Only apply() makes the edit count as a new version, which is what the renderer compares
    // before it uploads.
    tex->apply();
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().textureUploads, 1);
    expectColor(at(renderer->screenshot(), 70, 60), {0, 0, 1}, 0.01f, "applied edit uploaded");

    for (auto& v : mesh->vertices) v *= 0.1f;  // shrink the wall to a small square
    // Vertices are edited in place, so the mesh has to be told; without this call the old copy on
    // the GPU would go on being drawn.
    mesh->changed();
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().meshUploads, 1);
    expectColor(at(renderer->screenshot(), 2, 60), {0, 0, 0}, 0.01f, "shrunk mesh no longer covers the edge");
    // New versions replace the cached copy: after all the uploads there is still one entry per
    // mesh and per texture.
    EXPECT_EQ(renderer->cachedMeshes(), 1u);
    EXPECT_EQ(renderer->cachedTextures(), 1u);
}

TEST_F(GlFrame, BrokenMeshesAreLoggedAndSkippedAndGoneSourcesLeaveTheCache) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    auto bad = wpt::wallMesh(2);
    bad->name = "Broken";
    bad->triangles.push_back(0);
    bad->triangles.push_back(1);
    // One index beyond the vertices is enough to drop the whole mesh, including its two good
    // triangles.
    bad->triangles.push_back(99);
    auto* r = meshObject("Bad", bad, material(unlit, {1, 1, 1, 1}), {0, 0, 0});
    renderer->render(w.world());
    EXPECT_TRUE(pf::log::contains("mesh \"Broken\": triangle index 99"));
    EXPECT_TRUE(renderer->lastFrame().drawn[0].empty());
    expectColor(at(renderer->screenshot(), 80, 60), {0, 0, 0}, 0.01f, "nothing drawn");
    // Cleared so that the next frame shows whether the same unchanged mesh is reported again.
    pf::log::clear();
    renderer->render(w.world());
    EXPECT_FALSE(pf::log::contains("Broken")) << "the same version is reported once";

    // Cuts the three added indices off again. The changed() call that follows gives the mesh a new
    // version, so the renderer looks at it afresh.
    bad->triangles.resize(6);
    bad->changed();
    renderer->render(w.world());
    expectColor(at(renderer->screenshot(), 80, 60), {1, 1, 1}, 0.01f, "mended mesh drawn");

    // The object's hold on the mesh goes here and the test's own on the next line; only then may
    // the following frame drop the cache entry.
    w->destroyImmediate(&r->gameObject());
    bad.reset();
    renderer->render(w.world());
    EXPECT_EQ(renderer->cachedMeshes(), 0u);
}

// ---- cookies, projectors, render textures ---------------------------------------------------------

// Left half black, right half white (point sampled), so a cookie's placement shows at a glance.
pf::Texture2DPtr halves() {
    auto t = std::make_shared<pf::Texture2D>(2, 1, pf::TextureFormat::RGBA32, false);
    t->setPixel(0, 0, {0, 0, 0, 1});
    t->setPixel(1, 0, {1, 1, 1, 1});
    t->apply();
    return t;
}

TEST_F(GlFrame, SpotCookiesSpanTheConeAndDirectionalOnesRepeatOverTheWorld) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    // No ambient light, so a pixel under the cookie's dark half is really black.
    w->rendering().ambientLight = {0, 0, 0, 1};
    meshObject("Wall", wpt::wallMesh(20), material(diffuse, {1, 1, 1, 1}), {0, 0, 2});
    auto* spot = w.object("Spot")->addComponent<pf::Light>();
    spot->type = pf::LightType::Spot;
    spot->spotAngle = 120;
    spot->range = 30;
    spot->intensity = 2;
    spot->transform().setPosition({0, 0, -3});  // looking along +Z at the wall
    renderer->render(w.world());
    pf::Image plain = renderer->screenshot();
    EXPECT_GT(at(plain, 60, 60).r, 0.3f) << "without a cookie both sides are lit";
    // Columns 60 and 100 lie equally far from the centre, one in each half of the cone.
    EXPECT_GT(at(plain, 100, 60).r, 0.3f);

    spot->cookie = halves();
    renderer->render(w.world());
    pf::Image img = renderer->screenshot();
    // The light's right is the world's +X, the screen's right here.
    EXPECT_LT(at(img, 60, 60).r, 0.02f) << "the cookie's dark half";
    // Compared with the frame without a cookie and not with a number, since the spot's fall-off
    // already dims the light here.
    EXPECT_NEAR(at(img, 100, 60).r, at(plain, 100, 60).r, 0.03f) << "its bright half passes the light whole";

    // A new image of the same texture reaches the frame; a point light ignores its cookie.
    auto cookie = std::dynamic_pointer_cast<pf::Texture2D>(spot->cookie);
    // The halves change places within the same texture object, so the lit and the dark side must
    // swap in the next frame.
    cookie->setPixel(0, 0, {1, 1, 1, 1});
    cookie->setPixel(1, 0, {0, 0, 0, 1});
    cookie->apply();
    renderer->render(w.world());
    img = renderer->screenshot();
    EXPECT_GT(at(img, 60, 60).r, 0.3f);
    EXPECT_LT(at(img, 100, 60).r, 0.02f);
    // The cookie stays assigned, so light on both sides shows that a point light takes no notice
    // of it.
    spot->type = pf::LightType::Point;
    renderer->render(w.world());
    img = renderer->screenshot();
    EXPECT_GT(at(img, 60, 60).r, 0.1f);
    EXPECT_GT(at(img, 100, 60).r, 0.1f);

    // Directional: one repeat per cookie size along the light's right axis.
    spot->setEnabled(false);
    auto* s = sun({0, 0, 0});
    s->cookie = halves();
    // Each repeat is 2 units wide with one dark and one bright half, which gives two edges per
    // repeat.
    s->cookieSize = 2;
    renderer->render(w.world());
    img = renderer->screenshot();
    int bands = 0;
    bool lit = at(img, 0, 60).r > 0.5f;
    for (int x = 1; x < 160; ++x) {
        const bool now = at(img, x, 60).r > 0.5f;
        // Adds 1 for each change between lit and dark along the middle row.
        bands += now != lit;
        lit = now;
    }
    // The wall fills the view of a 60 degree camera 7 in front of it: about 10.8 m across at
    // this aspect, so five or six repeats, about eleven edges.
    EXPECT_GE(bands, 9);
    EXPECT_LE(bands, 13);
}

TEST_F(GlFrame, ProjectorsLayTheirMaterialOverOpaqueMeshesInTheirFrustum) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    // The projector's program: red where the point lies inside its frustum.
    pf::registerProgram("Test/Projector", R"(#version 300 es
layout(location = 0) in vec3 a_position;
uniform mat4 u_model; uniform mat4 u_view; uniform mat4 u_projection; uniform mat4 u_projector;
out vec4 v_proj;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_proj = u_projector * world;
    gl_Position = u_projection * u_view * world;
})", R"(#version 300 es
precision highp float;
in vec4 v_proj;
uniform vec4 _Tint;
out vec4 o_color;
void main() {
    vec3 p = v_proj.xyz / v_proj.w;
    if (any(greaterThan(abs(p), vec3(1.0)))) discard;
    o_color = _Tint;
})");
    // The name must equal the one the program was registered under, since that is what links the
    // two.
    auto shader = w->rendering().registerShader("Test/Projector", {pf::ShaderProperty::makeColor("_Tint", Color(1, 0, 0, 1))});
    auto* wall = meshObject("Wall", wpt::wallMesh(20), material(unlit, {0, 0, 1, 1}), {0, 0, 2});
    auto* glass = meshObject("Glass", wpt::wallMesh(20), material(transparent, {0, 1, 0, 0.5f}), {0, 0, 1});
    // Switched off for now, so the first count is the wall's alone.
    glass->setEnabled(false);
    auto* p = w.object("Projector")->addComponent<pf::Projector>();
    p->material = pf::Material::create(shader);
    p->orthographic = true;
    p->orthographicSize = 1;  // a 2 x 2 square on the wall, centred
    p->farClipPlane = 10;
    // The wall is 3 in front of the projector and so well within its far plane of 10.
    p->transform().setPosition({0, 0, -1});

    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().projected, 1);
    pf::Image img = renderer->screenshot();
    // The projector's red is added to what is there: (0, 0, 1) + (1, 0, 0) = (1, 0, 1).
    expectColor(at(img, 80, 60), {1, 0, 1}, 0.02f, "red added onto the blue wall inside the square");
    expectColor(at(img, 20, 60), {0, 0, 1}, 0.02f, "outside the frustum the wall is as it was");

    // Ignored layers and transparent meshes receive nothing; a projector reaching nothing draws nothing.
    glass->setEnabled(true);
    renderer->render(w.world());
    // The glass now lies between projector and wall, yet the count stays at the wall's one.
    EXPECT_EQ(renderer->lastFrame().projected, 1) << "the glass is transparent";
    glass->setEnabled(false);
    wall->gameObject().setLayer(9);
    p->ignoreLayers = 1u << 9;
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().projected, 0);
    expectColor(at(renderer->screenshot(), 80, 60), {0, 0, 1}, 0.02f, "ignored layer");
    p->ignoreLayers = 0;
    // The projected square now spans x 29 to 31, while the wall ends at 10.
    p->transform().setPosition({30, 0, -1});
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().projected, 0);
    // A projector whose shader has no program is skipped quietly.
    p->transform().setPosition({0, 0, -1});
    p->material = material(unlit, {1, 1, 1, 1});
    renderer->render(w.world());
    EXPECT_EQ(renderer->lastFrame().projected, 0);
    // Programs are registered for the whole process and not per world, so this one is taken out
    // again before other tests run.
    pf::unregisterProgram("Test/Projector");
}

TEST_F(GlFrame, CamerasDrawIntoTexturesThatMaterialsThenSample) {
    // Layer 8: a green wall only the texture camera sees. Layer 0: a screen showing its texture.
    auto* green = meshObject("Green", wpt::wallMesh(20), material(unlit, {0, 1, 0, 1}), {50, 0, 5});
    green->gameObject().setLayer(8);
    auto rt = std::make_shared<pf::RenderTexture>(32, 32);
    rt->name = "view";
    auto* texCam = camera({50, 0, -5}, {50, 0, 0}, {1, 0, 0, 1});
    texCam->targetTexture = rt;
    texCam->cullingMask = 1u << 8;
    auto* screenCam = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    screenCam->cullingMask = 1u;
    auto screenMat = material(unlit, {1, 1, 1, 1});
    // The material samples the same texture the other camera draws into, so the texture camera has
    // to finish first within the frame.
    screenMat->setMainTexture(rt);
    meshObject("Screen", wpt::wallMesh(2), screenMat, {0, 0, 0});
    // The texture camera sees a mesh showing its own texture: never sampled while drawn into.
    auto* loop = meshObject("Loop", wpt::wallMesh(1), screenMat, {51.5f, 1.2f, 0});
    loop->gameObject().setLayer(8);

    renderer->render(w.world());
    const auto& st = renderer->lastFrame();
    EXPECT_EQ(st.textureCameras, 1);
    ASSERT_EQ(st.cameras, 2);
    // Within the texture camera the nearer mesh, the loop, comes before the green wall, as for any
    // opaque pair.
    EXPECT_EQ(st.drawn[0], (std::vector<const pf::Renderer*>{loop, green})) << "the texture camera first";
    EXPECT_EQ(w->rendering().screenWidth(), 160) << "a texture camera does not change the screen";
    pf::Image img = renderer->screenshot();
    expectColor(at(img, 80, 60), {0, 1, 0}, 0.02f, "the screen shows what the texture camera saw");
    expectColor(at(img, 20, 60), {0, 0, 0}, 0.02f, "the rest of the screen is the screen camera's");
    // In the texture camera's own view the loop mesh drew white, not its half-made image: the
    // screen shows a white patch in the green.
    int white = 0;
    // The window covers the screen mesh, about 21 pixels to each side of the centre. The loop mesh
    // should show as a patch of some 7 by 7 pixels around (91, 69); more than 4 white ones are
    // enough to prove it.
    for (int y = 40; y < 80; ++y)
        for (int x = 60; x < 100; ++x) {
            const Color c = at(img, x, y);
            white += c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
        }
    EXPECT_GT(white, 4);

    // A texture nothing can be drawn into is reported once and skipped.
    auto bad = std::make_shared<pf::RenderTexture>(20000, 16);
    bad->name = "empty";
    texCam->targetTexture = bad;
    pf::log::clear();
    renderer->render(w.world());
    renderer->render(w.world());
    // Two frames with the same unusable target must give one message, and the camera is not
    // counted as having drawn.
    EXPECT_EQ(pf::log::count("render texture \"empty\""), 1u);
    EXPECT_EQ(renderer->lastFrame().textureCameras, 0);
}

// ---- the reference scene ----------------------------------------------------------------------

TEST_F(GlFrame, RegisteredProgramsDrawTheirShaderAndAnUnknownIncludeFallsBackToLit) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    // Each case expects 0.5 somewhere because of this: as the red of the registered program's
    // output, and as all three channels of a white wall under the lit fallback.
    w->rendering().ambientLight = {0.5f, 0.5f, 0.5f, 1};
    const char* vertex = "#version 300 es\nlayout(location = 0) in vec3 a_position;\n"
                         "uniform mat4 u_model;\nuniform mat4 u_view;\nuniform mat4 u_projection;\n"
                         "void main() { gl_Position = u_projection * u_view * u_model * vec4(a_position, 1.0); }\n";
    // Builds the same fragment program around a given include name, so the two cases differ only
    // in whether that part exists.
    auto fragment = [](const char* include) {
        return std::string("#version 300 es\nprecision highp float;\n#include \"") + include +
               "\"\nout vec4 o_color;\nvoid main() { o_color = vec4(applyFog(vec3(u_ambient.r, 1.0, 0.0), 1.0), 1.0); }\n";
    };
    struct Case {
        const char* shader;
        const char* include;
        Color want;
        const char* what;
    };
    const Case cases[] = {
        {"GlTest/Included", "renderer/lights_and_fog", {0.5f, 1, 0}, "the program's own colour, from the renderer's ambient"},
        {"GlTest/BadInclude", "renderer/nothing", {0.5f, 0.5f, 0.5f}, "lit white under half ambient"},
    };
    for (const Case& c : cases) {
        // Registered under the shader's own name and before the frame that first uses it.
        pf::registerProgram(c.shader, vertex, fragment(c.include));
        auto shader = w->rendering().registerShader(c.shader, {pf::ShaderProperty::makeColor("_Color", Color(1, 1, 1, 1))});
        auto* wall = meshObject(c.shader, wpt::wallMesh(20), material(shader, {1, 1, 1, 1}), {0, 0, 2});
        pf::log::clear();
        renderer->render(w.world());
        expectColor(at(renderer->screenshot(), 80, 60), c.want, 0.02f, c.what);
        if (std::string_view(c.include) == "renderer/nothing") {
            EXPECT_TRUE(pf::log::contains("unknown include \"renderer/nothing\"")) << "the failure names the part";
        }
        pf::unregisterProgram(c.shader);
        // The next case puts its wall in the same place, so this one has to go or the two would
        // cover each other.
        w->destroyImmediate(&wall->gameObject());
    }
}

// Adds nothing to GlFrame; its own name lets a test filter pick out the reference test alone.
class GlScene : public GlFrame {};

TEST_F(GlScene, GroundLitBoxAndParticleBurstMatchTheReference) {
    auto& rendering = w->rendering();
    rendering.ambientLight = {0.25f, 0.25f, 0.3f, 1};
    rendering.fog.enabled = true;
    rendering.fog.mode = pf::FogMode::Linear;
    // The box, under 8 from the camera, stays clear of fog. The ground's far edge, about 27 away,
    // keeps only (30 - 27) / 22 of its colour, roughly 14 %, and nearly melts into the background.
    rendering.fog.startDistance = 8;
    rendering.fog.endDistance = 30;
    rendering.fog.color = {0.55f, 0.7f, 0.9f, 1};

    // The background repeats the fog colour, so distant ground fades into it without a visible
    // border.
    auto* cam = camera({0, 3.5f, -7}, {0, 0.5f, 0}, {0.55f, 0.7f, 0.9f, 1});
    cam->fieldOfView = 55;
    cam->farClipPlane = 60;

    // Sun from the upper right behind the camera's shoulder: top brightest, the +X side next,
    // the face turned to the camera dimmest.
    sun({50, -40, 0}, {1, 0.95f, 0.85f}, 1);

    auto checker = std::make_shared<pf::Texture2D>(2, 2, pf::TextureFormat::RGBA32, false);
    checker->filterMode = pf::FilterMode::Point;
    // Equal colours on the diagonals make the checker: (0, 0) with (1, 1) light, the other two
    // dark.
    checker->setPixel(0, 0, {0.45f, 0.75f, 0.4f});
    checker->setPixel(1, 1, {0.45f, 0.75f, 0.4f});
    checker->setPixel(1, 0, {0.35f, 0.6f, 0.3f});
    checker->setPixel(0, 1, {0.35f, 0.6f, 0.3f});
    checker->apply();
    auto groundMat = material(diffuse, {1, 1, 1, 1});
    groundMat->setMainTexture(checker);
    // Ten repeats of two texels over a ground of 40 give squares 2 units wide.
    groundMat->setMainTextureScale({10, 10});
    meshObject("Ground", quadMesh(40), groundMat, {0, 0, 0});

    // Half of 1.6 is 0.8, so at that height the box stands exactly on the ground; turning it about
    // the vertical axis keeps it there.
    auto* box = meshObject("Box", boxMesh(1.6f), material(diffuse, {0.9f, 0.45f, 0.2f, 1}), {-0.6f, 0.8f, 0});
    box->transform().setRotation(pf::euler(0, 30, 0));

    auto* fx = w.object("Burst");
    fx->transform().setPosition({1.7f, 0.6f, -1.2f});
    fx->transform().setRotation(pf::euler(-90, 0, 0));  // the emission cone points up
    auto* ps = fx->addComponent<pf::ParticleSystem>();
    // Stopped before it is set up, so the only particles are the 40 emitted below, and the count
    // after rendering can be exact.
    ps->stop();
    ps->simulationSpace = pf::ParticleSimulationSpace::World;
    ps->shapeAngle = 45;
    ps->startSpeed = 4;
    ps->startSize = 0.18f;
    ps->startColor = {1, 0.95f, 0.3f, 0.9f};
    ps->gravityModifier = 0.5f;
    ps->emit(40);  // the world's seeded generator fixes the burst
    // Moves the burst on by a fixed time and not by frames, so the particles are at the same
    // places in every run.
    ps->simulate(0.3f);
    auto* pr = fx->addComponent<pf::ParticleSystemRenderer>();
    pr->setSharedMaterial(pf::Material::create(rendering.registerShader("Particles/Alpha Blended", {}, pf::renderQueue::Transparent)));

    renderer->render(w.world());
    // All 40 must still be alive after 0.3 s and must reach the renderer; a lost one is caught
    // here before the images are compared.
    EXPECT_EQ(renderer->lastFrame().particles, 40);
    pf::Image frame = renderer->screenshot();

    // Built from the source folder given at compile time, so the image is found whatever folder
    // the test is started in.
    const std::string ref = std::string(WP_SOURCE_DIR) + "/tests/platform/data/gl/scene.png";
    wpt::expectMatchesReference(frame, ref, "wp-gl-scene");
}

}  // namespace
