// The water's GL look: the height mapping the vertex program shares with the CPU query, the
// noise textures and their loader, and headless frames (a reference image, and GPU heights
// read back against UndaraGetHeight). GL suites pin llvmpipe and skip without an EGL device.
// To regenerate the references: WP_UPDATE_REFERENCES=1 tests_water --gtest_filter='WaterGlFrame*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/GpuPrograms.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Png.h"
#include "platform/Rendering.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "support/TestWorld.h"
#include "support/gl/GlReference.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleFX.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"
#include "water/WaterGlsl.h"
#include "water/WaterShaders.h"
#include "water/WaterTextures.h"
#include "water/fx_EffectObject.h"
#include "water/fx_causticModule.h"
#include "water/fx_causticObject.h"

namespace {

namespace fs = std::filesystem;
namespace gl = pf::gl;
using pf::Vec2;
using pf::Vec3;

// The module, a camera, a light and a wavy pool fed by its surface component, with the noise
// textures in the library the way the game loads them.
struct GlWaterScene {
    // Owns the scene's objects, so the raw pointers below are good only while this world lives.
    wpt::TestWorld w;
    water::UndaraModule* module = nullptr;
    water::UndaraObject* surface = nullptr;
    pf::Camera* camera = nullptr;
    pf::MeshRenderer* renderer = nullptr;
    static constexpr float kSize = 10;
    // A grid of 32 cells over 10 m puts a vertex every 0.3125 m. vertexWorld() and the uvs in the
    // tests divide by the same two constants, so the mesh has to be built from them too.
    static constexpr int kCells = 32;

    explicit GlWaterScene(bool linear = false) {
        auto& r = w->rendering();
        // Set before any texture or material is made, so the whole scene is built in the colour
        // space under test.
        r.linearColorSpace = linear;
        water::loadWaterTextures(r, "");  // in memory: same images the tool writes
        water::registerWaterAssets(r);
        auto* mo = w.object(water::kModuleObjectName);
        module = mo->addComponent<water::UndaraModule>();
        auto* lib = mo->addComponent<water::UndaraModuleLib>();
        // One texture serves both slots. The library must hold its textures before the surface
        // below wakes up and runs its frames.
        lib->texHeight1 = lib->texDisplace = r.findTexture(water::kWaveTextureName);
        lib->texHeight2 = r.findTexture(water::kWaveNormalTextureName);
        lib->texFoam = r.findTexture(water::kFoamTextureName);

        auto* co = w.object("Main Camera");
        co->tag = "MainCamera";
        camera = co->addComponent<pf::Camera>();
        co->transform().setPosition({0, 4, -9});
        co->transform().setEulerAngles({28, 0, 0});
        camera->backgroundColor = {0.55f, 0.7f, 0.9f, 1};

        auto* sun = w.object("Sun")->addComponent<pf::Light>();
        sun->type = pf::LightType::Directional;
        sun->transform().setRotation(pf::euler(50, -30, 0));
        sun->color = {1, 0.95f, 0.85f, 1};
        r.ambientLight = {0.35f, 0.4f, 0.45f, 1};

        auto* waterObj = w.object("Water");
        waterObj->transform().setPosition({0, 0.5f, 0});
        auto* mainChild = w.object(water::kSurfaceChildName, waterObj);
        mainChild->setLayer(water::kWaterLayer);
        auto mesh = water::makeWaterPlane("fine water plane", kSize, kCells);
        mainChild->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
        renderer = mainChild->addComponent<pf::MeshRenderer>();
        mainChild->addComponent<pf::MeshCollider>()->mesh = mesh;
        w.object(water::kFarPlaneChildName, waterObj);
        w.object(water::kReflectionChildName, waterObj);
        w.object(water::kShorelineChildName, waterObj);
        // Between beginLoading() and awakeLoaded() the component exists but has not woken, so
        // typeIndex is already Waves3D when it does. Set after waking, the surface would have
        // started with its default type.
        w->beginLoading();
        surface = waterObj->addComponent<water::UndaraObject>();
        surface->typeIndex = int(water::SurfaceType::Waves3D);
        w->endLoading();
        w->awakeLoaded({waterObj});
        surface->currentWaterLevel = -1;
        // These values sit on the component until its updates feed them to the material, which is
        // why the constructor ends by running frames. A test that changes one later has to run
        // frames again before it reads M().
        surface->waveHeight = 0.4f;
        surface->detailHeight = 0.3f;
        surface->waveScale = 4;
        surface->detailScale = 0.15f;
        surface->flowSpeed = 0.4f;
        surface->flow_dir_degrees = 35;
        // Past the surface's start delay so the scales are fed, and far enough for offsets to move.
        w.frames(20, 0.02, 1);
    }
    pf::MaterialPtr M() const { return surface->surfaceMaterial(); }
};

// The height from nothing but the table and the material: if this matches the CPU query, the
// GLSL generated from the same table samples the same texels.
float heightFromTable(const pf::Material& M, Vec2 c, bool linear) {
    // Without a readable height texture the result is 0, which fails against the tall waves the
    // tests ask for instead of passing unnoticed.
    auto T = std::dynamic_pointer_cast<pf::Texture2D>(M.getTexture(water::kHeightTexture));
    if (!T) return 0;
    // Turns a texture coordinate into a texel index, dropping whole tiles: with 256 texels, 1.25
    // gives 320 and then 64. The sign survives, so -0.25 gives -64, and the second sample below
    // can hand getPixel() negative indices. The product is taken in double so that a large offset
    // does not blur the texel.
    auto idx = [](float v, int n) { return int(std::fmod(double(v) * n, double(n))); };
    auto red = [&](float u, float v) {
        // The stored red counts differently in the two colour spaces: linear converts it, gamma
        // multiplies it by a fixed factor. The caller's flag must therefore match the scene's
        // linearColorSpace.
        const float r = T->getPixel(idx(u, T->width()), idx(v, T->height())).r;
        return linear ? pf::toLinear(pf::Color(r, r, r, 1)).r : r * water::kGammaRedFactor;
    };
    float h = 0;
    // Each layer adds between 0 and its own height property. With a height of 0.4, samples of 0.3
    // and 0.4 add 0.28, while 0.8 and 0.6 are clamped to 1 and add the full 0.4. Clamping the sum
    // after the loop instead would give other heights.
    for (const water::HeightLayerMapping& m : water::kHeightLayers) {
        const Vec2 k = M.getTextureScale(m.scaleTexture);
        const float f = m.factor;
        const float s1 = red(c.x * k.x * f + M.getFloat(m.offsetA[0]), c.y * k.y * f + M.getFloat(m.offsetA[1]));
        // The second sample takes its offsets with the opposite sign, so the two slide against
        // each other. The half tile shift keeps them from reading the same texel when the offsets
        // are 0.
        const float s2 = red(c.x * k.x * f - M.getFloat(m.offsetB[0]) - 0.5f, c.y * k.y * f - M.getFloat(m.offsetB[1]) - 0.5f);
        h += pf::lerp(0.f, M.getFloat(m.heightProperty), pf::clamp01(s1 + s2));
    }
    // The projection factor applies once, to the sum of the layers.
    return h * M.getFloat(water::kHeightProjection);
}

Vec3 vertexWorld(const GlWaterScene& s, int ix, int iz) {
    // Index 0 maps to -5, 16 to 0 and 32 to +5 in the mesh's own space. The point is on the flat
    // plane, before any wave lifts it; callers add the height themselves.
    const float u = float(ix) / float(GlWaterScene::kCells), v = float(iz) / float(GlWaterScene::kCells);
    return s.renderer->transform().transformPoint({(u - 0.5f) * GlWaterScene::kSize, 0, (v - 0.5f) * GlWaterScene::kSize});
}

// ---- pure: the shared mapping -----------------------------------------------------------------

TEST(WaterGlMapping, TableReadsWhatTheCpuHeightQueryReads) {
    // Both colour spaces are tried, each with a scene of its own, because the red channel is
    // scaled by a different rule in each.
    for (bool linear : {false, true}) {
        GlWaterScene s(linear);
        ASSERT_TRUE(s.M());
        // With flat water both sides would be 0 and the comparison below would prove nothing.
        ASSERT_GT(s.M()->getFloat("_undara_DeepWaveHeight"), 0.1f);
        ASSERT_NE(s.M()->getFloat("_undara_uv3x"), 0.f) << "offsets must have moved for the check to mean much";
        float spread = 0;
        // Takes 7 rows of 11 vertices, 77 in all, and stays off the rim at indices 0 and 32.
        for (int iz = 1; iz < GlWaterScene::kCells; iz += 5)
            for (int ix = 1; ix < GlWaterScene::kCells; ix += 3) {
                const Vec3 p = vertexWorld(s, ix, iz);
                const Vec2 uv(float(ix) / GlWaterScene::kCells, float(iz) / GlWaterScene::kCells);
                // The query gets a world point and the table a uv, both from the same grid index.
                // A mistake in how the query turns a position into a uv therefore shows up here as
                // well as one in the sampling.
                const float cpu = s.module->UndaraGetHeight(p, "height");
                const float table = heightFromTable(*s.M(), uv, linear);
                EXPECT_NEAR(table, cpu, 1e-4f) << "vertex " << ix << "," << iz << (linear ? " linear" : " gamma");
                // Holds the greatest height found, starting from 0, not the gap between highest
                // and lowest.
                spread = std::max(spread, cpu);
            }
        EXPECT_GT(spread, 0.2f) << "the waves should be tall enough to tell layers apart";
    }
}

TEST(WaterGlMapping, GeneratedGlslNamesEveryTableEntryAndVariantsFollowShaderNames) {
    // Works on the source text alone, so it needs no GL context. The search below wants the exact
    // form "uniform float name;", and a change of spacing or precision qualifier in the generator
    // would fail it.
    const std::string vs = water::waterVertexSource({});
    for (const auto& m : water::kHeightLayers)
        for (const char* n : {m.offsetA[0], m.offsetA[1], m.offsetB[0], m.offsetB[1], m.heightProperty})
            EXPECT_NE(vs.find(std::string("uniform float ") + n + ";"), std::string::npos) << n;
    // The loop above does not cover the table's scale textures, so their tiling uniforms are
    // looked up here by name.
    EXPECT_NE(vs.find("_Surface1_ST"), std::string::npos);
    EXPECT_NE(vs.find("_WaveLargeTex_ST"), std::string::npos);

    struct Case {
        const char* name;
        // The first flag is the value waterProgramVariant() should return. The other two are
        // compared only when it is true, so their values in the rows for other shaders do not
        // matter.
        bool surface, under, flat;
    };
    // The rows mix tiers with the two sides of the surface: "under" in a name asks for the
    // underwater variant, "ios" or "android" for the flat one, and water_under_android for both at
    // once. Effect planes, particles and Diffuse must be turned down.
    const Case cases[] = {
        {"Undara2/water_basic", true, false, false},        {"Undara2/water_under_pro_dx11", true, true, false},
        {"Undara2/waterscale_basic", true, false, false},   {"Undara2/water_ios", true, false, true},
        {"Undara2/water_under_android", true, true, true},  {"Undara2/effect_refractPlane", false, false, false},
        {"Undara2/particle_Alpha_4", false, false, false},  {"Diffuse", false, false, false},
    };
    for (const Case& c : cases) {
        // A new variant for each row, so flags set for one name cannot carry over to the next.
        water::WaterProgramVariant v;
        EXPECT_EQ(water::waterProgramVariant(c.name, v), c.surface) << c.name;
        if (!c.surface) continue;
        EXPECT_EQ(v.underWater, c.under) << c.name;
        EXPECT_EQ(v.flat, c.flat) << c.name;
        // Relies on main() having registered the water classes before the tests run.
        EXPECT_TRUE(pf::findProgram(c.name)) << "registered by water::registerClasses(): " << c.name;
    }
    // The camera's effect planes of every tier draw as a capped tint, never as a lit card.
    for (const char* n : {"Undara2/effect_refractPlane", "Undara2/effect_refractPlane_basic", "Undara2/effect_refractPlane_dx11",
                          "Undara2/effect_refraction", "Undara2/effect_refraction_mobile"})
        EXPECT_TRUE(pf::findProgram(n)) << n;
}

// ---- the noise textures -----------------------------------------------------------------------

TEST(WaterGlTextures, SeededTilingAndComplete) {
    // Two sets from one seed and one from another: the first pair must agree byte for byte, and
    // the third must differ in its waves.
    auto a = water::makeWaterTextures(7), b = water::makeWaterTextures(7), c = water::makeWaterTextures(8);
    // The order of this list matters below, where images are picked by index: the wave height at
    // 0, the caustic frames from 3, and the sprites after the last of them.
    const std::vector<std::string> names = water::waterTextureNames();
    ASSERT_EQ(a.size(), names.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].name, names[i]);
    EXPECT_EQ(a[0].name, water::kWaveTextureName);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].image.rgba, b[i].image.rgba) << a[i].name << ": same seed";
    EXPECT_NE(a[0].image.rgba, c[0].image.rgba) << "another seed, other waves";

    // The height wraps without a seam: across the edge it steps no more than inside.
    const pf::Image& h = a[0].image;
    // The extremes start at the wrong ends (lowest 255, highest 0) so that the first pixel
    // replaces both.
    int inner = 0, edge = 0, lo = 255, hi = 0;
    for (int y = 0; y < h.height; ++y) {
        // Takes the largest red step between neighbours along a row. The wrap from the last column
        // to the first is then held to the same measure, which covers the left-right seam.
        for (int x = 1; x < h.width; ++x) inner = std::max(inner, std::abs(h.pixel(x, y)[0] - h.pixel(x - 1, y)[0]));
        edge = std::max(edge, std::abs(h.pixel(0, y)[0] - h.pixel(h.width - 1, y)[0]));
        for (int x = 0; x < h.width; ++x) lo = std::min<int>(lo, h.pixel(x, y)[0]), hi = std::max<int>(hi, h.pixel(x, y)[0]);
    }
    // Two grey levels of slack: if the steepest inner step is 9, the step across the edge may be
    // 11.
    EXPECT_LE(edge, inner + 2);
    EXPECT_EQ(lo, 0) << "stretched to the full range";
    EXPECT_EQ(hi, 255);
    EXPECT_NE(a[3].image.rgba, a[4].image.rgba) << "caustic frames move";

    // Caustics loop: the last frame steps into the first no further than one frame to the next,
    // and each frame has dark cells and bright folds.
    auto frameStep = [&](size_t i, size_t j) {
        // Adds up the red differences of two frames, one byte in every four. Reds of 10 and 200
        // against 30 and 190 give 20 + 10 = 30. Both images must have the same size, since the
        // first one's length bounds the loop.
        long sum = 0;
        for (size_t k = 0; k < a[i].image.rgba.size(); k += 4) sum += std::abs(a[i].image.rgba[k] - a[j].image.rgba[k]);
        return sum;
    };
    const size_t first = 3, last = 3 + water::kCausticFrames - 1;
    // The closing step may be half as large again as an ordinary one: if frames 0 and 1 differ by
    // 1000, the last and the first may differ by up to 1500. Multiplying before dividing keeps the
    // whole-number result from rounding down early.
    EXPECT_LE(frameStep(last, first), frameStep(first, first + 1) * 3 / 2);
    // Frames half a loop apart must differ more than neighbours do. Unrelated noise in each frame
    // would make the two sums about equal.
    EXPECT_GT(frameStep(first, first + water::kCausticFrames / 2), frameStep(first, first + 1)) << "they move, not flicker";
    for (size_t i = first; i <= last; ++i) {
        int dark = 0, bright = 0;
        const pf::Image& c = a[i].image;
        // Each comparison adds 0 or 1. Reds from 20 to 200 count in neither total.
        for (size_t k = 0; k < c.rgba.size(); k += 4) dark += c.rgba[k] < 20, bright += c.rgba[k] > 200;
        const int px = c.width * c.height;
        // For a frame of 256 by 256 this means over 16384 dark pixels, and between 1310 and 21845
        // bright ones. The upper limit catches a pattern that has washed out.
        EXPECT_GT(dark, px / 4) << a[i].name;
        EXPECT_GT(bright, px / 50) << a[i].name;
        EXPECT_LT(bright, px / 3) << a[i].name;
    }

    // Sprites: white, shaped by alpha, nothing at the border (so clamped quads show no square).
    for (size_t i = last + 1; i < a.size(); ++i) {
        const pf::Image& sp = a[i].image;
        int border = 0, shown = 0;
        for (int y = 0; y < sp.height; ++y)
            for (int x = 0; x < sp.width; ++x) {
                const uint8_t* p = sp.pixel(x, y);
                // The bitwise and is 255 only when all three channels are: a single 254 would
                // bring it down to 254.
                EXPECT_EQ(p[0] & p[1] & p[2], 255) << a[i].name;
                // Keeps the highest alpha found on the four outer edges; one faint border pixel is
                // enough to fail the check after the loops.
                if (x == 0 || y == 0 || x == sp.width - 1 || y == sp.height - 1) border = std::max<int>(border, p[3]);
                shown += p[3] > 64;
            }
        EXPECT_EQ(border, 0) << a[i].name;
        EXPECT_GT(shown, sp.width * sp.height / 20) << a[i].name;
    }
    const pf::Image& ring = a[last + 2].image;
    // The ring is picked by position, two places after the last caustic frame. If the list is
    // reordered, this stops the test before another sprite is measured as a ring.
    ASSERT_EQ(a[last + 2].name, water::kRingSpriteName);
    EXPECT_LT(ring.pixel(ring.width / 2, ring.height / 2)[3], 10) << "a ring is open in the middle";
    const pf::Image& soft = a[last + 1].image;
    EXPECT_GT(soft.pixel(soft.width / 2, soft.height / 2)[3], 230) << "a soft dot is full in the middle";
}

TEST(WaterGlTextures, FilesRoundTripIntoTheLibraryAndMissingOnesAreMade) {
    // The process id keeps test runs going on at the same time out of each other's folder, and the
    // folder is emptied before use so that old files cannot stand in for missing ones.
    const fs::path dir = fs::temp_directory_path() / ("wp-water-tex-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_TRUE(water::writeWaterTextures(dir.string()));
    EXPECT_TRUE(fs::exists(dir / "Undara_caustic_07.png"));
    // Leaves one gap in a complete set, so the load below has to take both paths: reading files
    // and making an image.
    fs::remove(dir / (std::string(water::kFoamTextureName) + ".png"));

    wpt::TestWorld w;
    // Cleared just before the load, so that the message found afterwards comes from it.
    pf::log::clear();
    // The result counts the textures read from files, hence one less than the list although the
    // library ends up with the full set.
    EXPECT_EQ(water::loadWaterTextures(w->rendering(), dir.string()), int(water::waterTextureNames().size()) - 1);
    EXPECT_TRUE(pf::log::contains("Undara_foam.png")) << "the missing file is named";
    // Made with the default seed, as the files were. The loop includes the foam, so the image made
    // to fill the gap has to match this set too.
    auto made = water::makeWaterTextures();
    for (const auto& t : made) {
        auto tex = std::dynamic_pointer_cast<pf::Texture2D>(w->rendering().findTexture(t.name));
        ASSERT_TRUE(tex) << t.name;
        ASSERT_EQ(tex->width(), t.image.width);
        // Compares one texel off the diagonal, at the same column and row on both sides, so that a
        // load that flips or transposes the image is likely to show.
        EXPECT_FLOAT_EQ(tex->getPixel(5, 9).r, float(t.image.pixel(5, 9)[0]) / 255.f) << t.name;
        // Waves, foam and caustics tile and so must repeat. Sprites are drawn on single quads,
        // where repeating would let one edge bleed into the opposite one.
        const bool sprite = std::find(water::kSpriteNames.begin(), water::kSpriteNames.end(), t.name) != water::kSpriteNames.end();
        EXPECT_EQ(tex->wrapMode, sprite ? pf::TextureWrapMode::Clamp : pf::TextureWrapMode::Repeat) << t.name;
    }
    fs::remove_all(dir);
}

// ---- GL frames --------------------------------------------------------------------------------

class WaterGlFrame : public wpt::GlSuite {};

TEST_F(WaterGlFrame, PoolMatchesTheReference) {
    GlWaterScene s;
    gl::GlRenderer r(*context_);
    ASSERT_TRUE(r.ok());
    // Cleared after the renderer is made, so that only messages from this render count. A program
    // that does not compile shows up as "failed" in the log.
    pf::log::clear();
    r.render(s.w.world());
    EXPECT_FALSE(pf::log::contains("failed")) << "the water program compiles";
    // One list with one entry: the far plane, reflection and shoreline children carry no renderer
    // here, so the pool is the only thing to draw. The size is asserted first because the next
    // line indexes into the list.
    ASSERT_EQ(r.lastFrame().drawn.size(), 1u);
    EXPECT_EQ(r.lastFrame().drawn[0].size(), 1u);
    pf::Image frame = r.screenshot();

    const std::string ref = std::string(WP_SOURCE_DIR) + "/tests/water/data/gl/water.png";
    wpt::expectMatchesReference(frame, ref, "wp-water-gl");
}

// The water's own vertex program with a fragment that writes the displaced height as colour,
// seen straight from above: each vertex's pixel must hold what the CPU query says there.
TEST_F(WaterGlFrame, GpuDisplacementMatchesTheCpuHeightQuery) {
    GlWaterScene s;
    const char* debugName = "WaterGlTest/height";
    // Heights outside 0 to 4 m are clamped by the shader and could not be read back. The same
    // constant is used to decode them below.
    const float range = 4;  // metres encoded over two channels
    // The height is split over two bytes because one alone would give steps of about 16 mm. At 0.5
    // m, t is 31.875: red stores 31 and green 0.875, or byte 223. Decoding gives (31 + 223 / 255)
    // / 255 x 4, which is 0.5 again. Blue stays 0, which marks the pixel as water.
    const std::string fs = std::string("#version 300 es\nprecision highp float;\nin float v_height;\nout vec4 o_color;\n") +
                           "void main() { float t = clamp(v_height / " + std::to_string(range) +
                           ", 0.0, 1.0) * 255.0; o_color = vec4(floor(t) / 255.0, fract(t), 0.0, 1.0); }\n";
    // The program and the shader share one name, which is how the material gets this program. The
    // vertex source is the water's own, so the real displacement is what gets measured.
    pf::registerProgram(debugName, water::waterVertexSource({}), fs);
    auto shader = s.w->rendering().registerShader(debugName, {}, pf::renderQueue::Geometry);
    auto dbg = pf::Material::create(shader, "height debug");
    // Gives the debug material the offsets, scales and heights of the real one. Without this copy
    // the vertex program would displace by other values than the query reads.
    dbg->copyPropertiesFrom(*s.M());
    s.surface->setEnabled(false);  // keep the values as they are now
    s.renderer->setSharedMaterial(dbg);

    // Straight down, orthographic, one pixel per (kSize / 120) metres.
    s.camera->orthographic = true;
    // Half the view's height: 10 m fill the 120 rows, and the 160 columns span about 13.3 m, so
    // the whole pool is in view.
    s.camera->orthographicSize = GlWaterScene::kSize / 2;
    s.camera->transform().setPosition({0, 20, 0});
    s.camera->transform().setEulerAngles({90, 0, 0});
    // Full blue marks pixels no water covered, as the height shader writes none.
    s.camera->backgroundColor = {0, 0, 1, 1};
    gl::GlRenderer r(*context_);
    r.render(s.w.world());
    pf::Image img = r.screenshot();
    // Read after the camera has been moved and made orthographic, so that it is the same transform
    // the frame was drawn with.
    const pf::Mat4 vp = s.camera->projectionMatrix() * s.camera->worldToCameraMatrix();

    int checked = 0;
    float maxErr = 0;
    // Takes 8 rows of 10 vertices, 80 in all, and keeps at least two cells off the rim, where the
    // pixel of a vertex might fall on the background.
    for (int iz = 2; iz < GlWaterScene::kCells - 1; iz += 4)
        for (int ix = 2; ix < GlWaterScene::kCells - 1; ix += 3) {
            const Vec3 p = vertexWorld(s, ix, iz);
            const float cpu = s.module->UndaraGetHeight(p, "height");
            // Where the displaced vertex lands on screen (height changes nothing from above).
            pf::Vec4 clip = vp * pf::Vec4(p.x, p.y + cpu, p.z, 1);
            // Maps clip space from -1..1 to pixels. The vertex with ix 8 is at x = -2.5 m, which
            // is -0.375 in clip space and lands at about column 50.
            const int px = int(std::floor((clip.x / clip.w * 0.5f + 0.5f) * 160.f));
            const int py = int(std::floor((clip.y / clip.w * 0.5f + 0.5f) * 120.f));
            ASSERT_TRUE(px >= 0 && px < 160 && py >= 0 && py < 120);
            // Clip space counts upwards and image rows count from the top, so the row is turned
            // over.
            const uint8_t* c = img.pixel(px, 119 - py);
            ASSERT_NE(c[2], 255) << "water drawn at " << ix << "," << iz;
            const float gpu = (float(c[0]) + float(c[1]) / 255.f) / 255.f * range;
            maxErr = std::max(maxErr, std::abs(gpu - cpu));
            // Pixel centres sit within a pixel of the vertex; heights step between texels.
            EXPECT_NEAR(gpu, cpu, 0.06f) << "vertex " << ix << "," << iz;
            ++checked;
        }
    // Keeps the test from passing on a handful of vertices if the grid or the loop steps change.
    EXPECT_GT(checked, 50);
    // Programs are registered outside the scene, so the scene's end would not remove this one.
    pf::unregisterProgram(debugName);
}

// ---- caustics and splashes, as the game's content makes them -------------------------------------

const fs::path kGame = fs::path(WP_SOURCE_DIR) / "game";

void registerGameTemplate(pf::World& w, const char* name) {
    pf::Json j;
    std::string err;
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but
    // carries on without the template.
    ASSERT_TRUE(pf::readJsonFile(kGame / "templates" / (std::string(name) + ".json"), name, j, err)) << err;
    ASSERT_TRUE(w.scenes().registerTemplate(name, j, name));
}

pf::MeshRenderer* tiledBox(wpt::TestWorld& w, const char* name, Vec3 pos, Vec3 size, int layer) {
    auto* o = w.object(name);
    o->transform().setPosition(pos);
    // The cube mesh is scaled to the wanted size. The floor, centred at y = -2.25 and 0.5 high,
    // has its top at -2.
    o->transform().setLocalScale(size);
    o->setLayer(layer);
    o->addComponent<pf::MeshFilter>()->setSharedMesh(w->rendering().findMesh("Cube"));
    auto* r = o->addComponent<pf::MeshRenderer>();
    // Looks up "Diffuse" by name, so the scene must have registered that shader first. Each box
    // gets a material of its own.
    auto m = pf::Material::create(w->rendering().findShader("Diffuse"), std::string(name) + " tiles");
    m->setColor("_Color", pf::Color(0.25f, 0.5f, 0.65f, 1));
    r->setSharedMaterial(m);
    return r;
}

// A small empty pool seen from its rim: floor and walls on layer 12, lit by the sun and by the
// caustic light pool laid out around the pool's centre, as the water park sets it up.
struct CausticPool {
    wpt::TestWorld w{99};
    water::fx_causticModule* caustics = nullptr;

    CausticPool() {
        auto& r = w->rendering();
        // Registered before the boxes are made, as tiledBox() looks this shader up.
        r.registerShader("Diffuse", {pf::ShaderProperty::makeColor("_Color", pf::Color(1, 1, 1, 1)),
                                     pf::ShaderProperty::makeTexture("_MainTex")});
        water::loadWaterTextures(r, "");
        water::registerWaterAssets(r);
        registerGameTemplate(w.world(), "CausticLight");
        r.ambientLight = {0.3f, 0.35f, 0.4f, 1};

        auto* mo = w.object(water::kModuleObjectName);
        auto* module = mo->addComponent<water::UndaraModule>();
        module->causticObjectNum = 12;
        auto* centre = w.object("PoolCentre");
        centre->transform().setPosition({0, 0, 0});
        module->setTrack = centre;

        // The water's collider only: the surface the lights find their height from.
        auto* waterObj = w.object("Water");
        auto* main = w.object(water::kSurfaceChildName, waterObj);
        main->setLayer(water::kWaterLayer);
        // A single cell is enough, as this plane is flat and serves only as a collider. It lies at
        // y = 0, which puts 2 m of water over the floor.
        auto plane = water::makeWaterPlane("caustic pool plane", 8, 1);
        main->addComponent<pf::MeshCollider>()->mesh = plane;
        w->beginLoading();
        waterObj->addComponent<water::UndaraObject>()->typeIndex = int(water::SurfaceType::FlatPlane);
        w->endLoading();
        w->awakeLoaded({waterObj});

        // The inner faces of the walls stand at z = 4 and x = 4, on the edges of the 8 m water
        // plane. They reach up to y = 0.5, so a strip of wall shows above the surface.
        tiledBox(w, "Floor", {0, -2.25f, 0}, {8, 0.5f, 8}, 12);
        tiledBox(w, "Back wall", {0, -1, 4.25f}, {8, 3, 0.5f}, 12);
        tiledBox(w, "Side wall", {4.25f, -1, 0}, {0.5f, 3, 8}, 12);

        auto* sunObj = w.object("Sun");
        sunObj->transform().setRotation(pf::euler(55, -30, 0));
        auto* sun = sunObj->addComponent<pf::Light>();
        sun->type = pf::LightType::Directional;
        sun->intensity = 0.8f;

        auto* co = w.object(water::kCausticModuleObjectName);
        // The module is 60 units from the pool, well beyond its causticRange of 16. Lights can
        // therefore only reach the pool by being laid out round PoolCentre.
        co->transform().setPosition({0, 0, -60});
        caustics = co->addComponent<water::fx_causticModule>();
        caustics->causticObject = pf::TemplateRef("CausticLight");
        caustics->sceneLightObject = sunObj;
        caustics->causticRange = 16;
        caustics->causticFPS = 16;
        // Bit 12 stands for layer 12, where the floor and walls are. A box moved to another layer
        // needs this mask changed with it.
        caustics->useTheseLayers = 1u << 12;
        caustics->causticTint = {0.75f, 0.95f, 1, 1};
        // Added in frame order, since the loop only runs smoothly in sequence. The textures were
        // loaded at the top of the constructor, and the names would find nothing before that.
        for (int i = 0; i < water::kCausticFrames; ++i) caustics->causticFrames.push_back(r.findTexture(water::causticTextureName(i)));

        auto* cam = w.object("Main Camera");
        cam->tag = "MainCamera";
        auto* camera = cam->addComponent<pf::Camera>();
        camera->backgroundColor = {0.55f, 0.7f, 0.9f, 1};
        cam->transform().setPosition({-3, 1.5f, -5});
        // Aimed after it is placed, as the direction depends on the position.
        cam->transform().lookAt({0.5f, -2, 1});
        // Past every light's first height sample and layout.
        w.frames(90, 0.02, 1);
    }
};

TEST_F(WaterGlFrame, CausticsRippleOnThePoolFloorAndWalls) {
    CausticPool p;
    gl::GlRenderer r(*context_);
    ASSERT_TRUE(r.ok());
    pf::log::clear();
    r.render(p.w.world());
    EXPECT_FALSE(pf::log::contains("failed"));
    pf::Image frame = r.screenshot();

    // Lit through the cookie: bright folds and dark cells side by side on the floor, where the
    // sun alone would give one even shade.
    int bright = 0, dim = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 40; x < 120; ++x) {
            // The window is 80 by 50 pixels in the lower half of the image, 4000 in all. Greens
            // from 150 to 200 count as neither bright nor dim, so an even shade cannot satisfy
            // both checks.
            const int g = frame.pixel(x, y + 50)[1];
            bright += g > 200, dim += g < 150;
        }
    EXPECT_GT(bright, 100);
    EXPECT_GT(dim, 100);
    wpt::expectMatchesReference(frame, std::string(WP_SOURCE_DIR) + "/tests/water/data/gl/caustics.png", "wp-water-caustics");

    // A few frames on, the pattern has moved.
    p.w.frames(6, 0.02, 1);
    // Six frames are 0.12 s, nearly two caustic frames at 16 a second, so at least one change of
    // cookie falls in between.
    r.render(p.w.world());
    const pf::ImageDiff d = pf::compareImages(r.screenshot(), frame, 24);
    // At 160 by 120, more than 960 of the 19200 pixels have to differ.
    EXPECT_GT(d.differing, d.pixels / 20) << "the caustics ripple";
}

// The module's shared effect systems from the game's templates, over the wavy pool: an object
// dropping fast into the water throws a splash with drops and sends out rings.
TEST_F(WaterGlFrame, SplashAndRingsMatchTheReference) {
    GlWaterScene s;
    pf::World& w = s.w.world();
    for (const char* t : {"Undara_fx_bubbles", "Undara_fx_rings", "Undara_fx_ringfoam", "Undara_fx_splash",
                          "Undara_fx_splashdrops"})
        registerGameTemplate(w, t);
    water::registerWaterAssets(w.rendering());
    auto* fx = s.module->gameObject().addComponent<water::UndaraModuleFX>();
    // The templates, this parent object and the lists below all have to be in place before
    // fx->start() makes the systems.
    s.w.object(water::kParticleParentName, &s.module->gameObject());
    fx->effectsSystems = {"Undara_fx_bubbles", "Undara_fx_rings", "Undara_fx_ringfoam", "Undara_fx_splash",
                          "Undara_fx_splashdrops"};
    // Goes with the list above, entry by entry.
    fx->clampIndex = {2, 1, 1, 0, 0};
    fx->start();  // the module already started: make the systems now
    // Run again after the FX component, so that the module starts with the finished systems beside
    // it.
    s.module->start();

    auto* diver = s.w.object("Diver");
    diver->transform().setPosition({0, 2.5f, 0});
    auto emitter = [&](int system, std::vector<water::Und_FX_Rules> rules, std::vector<float> data, float every,
                       pf::Vec2 num, pf::Vec2 size, float push) {
        auto* e = diver->addComponent<water::fx_EffectObject>();
        // Counts from 1, while fx->system() counts from 0: the emitters for 4, 5 and 2 feed
        // system(3), system(4) and system(1), which are splash, drops and rings.
        e->systemIndex = system;
        e->effectRule = rules;
        // The rules are stored twice, as values and as numbers, and the two lists must stay in
        // step. effectData likewise holds one number per rule, in the same order.
        for (auto r : rules) e->ruleIndex.push_back(int(r));
        e->effectData = data;
        e->emitSpeed = every;
        e->emitNum = num;
        e->effectSize = size;
        e->emitAtWaterLevel = true;
        e->speedThreshold = 5;
        e->directionMultiplier = push;
    };
    using R = water::Und_FX_Rules;
    // Emits only while moving faster than 2.5 and within 0.9 m of the surface, above or below. The
    // diver's 6 m/s passes the speed rule, and its last ten steps or so are inside the band.
    emitter(4, {R::speedIsGreater, R::waterDepthLess, R::waterDepthGreater}, {2.5f, 0.9f, -0.9f}, 0.08f, {3, 5},
            {0.5f, 0.8f}, 4);
    emitter(5, {R::speedIsGreater, R::waterDepthLess, R::waterDepthGreater}, {2.5f, 0.9f, -0.9f}, 0.05f, {8, 14},
            {0.15f, 0.3f}, 6);
    // There is no speed rule here, so rings keep coming while the diver floats at rest, after
    // splash and drops have stopped.
    emitter(2, {R::waterDepthLess, R::waterDepthGreater}, {1.2f, -0.4f}, 0.3f, {1, 1}, {1.2f, 1.6f}, 0);
    // Falling at 6 m/s into the surface (at 0.5), then floating just under it.
    while (diver->transform().position().y > 0.3f) {
        // The step uses the same 0.02 s as the frame below, which is what makes the speed 6 m/s.
        // Each step is 0.12 m, so after 19 of them the diver stops at y = 0.22.
        diver->transform().setPosition(diver->transform().position() - Vec3(0, 6 * 0.02f, 0));
        s.w.frame(0.02, 1);
    }
    s.w.frames(20, 0.02, 1);
    // Checked for null before the counts below use the pointers.
    ASSERT_TRUE(fx->system(3) && fx->system(4) && fx->system(1));
    EXPECT_GT(fx->system(3)->particleCount(), 0) << "splash";
    EXPECT_GT(fx->system(4)->particleCount(), 5) << "drops";
    EXPECT_GT(fx->system(1)->particleCount(), 0) << "rings";

    // Close by, looking down on the spot.
    s.camera->transform().setPosition({0.4f, 3.2f, -4});
    s.camera->transform().lookAt({0, 1, 0.5f});
    gl::GlRenderer r(*context_);
    ASSERT_TRUE(r.ok());
    r.render(w);
    // Shows that particles reached the renderer as well as being alive in their systems.
    EXPECT_GE(r.lastFrame().particles, 10);
    wpt::expectMatchesReference(r.screenshot(), std::string(WP_SOURCE_DIR) + "/tests/water/data/gl/splash.png", "wp-water-splash");
}

}  // namespace
