// Batching of screen widgets: one batch object and mesh per material, layer and group, rebuilt
// only when a widget changed, widgets in depth order, moves between batches, the fill error,
// and batches across level loads and worlds.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/JsonValue.h"
#include "platform/MeshRenderer.h"
#include "platform/Scenes.h"
#include "ui/SGScreen.h"
#include "ui/SGSprite.h"
#include "ui/SGWidget.h"
#include "ui/UiFixture.h"

namespace {

using pf::Color;
using pf::Vec3;
using ui::SGScreen;
using ui::SGSprite;
using ui::SGWidget;

// Fills a scripted number of vertices (with matching or mismatched uv and colour counts).
class ScriptedWidget : public SGWidget {
public:
    // The defaults make one valid quad, so the widget first builds a good mesh. A test then
    // changes the three counts separately to break the fill.
    size_t verts = 4, uvs = 4, cols = 4;
    void OnFill(std::vector<Vec3>& v, std::vector<pf::Vec2>& u, std::vector<Color>& c) override {
        // Appends instead of assigning, so whatever earlier widgets of the same batch have put in
        // the lists stays there.
        v.insert(v.end(), verts, Vec3(0, 0, 0));
        u.insert(u.end(), uvs, pf::Vec2(0, 0));
        c.insert(c.end(), cols, color);
    }
};

class ScreenTest : public ::testing::Test, public uit::UiWorld {
protected:
    pf::MaterialPtr panel = material("Panel");
    pf::MaterialPtr icons = material("Icons");

    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. With
    // no batch the result is null, and with several the check fails but the first is still
    // returned.
    SGScreen* only() {
        auto s = screens();
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? nullptr : s[0];
    }
    // The mesh version tells whether a rebuild took place: tests compare it before and after a
    // frame. A missing batch or mesh counts as version 0.
    static uint32_t meshVersion(const SGScreen* s) { return s && s->mMesh ? s->mMesh->version : 0; }
};

TEST_F(ScreenTest, TwoWidgetsOfOneKeyShareOneBatchObjectAndMesh) {
    auto* a = widget("A", panel, {100, 50, 0}, {10, 20, 1});
    widget("B", panel, {0, 0, 0}, {5, 5, 1});
    settle();

    SGScreen* s = only();
    ASSERT_TRUE(s && s->mMesh);
    EXPECT_EQ(s->gameObject().name, "_UIScreen [Panel]: Default 0");
    EXPECT_EQ(s->mMesh->name, "UIScreen for Panel");
    EXPECT_TRUE(s->gameObject().keptAcrossLoads());
    EXPECT_EQ(s->transform().position(), Vec3(0, 0, 0)) << "the mesh holds world positions";
    EXPECT_EQ(a->mScreen.get(), s);

    const pf::Mesh& m = *s->mMesh;
    ASSERT_EQ(m.vertices.size(), 8u);
    // Each quad is two triangles, 0 1 2 and 2 3 0, and the second widget's indices are the same
    // pattern shifted by the four vertices before it.
    EXPECT_EQ(m.triangles, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // Equal depths keep the order the widgets joined in: A first, moved to world space.
    EXPECT_EQ(m.vertices[0], Vec3(110, 50, 0));
    // A hangs right and down from (100, 50) by its scale of 10 x 20, so its right edge is 110 and
    // its bottom 50 - 20 = 30. Corners run right-top, right-bottom, left-bottom, left-top.
    EXPECT_EQ(m.vertices[1], Vec3(110, 30, 0));
    EXPECT_EQ(m.vertices[2], Vec3(100, 30, 0));
    EXPECT_EQ(m.vertices[3], Vec3(100, 50, 0));
    EXPECT_EQ(m.vertices[4], Vec3(5, 0, 0));

    auto* r = s->getComponent<pf::MeshRenderer>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sharedMaterial(), panel);
    EXPECT_EQ(r->mesh(), s->mMesh) << "shown through the batch object's mesh holder";
}

TEST_F(ScreenTest, MaterialLayerAndGroupEachMakeTheirOwnBatch) {
    widget("A", panel);
    widget("B", icons);
    auto* c = widget("C", panel);
    c->group = 2;
    auto* d = widget("D", panel);
    d->gameObject().setLayer(5);
    settle();

    std::vector<std::string> names;
    for (SGScreen* s : screens()) names.push_back(s->gameObject().name);
    // A's key is Panel, Default, 0, and each other widget differs from it in one part: B in
    // material, C in group, D in layer. The comparison also fixes the order of the batches, which
    // follows the order of the widgets.
    EXPECT_EQ(names, (std::vector<std::string>{"_UIScreen [Panel]: Default 0", "_UIScreen [Icons]: Default 0",
                                               "_UIScreen [Panel]: Default 2", "_UIScreen [Panel]: UI 0"}));
    EXPECT_EQ(d->mScreen->gameObject().layer(), 5) << "the batch object carries the layer it batches";
    EXPECT_EQ(SGScreen::GetScreen(w.world(), panel, 0, 2, false), c->mScreen.get());
    // No widget uses group 7, and the last argument false asks for a lookup only, so the result is
    // null and the list of batches stays as it was.
    EXPECT_EQ(SGScreen::GetScreen(w.world(), panel, 0, 7, false), nullptr) << "no batch made when not asked";
}

TEST_F(ScreenTest, ANewGroupMovesTheWidgetAndTheEmptyBatchRemovesItself) {
    auto* a = widget("A", panel);
    settle();
    SGScreen* old = only();
    // Held as a Ref because it reads as empty once the object is destroyed. The raw pointer old
    // must not be used after the frames below.
    pf::Ref<pf::GameObject> oldObject = &old->gameObject();

    a->group = 1;
    w.frame();  // the old batch sees the change, moves the widget out, and asks to go
    w.frame();
    EXPECT_FALSE(oldObject) << "the emptied batch destroyed itself";
    SGScreen* now = only();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->mGroup, 1);
    EXPECT_EQ(a->mScreen.get(), now);
    ASSERT_TRUE(now->mMesh);
    EXPECT_EQ(now->mMesh->vertices.size(), 4u);
}

TEST_F(ScreenTest, ColourPositionAndDepthRebuildAndAQuietFrameDoesNot) {
    auto* a = widget("A", panel, {0, 0, 0});
    auto* b = widget("B", panel, {50, 0, 0});
    settle();
    SGScreen* s = only();
    ASSERT_TRUE(s);
    uint32_t v = meshVersion(s);

    w.frames(3);
    EXPECT_EQ(meshVersion(s), v) << "nothing changed: no rebuild";
    b->transform().setPosition({50, 0, 0});  // moved to where it already was
    w.frame();
    EXPECT_EQ(meshVersion(s), v) << "the same pose compares equal";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in order on the same two widgets and their changes add up. The checks after
    // the loop need all of them: A is red, at (0, 30, 0), and at depth 3.
    const Case cases[] = {
        {"colour", [&] { a->color = {1, 0, 0, 0.5f}; }},
        {"position", [&] { a->transform().setPosition({0, 30, 0}); }},
        {"rotation through a parent", [&] {
             pf::GameObject* p = w.object("Parent");
             // Only the parent is turned, while B's own local values stay as they were. The
             // rebuild therefore depends on comparing the pose in the world.
             b->transform().setParent(&p->transform());
             p->transform().setRotation(pf::euler(0, 0, 90));
         }},
        {"depth", [&] { a->depth = 3; }},
    };
    for (const Case& c : cases) {
        c.change();
        w.frame();
        ASSERT_EQ(only(), s) << c.what << ": the widget stays in its batch";
        // Asks for a higher version, not for exactly one more, and then takes the new value as the
        // baseline for the next case.
        EXPECT_GT(meshVersion(s), v) << c.what << " rebuilds";
        v = meshVersion(s);
    }
    // With depth 3 A is now filled after B, so B has vertices 0 to 3 and A has 4 to 7. Vertex 7 is
    // A's left-top corner, which is its position.
    EXPECT_EQ(s->mMesh->colors[4], Color(1, 0, 0, 0.5f)) << "the new colour in every vertex of A (now drawn last)";
    EXPECT_EQ(s->mMesh->vertices[7], Vec3(0, 30, 0));
}

TEST_F(ScreenTest, HigherDepthIsFilledLaterSoItDrawsOnTop) {
    // The widgets are made in the order top, bottom, middle, and all lie at the same position.
    // Neither creation order nor z can give the expected result, only the sort by depth.
    auto* top = widget("Top", panel, {0, 0, 0});
    top->depth = 5;
    top->color = {0, 1, 0, 1};
    auto* bottom = widget("Bottom", panel, {0, 0, 0});
    bottom->depth = -1;
    bottom->color = {0, 0, 1, 1};
    auto* middle = widget("Middle", panel, {0, 0, 0});
    middle->color = {1, 0, 0, 1};
    settle();
    const pf::Mesh& m = *only()->mMesh;
    ASSERT_EQ(m.colors.size(), 12u);
    // One colour is read from each quad, at vertices 0, 4 and 8: blue for depth -1, then red for
    // the default depth, then green for depth 5.
    EXPECT_EQ(m.colors[0], Color(0, 0, 1, 1));
    EXPECT_EQ(m.colors[4], Color(1, 0, 0, 1));
    EXPECT_EQ(m.colors[8], Color(0, 1, 0, 1));
    EXPECT_EQ(SGWidget::CompareFunc(*top, *bottom), 1);
    EXPECT_EQ(SGWidget::CompareFunc(*bottom, *top), -1);
    EXPECT_EQ(SGWidget::CompareFunc(*middle, *middle), 0);
}

TEST_F(ScreenTest, BadFillsAreLoggedAndTheOldMeshStays) {
    auto* sw = widget<ScriptedWidget>("S", panel);
    settle();
    SGScreen* s = only();
    ASSERT_TRUE(s && s->mMesh);
    const uint32_t v = meshVersion(s);

    // The message names the vertex count even when the uvs or colours are what is wrong, so found
    // always matches verts.
    struct Case {
        size_t verts, uvs, cols;
        const char* found;
    };
    const Case cases[] = {
        {0, 0, 0, "0"},
        {6, 6, 6, "6"},  // not a multiple of 4
        {8, 4, 8, "8"},  // uvs missing
        {8, 8, 7, "8"},  // a colour missing
    };
    float x = 0;
    for (const Case& c : cases) {
        pf::log::clear();
        sw->verts = c.verts, sw->uvs = c.uvs, sw->cols = c.cols;
        // The scripted counts belong to this test class and no change check looks at them. Moving
        // the widget one unit further in each case is what triggers the new attempt.
        sw->transform().setPosition({x += 1, 0, 0});  // anything that rebuilds
        w.frame();
        EXPECT_TRUE(pf::log::contains(std::string("UIWidgets must fill the buffer with 4 vertices per quad. Found ") + c.found))
            << c.verts << " vertices";
        // The version is compared with the one taken before the loop, so a single bad fill that
        // reached the mesh would fail this case and the later ones too.
        EXPECT_EQ(meshVersion(s), v) << "the batch keeps showing its previous mesh";
        EXPECT_EQ(s->mMesh->vertices.size(), 4u);
        EXPECT_FALSE(s->mRebuild) << "tried again only at the next change";
        EXPECT_TRUE(s->mVerts.empty() && s->mUvs.empty() && s->mCols.empty()) << "scratch lists emptied";
    }
    pf::log::clear();
    w.frame();
    EXPECT_EQ(pf::log::entries().size(), 0u) << "no change, no new attempt";
}

TEST_F(ScreenTest, DisabledAndDestroyedWidgetsLeaveTheMeshAndReturn) {
    auto* a = widget("A", panel);
    auto* b = widget("B", panel, {20, 0, 0});
    settle();
    SGScreen* s = only();

    // Three ways of leaving are tried in turn: the component is disabled, its object is made
    // inactive, and the object is destroyed. Each whole quad that leaves takes four vertices with
    // it.
    b->setEnabled(false);
    w.frame();
    EXPECT_EQ(s->mMesh->vertices.size(), 4u);
    EXPECT_FALSE(b->mScreen);
    b->setEnabled(true);
    w.frame();
    EXPECT_EQ(s->mMesh->vertices.size(), 8u) << "enabled again: registered again";

    b->gameObject().setActive(false);
    w.frame();
    EXPECT_EQ(s->mMesh->vertices.size(), 4u) << "an inactive object's widget is not drawn";

    // B's object is still inactive here, so without A the batch has no widget left to draw.
    w->destroy(&a->gameObject());
    w.frame();
    w.frame();
    EXPECT_TRUE(screens().empty()) << "last widget gone: the batch goes too";
}

TEST_F(ScreenTest, AWidgetWithoutMaterialWaitsAndAClearedMaterialLeavesItsBatch) {
    auto* a = widget("A", nullptr);
    settle();
    EXPECT_TRUE(screens().empty());
    EXPECT_FALSE(a->mScreen);

    a->material = panel;
    settle();
    ASSERT_TRUE(a->mScreen);

    a->material = nullptr;
    w.frames(2);
    EXPECT_FALSE(a->mScreen);
    EXPECT_TRUE(screens().empty());

    // A different material than before, so the widget cannot just slip back into its old batch. It
    // needs one whose key is Icons.
    a->material = icons;
    settle();
    ASSERT_TRUE(a->mScreen) << "a cleared widget registers again once it has a material";
    EXPECT_EQ(a->mScreen->mMat, icons);
}

TEST_F(ScreenTest, OneShotRequestsCopyAndMatchOnceThenClear) {
    auto* source = widget("Source", panel);
    source->color = {0.2f, 0.4f, 0.6f, 1};
    // The variable name misleads: this is a ScriptedWidget, which overrides OnFill alone, so the
    // copy and scale requests go to the base class.
    auto* bordered = widget<ScriptedWidget>("Copy", panel, {0, 0, 0}, {64, 32, 1});
    bordered->copyFrom = source;
    bordered->sizeMatchesScale = true;
    w.frame();
    EXPECT_EQ(bordered->color, source->color) << "the base copy takes the colour";
    EXPECT_FALSE(bordered->copyFrom);
    EXPECT_FALSE(bordered->sizeMatchesScale);
    // Changed only after the request has been used up. A copy that kept following its source would
    // turn white in the next frame.
    source->color = {1, 1, 1, 1};
    w.frame();
    EXPECT_EQ(bordered->color, Color(0.2f, 0.4f, 0.6f, 1)) << "copied once, not followed";
}

TEST_F(ScreenTest, BatchesOutliveALevelLoadAndTheNewLevelsWidgetsJoinThem) {
    // The level text below names its material "Panel". Registering this very material lets the
    // loaded sprite share the batch key of the widgets already there.
    w->rendering().addMaterial(panel);
    widget("Kept", panel)->gameObject().dontDestroyOnLoad();
    widget("Old", panel, {30, 0, 0});
    settle();
    SGScreen* s = only();
    ASSERT_EQ(s->mMesh->vertices.size(), 8u);

    w->scenes().addLevelJson("Next", pf::Json::parse(R"({"objects": [
        {"name": "New", "scale": [8, 8, 1], "components": [{"type": "SGSprite", "material": "Panel"}]}]})"));
    w->scenes().loadLevel("Next");
    w.frames(3);
    ASSERT_EQ(only(), s) << "the same batch object carries on";
    // The count is 8 both before and after, since Kept stays and New replaces Old with the same
    // four vertices. That is why New's own batch is checked as well.
    EXPECT_EQ(s->mMesh->vertices.size(), 8u) << "the old level's widget left, the new one joined";
    ASSERT_TRUE(w->find("New"));
    EXPECT_EQ(w->find("New")->getComponent<SGSprite>()->mScreen.get(), s);
}

TEST_F(ScreenTest, EachWorldHasItsOwnBatches) {
    widget("A", panel);
    uit::UiWorld other;
    // The same material object goes into both worlds, so material, layer and group are all equal
    // and only the world can keep the two batches apart.
    other.widget("B", panel);
    settle();
    other.settle();
    ASSERT_EQ(screens().size(), 1u);
    ASSERT_EQ(other.screens().size(), 1u);
    EXPECT_NE(&screens()[0]->world(), &other.screens()[0]->world());
}

}  // namespace
