// Shaders, materials, renderer material instances, textures, libraries and field codecs.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/Texture.h"
#include "support/TestWorld.h"

namespace {

using pf::Color;
using pf::ShaderProperty;
using pf::Vec2;
using pf::Vec4;

// Follows property values from shader defaults through materials, renderer clones, JSON libraries
// and scene fields, then checks how Texture2D stores, samples and converts colours. RenderMaterial
// registers one shader in SetUp, and its tests build materials on it to see which reads come from
// the material and which fall back to the shader. The field test passes a NoObjects context, which
// finds no game object and reports the world in target, null until a test sets it. RenderTexture's
// grid() gives each texel a distinct red value and texel() turns a colour back into that number,
// so wrapping and block writes can be checked by index.
struct NoObjects : pf::ReadContext {
    pf::World* target = nullptr;
    pf::GameObject* findObject(std::string_view) override { return nullptr; }
    pf::World* world() override { return target; }
};

void expectColor(const Color& a, const Color& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.r, b.r, eps);
    EXPECT_NEAR(a.g, b.g, eps);
    EXPECT_NEAR(a.b, b.b, eps);
    EXPECT_NEAR(a.a, b.a, eps);
}

class RenderMaterial : public ::testing::Test {
protected:
    void SetUp() override {
        // The Transparent queue differs from the Geometry queue that shaders registered without
        // one get, so tests can tell whether a material follows its shader.
        water = w->rendering().registerShader(
            "Test/Water",
            {ShaderProperty::makeColor("_Color", {1, 0, 0, 1}), ShaderProperty::makeFloat("_Glossiness", 0.5f),
             ShaderProperty::makeVector("_Dir", {1, 2, 3, 4}), ShaderProperty::makeTexture("_MainTex")},
            pf::renderQueue::Transparent);
    }
    wpt::TestWorld w;
    pf::ShaderPtr water;
};

TEST_F(RenderMaterial, ValuesReadBackAndUnsetOnesComeFromTheShader) {
    auto m = pf::Material::create(water, "Pool");
    expectColor(m->getColor("_Color"), {1, 0, 0, 1});
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.5f);
    EXPECT_EQ(m->getVector("_Dir"), Vec4(1, 2, 3, 4));
    EXPECT_EQ(m->getTexture("_MainTex"), nullptr);
    // Reading a name that is neither declared nor set is no error: floats give 0 and colours give
    // clear.
    EXPECT_FLOAT_EQ(m->getFloat("_Undeclared"), 0.f);
    expectColor(m->getColor("_Undeclared"), Color::clear());

    auto tex = std::make_shared<pf::Texture2D>(2, 2);
    m->setColor("_Color", {0.1f, 0.2f, 0.3f, 0.4f});
    m->setFloat("_Glossiness", 0.062f);
    m->setVector("_Dir", {0, 0, 1, 0});
    m->setTexture("_MainTex", tex);
    m->setTextureOffset("_MainTex", {0.25f, -3});
    // The shader does not declare _Surface1; a material keeps scale and offset for such a name
    // too, with the unset half at its default.
    m->setTextureScale("_Surface1", {4, 0});
    expectColor(m->color(), {0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.062f);
    EXPECT_EQ(m->getVector("_Dir"), Vec4(0, 0, 1, 0));
    EXPECT_EQ(m->mainTexture(), tex);
    EXPECT_EQ(m->mainTextureOffset(), Vec2(0.25f, -3));
    EXPECT_EQ(m->mainTextureScale(), Vec2(1, 1)) << "setting the offset leaves the scale at its default";
    EXPECT_EQ(m->getTextureScale("_Surface1"), Vec2(4, 0));
    EXPECT_EQ(m->getTextureOffset("_Surface1"), Vec2(0, 0));

    EXPECT_TRUE(m->hasProperty("_Glossiness")) << "declared by the shader";
    EXPECT_FALSE(m->hasProperty("_Phase"));
    // The shader does not declare _Phase, so storing a value is what makes hasProperty true.
    m->setFloat("_Phase", 2);
    EXPECT_TRUE(m->hasProperty("_Phase")) << "set on the material";
    EXPECT_EQ(m->renderQueue(), pf::renderQueue::Transparent);
    m->setRenderQueue(1998);
    EXPECT_EQ(m->renderQueue(), 1998);
    // -1 removes the override, and the queue is taken from the shader again.
    m->setRenderQueue(-1);
    EXPECT_EQ(m->renderQueue(), pf::renderQueue::Transparent);
}

TEST_F(RenderMaterial, ShaderChangeKeepsValuesAndReadsNewDefaults) {
    auto under = w->rendering().registerShader("Test/Under", {ShaderProperty::makeFloat("_Depth", 7)});
    auto m = pf::Material::create(water);
    // Values are kept on the material by name, so this one survives the switch to a shader that
    // does not declare it, while _Depth, never set here, reads the new shader's 7.
    m->setFloat("_Glossiness", 0.9f);
    m->setShader(under);
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.9f);
    EXPECT_FLOAT_EQ(m->getFloat("_Depth"), 7.f);
    // No queue was set on the material, so it moves with the shader from Transparent to Geometry.
    EXPECT_EQ(m->renderQueue(), pf::renderQueue::Geometry);
}

TEST_F(RenderMaterial, CopyPropertiesTakesValuesAndTransformsButKeepsShaderAndName) {
    auto far = w->rendering().registerShader("Test/Far");
    auto src = pf::Material::create(water, "M");
    src->setFloat("_DepthAmt", 3);
    src->setColor("_HighColor", {0, 1, 0, 1});
    src->setTextureScale("_Surface2", {2, 2});
    auto dst = pf::Material::create(far, "F");
    // Set on the destination only, to tell replacing the values from merging them.
    dst->setFloat("_Only", 1);
    dst->copyPropertiesFrom(*src);
    EXPECT_EQ(dst->shader(), far);
    EXPECT_EQ(dst->name, "F");
    EXPECT_FLOAT_EQ(dst->getFloat("_DepthAmt"), 3.f);
    expectColor(dst->getColor("_HighColor"), {0, 1, 0, 1});
    EXPECT_EQ(dst->getTextureScale("_Surface2"), Vec2(2, 2));
    EXPECT_FALSE(dst->hasFloat("_Only")) << "the copy replaces the values, as a full property copy";
    // Independent afterwards.
    dst->setTextureScale("_Surface2", dst->getTextureScale("_Surface2") * 3.f);
    // The destination's scale is now 2 * 3 = 6; the source would show it too if the two shared
    // storage.
    EXPECT_EQ(src->getTextureScale("_Surface2"), Vec2(2, 2));
}

TEST_F(RenderMaterial, WriteCountCountsEverySetVersionOnlyChanges) {
    auto m = pf::Material::create(water);
    // The two counters answer different questions: writeCount goes up on every set call, version
    // only when a stored value comes to differ from what was read before. Four sets below give +4
    // and +1, since the second _A repeats 1 and both offsets equal the default of (0, 0).
    uint64_t w0 = m->writeCount(), v0 = m->version();
    m->setFloat("_A", 1);
    m->setFloat("_A", 1);
    m->setTextureOffset("_MainTex", {0, 0});  // equal to the default, but a first store
    m->setTextureOffset("_MainTex", {0, 0});
    EXPECT_EQ(m->writeCount(), w0 + 4);
    EXPECT_EQ(m->version(), v0 + 1) << "only the first _A store changed a value";
}

TEST_F(RenderMaterial, RendererCloneOnFirstMaterialAccessOnly) {
    auto shared = pf::Material::create(water, "Surface");
    shared->setFloat("_Glossiness", 0.25f);
    auto* a = w.object("A")->addComponent<pf::MeshRenderer>();
    // A second renderer on the same material shows that cloning for one leaves the other on the
    // original.
    auto* b = w.object("B")->addComponent<pf::MeshRenderer>();
    a->setSharedMaterial(shared);
    b->setSharedMaterial(shared);

    // Checked before material() is called, because sharedMaterial() does not clone but material()
    // does.
    EXPECT_EQ(a->sharedMaterial(), shared);
    EXPECT_FALSE(a->ownsMaterial());
    pf::MaterialPtr inst = a->material();
    ASSERT_NE(inst, nullptr);
    EXPECT_NE(inst, shared);
    EXPECT_EQ(inst->name, "Surface (Instance)");
    EXPECT_FLOAT_EQ(inst->getFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(a->material(), inst) << "the clone is made once";
    EXPECT_EQ(a->sharedMaterial(), inst) << "after cloning, the renderer's shared slot is the clone";

    // A write to the clone must not reach the shared material, which b still uses.
    inst->setFloat("_Glossiness", 1);
    EXPECT_FLOAT_EQ(shared->getFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(b->sharedMaterial(), shared);

    // A new shared material is cloned again on the next access; an assigned one is not.
    auto other = pf::Material::create(water, "Other");
    // Assigning a shared material drops the earlier clone, so the next material() call makes a new
    // one. setMaterial instead hands the renderer the material as its own, and material() returns
    // that same object.
    a->setSharedMaterial(other);
    EXPECT_NE(a->material(), other);
    a->setMaterial(other);
    EXPECT_EQ(a->material(), other);

    // With no material assigned there is nothing to clone, and both accessors return null.
    auto* none = w.object("C")->addComponent<pf::MeshRenderer>();
    EXPECT_EQ(none->material(), nullptr);
    EXPECT_EQ(none->sharedMaterial(), nullptr);
}

TEST_F(RenderMaterial, MissingShaderGivesNoneAndLogs) {
    // Emptied first so that contains() can only match messages logged by the calls below.
    pf::log::clear();
    EXPECT_EQ(w->rendering().findShader("Undara2/water_pro_dx11"), nullptr);
    EXPECT_TRUE(pf::log::contains("Undara2/water_pro_dx11"));
    EXPECT_FALSE(w->rendering().hasShader("Undara2/water_pro_dx11"));

    pf::log::clear();
    // An unknown shader does not stop creation: the material is made and can be found by name,
    // with a null shader, a log message naming the shader and the Geometry queue.
    auto m = w->rendering().createMaterial("Caustics Material", "No/Such");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader(), nullptr);
    EXPECT_TRUE(pf::log::contains("No/Such"));
    EXPECT_EQ(w->rendering().findMaterial("Caustics Material"), m);
    EXPECT_EQ(m->renderQueue(), pf::renderQueue::Geometry);
}

TEST_F(RenderMaterial, RegisteringAgainExtendsTheSameShader) {
    auto m = pf::Material::create(water);
    // A known name updates the existing shader object instead of making a second one. The material
    // made earlier therefore reads the new 0.75, and _Color, not listed this time, keeps its
    // default.
    auto again = w->rendering().registerShader("Test/Water", {ShaderProperty::makeFloat("_Glossiness", 0.75f)});
    EXPECT_EQ(again, water);
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.75f);
    expectColor(m->getColor("_Color"), {1, 0, 0, 1});
}

TEST_F(RenderMaterial, LibraryLoadsGoodEntriesAndNamesBadOnes) {
    pf::log::clear();
    // The form of each property value picks its type: a plain array is a colour, a number a float,
    // and an object names its kind as vector, texture or range. The first number of a range is the
    // default, here 0.5.
    pf::Json lib = pf::Json::parse(R"({
      "shaders": [
        {"name": "Lib/Surface", "queue": 3000,
         "properties": {"_Color": [1, 1, 1, 1], "_Tess": 4, "_Dir": {"vector": [0, 0, 1, 0]},
                        "_MainTex": {"texture": "white"}, "_Amt": {"range": [0.5, 0, 1]}}},
        {"properties": {}}
      ],
      "textures": [{"name": "white", "width": 2, "height": 2, "color": [1, 1, 1, 1], "wrap": "Clamp"},
                   {"name": "huge", "width": 0, "height": 2}],
      "materials": [
        {"name": "Lib/Pool", "shader": "Lib/Surface", "values": {"_Tess": 8, "_Color": [0, 0, 1]},
         "scales": {"_MainTex": [2, 3]}},
        {"name": "Lib/Bad", "shader": "Lib/Missing"}
      ]})");
    // One entry of each kind loads, giving 3. The nameless shader, the texture of width 0 and the
    // material with an unknown shader are skipped and logged without stopping the rest.
    EXPECT_EQ(w->rendering().loadLibrary(lib, "test.json"), 3);
    // Entries are numbered from 0, so entry 1 is the second shader, the one with no name.
    EXPECT_TRUE(pf::log::contains("test.json: shaders entry 1"));
    EXPECT_TRUE(pf::log::contains("texture \"huge\""));
    EXPECT_TRUE(pf::log::contains("Lib/Missing"));

    auto m = w->rendering().findMaterial("Lib/Pool");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->renderQueue(), 3000);
    // The material's own 8 wins over the shader default of 4, while _Amt is not in its values and
    // falls back to the shader.
    EXPECT_FLOAT_EQ(m->getFloat("_Tess"), 8.f);
    EXPECT_FLOAT_EQ(m->getFloat("_Amt"), 0.5f);
    // The library gives three components for this colour, and the missing alpha becomes 1.
    expectColor(m->color(), {0, 0, 1, 1});
    EXPECT_EQ(m->getVector("_Dir"), Vec4(0, 0, 1, 0));
    EXPECT_EQ(m->mainTexture(), w->rendering().findTexture("white")) << "shader default texture by name";
    EXPECT_EQ(m->mainTextureScale(), Vec2(2, 3));
    // Loading a library is stricter than createMaterial, which keeps a material whose shader is
    // unknown.
    EXPECT_EQ(w->rendering().findMaterial("Lib/Bad"), nullptr);
    auto white = std::dynamic_pointer_cast<pf::Texture2D>(w->rendering().findTexture("white"));
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->wrapMode, pf::TextureWrapMode::Clamp);
    expectColor(white->getPixel(1, 1), {1, 1, 1, 1});
}

TEST_F(RenderMaterial, SceneFieldsReferenceMaterialsTexturesAndEnumsByName) {
    // The target stays null for now, so names resolve in the current world, which is w until
    // another is created further down.
    NoObjects ctx;
    auto m = w->rendering().createMaterial("Glass", "Test/Water");
    auto* r = w.object()->addComponent<pf::MeshRenderer>();
    const pf::FieldInfo* mats = nullptr;
    for (auto* f : r->classInfo().allFields())
        if (f->name == "materials") mats = f;
    ASSERT_NE(mats, nullptr) << "renderer fields come from the base class";
    // A null entry keeps its slot as an empty material, so the list has size 2 and writes back to
    // the same JSON.
    mats->read(*r, pf::Json::array({"Glass", nullptr}), ctx);
    ASSERT_EQ(r->sharedMaterials().size(), 2u);
    EXPECT_EQ(r->sharedMaterial(), m);
    EXPECT_EQ(pf::writeField(*mats, *r), pf::Json::array({"Glass", nullptr}));
    // Caught by hand because the message is checked as well as the type; ADD_FAILURE reports the
    // case where nothing is thrown.
    try {
        mats->read(*r, pf::Json::array({"Nope"}), ctx);
        ADD_FAILURE() << "unknown material accepted";
    } catch (const pf::FieldError& e) {
        EXPECT_NE(std::string(e.what()).find("no material \"Nope\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(r->sharedMaterial(), m) << "a failed read leaves the field as it was";

    auto* cam = w.object()->addComponent<pf::Camera>();
    // Enums are read by the name of the value, and a rect as an array of x, y, width and height.
    cam->classInfo().findField("clearFlags")->read(*cam, "SolidColor", ctx);
    cam->classInfo().findField("rect")->read(*cam, pf::Json::array({0.5, 0, 0.5, 1}), ctx);
    EXPECT_EQ(cam->clearFlags, pf::CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->rect, pf::Rect(0.5f, 0, 0.5f, 1));
    EXPECT_THROW(cam->classInfo().findField("targetTexture")->read(*cam, "missingRT", ctx), pf::FieldError);

    // Names resolve in the world being loaded into, not whichever world was made last.
    wpt::TestWorld other;
    // The next check depends on this: with no target in the context, "Glass" is looked up in the
    // newest world, which has no such material, and the read fails.
    ASSERT_EQ(pf::World::current(), &other.world());
    EXPECT_THROW(mats->read(*r, pf::Json::array({"Glass"}), ctx), pf::FieldError);
    // Naming the world in the context makes the same read succeed although the other world is
    // still current.
    ctx.target = &w.world();
    mats->read(*r, pf::Json::array({"Glass"}), ctx);
    EXPECT_EQ(r->sharedMaterial(), m);
}

// ---- textures ----

class RenderTexture : public ::testing::Test {
protected:
    // 4 x 2 with a distinct red value per texel: r = (x + 4 y) / 8.
    std::shared_ptr<pf::Texture2D> grid() {
        auto t = std::make_shared<pf::Texture2D>(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) t->setPixel(x, y, {float(x + 4 * y) / 8.f, 0, 0, 1});
        return t;
    }
    // Rounding absorbs small storage errors in red. The grid yields 0 to 7, so a texel of full red
    // reads as 8 and cannot be mistaken for one of its own.
    static int texel(const Color& c) { return int(std::lround(c.r * 8.f)); }
    wpt::TestWorld w;
};

TEST_F(RenderTexture, GetPixelWrapsOrClampsByWrapMode) {
    auto t = grid();
    struct Case {
        int x, y, repeat, clamp;
    };
    // Worked for (-5, -1): repeat gives x 3 and y 1, so 3 + 4 = 7, and clamp gives (0, 0), so 0.
    // Negative coordinates need a remainder that is never negative, which C++'s % does not give.
    const Case cases[] = {
        {0, 0, 0, 0}, {3, 1, 7, 7}, {4, 0, 0, 3}, {-1, 0, 3, 0}, {5, 2, 1, 7}, {-5, -1, 7, 0}, {1, 3, 5, 5},
    };
    for (const Case& c : cases) {
        // The mode is read when sampling, so the same texture can be switched between reads
        // without apply().
        t->wrapMode = pf::TextureWrapMode::Repeat;
        EXPECT_EQ(texel(t->getPixel(c.x, c.y)), c.repeat) << "repeat at " << c.x << "," << c.y;
        t->wrapMode = pf::TextureWrapMode::Clamp;
        EXPECT_EQ(texel(t->getPixel(c.x, c.y)), c.clamp) << "clamp at " << c.x << "," << c.y;
    }
}

TEST_F(RenderTexture, BilinearSamplesTexelCentresExactlyAndBlendsBetween) {
    // One row only, so v = 0.5 is its centre and the blend depends on u alone.
    auto t = std::make_shared<pf::Texture2D>(2, 1);
    t->setPixel(0, 0, {0, 0, 0, 1});
    t->setPixel(1, 0, {1, 1, 1, 1});
    // Texel centres at u = 0.25 and 0.75.
    expectColor(t->getPixelBilinear(0.25f, 0.5f), {0, 0, 0, 1});
    expectColor(t->getPixelBilinear(0.75f, 0.5f), {1, 1, 1, 1});
    expectColor(t->getPixelBilinear(0.5f, 0.5f), {0.5f, 0.5f, 0.5f, 1}, 2e-3f);
    // At u = 0 the sample sits half way to the texel on the other side under repeat.
    t->wrapMode = pf::TextureWrapMode::Repeat;
    // u = 0 maps to 0 * 2 - 0.5 = -0.5, half way between texel -1 and texel 0. Repeat turns -1
    // into the white texel 1, giving grey; clamp turns it into the black texel 0, giving black.
    expectColor(t->getPixelBilinear(0.f, 0.5f), {0.5f, 0.5f, 0.5f, 1}, 2e-3f);
    t->wrapMode = pf::TextureWrapMode::Clamp;
    expectColor(t->getPixelBilinear(0.f, 0.5f), {0, 0, 0, 1});
    expectColor(t->getPixelBilinear(1.f, 0.5f), {1, 1, 1, 1});
}

TEST_F(RenderTexture, BadPixelBlocksAreRejectedAndApplyBuildsMips) {
    auto t = grid();
    pf::log::clear();
    // The texture has 4 * 2 = 8 texels, so a block of 3 colours is refused as a whole and logged.
    EXPECT_FALSE(t->setPixels(std::vector<Color>(3)));
    EXPECT_TRUE(pf::log::contains("setPixels"));
    EXPECT_EQ(texel(t->getPixel(3, 1)), 7) << "texture unchanged";
    t->setPixel(9, 9, {1, 1, 1, 1});  // ignored
    // grid() wrote texels without calling apply(), so the texture is still marked as changed.
    EXPECT_TRUE(t->dirty());
    uint64_t v = t->version();
    t->apply();
    EXPECT_FALSE(t->dirty());
    EXPECT_GT(t->version(), v);
    EXPECT_EQ(t->mipmapCount(), 3);  // 4x2, 2x1, 1x1
    // Level 1 texel 0 averages texels (0,0),(1,0),(0,1),(1,1): (0 + 1 + 4 + 5) / 32.
    EXPECT_NEAR(t->getPixel(0, 0, 1).r, 10.f / 32.f, 1.f / 255.f);

    // The block starts at (1, 0) and is 2 wide, so it covers texels 1 and 2; the last of them is
    // checked.
    EXPECT_TRUE(t->setPixels(1, 0, 2, 1, {Color(1, 0, 0, 1), Color(1, 0, 0, 1)}));
    EXPECT_EQ(texel(t->getPixel(2, 0)), 8);
    // 3 + 2 = 5 exceeds the width of 4, and the block is refused, not cut to fit.
    EXPECT_FALSE(t->setPixels(3, 0, 2, 1, {Color(), Color()})) << "block past the right edge";
}

TEST_F(RenderTexture, GammaAndLinearAreInverses) {
    EXPECT_NEAR(pf::toLinear({0.5f, 0.5f, 0.5f, 0.3f}).r, 0.2140f, 1e-4f);
    // Alpha is not gamma encoded and passes through unchanged.
    EXPECT_FLOAT_EQ(pf::toLinear({0.5f, 0.5f, 0.5f, 0.3f}).a, 0.3f);
    // 0.04045 is where the sRGB curve changes from its straight part to the power part, so both
    // branches and their join are tried.
    for (float v : {0.f, 0.01f, 0.04045f, 0.2f, 0.5f, 0.9f, 1.f})
        EXPECT_NEAR(pf::toGamma(pf::toLinear({v, v, v, 1})).g, v, 1e-5f) << v;
    // Components are clamped to 0..1 before scaling, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(pf::Color32::from({1.2f, -1, 0.5f, 1}), (pf::Color32{255, 0, 128, 255}));
}

}  // namespace
