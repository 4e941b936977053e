// The sprite widgets' quads: single, nine-slice and tiled fills, change checks, copying and
// matching the object's scale; and a tile step that never ends a row.
#include <gtest/gtest.h>

#include "ui/SGBorderedSprite.h"
#include "ui/SGSprite.h"
#include "ui/SGTiledSprite.h"
#include "ui/UiFixture.h"

namespace {

using pf::Color;
using pf::Rect;
using pf::Vec2;
using pf::Vec3;

// Three parallel lists: entry i of each describes the same vertex, and every four entries make one
// quad.
struct Fill {
    std::vector<Vec3> verts;
    std::vector<Vec2> uvs;
    std::vector<Color> cols;
};

// What a widget fills once its change check has taken the current values.
Fill fill(ui::SGWidget& w) {
    w.OnUpdate();
    // The lists start empty for every call, so index 0 is the first vertex of the widget under
    // test.
    Fill f;
    w.OnFill(f.verts, f.uvs, f.cols);
    return f;
}

// Compares in two dimensions with a small tolerance, since values such as 0.08 have no exact float
// form. Vertices are cut down to x and y by the caller.
void expectNear(const Vec2& got, const Vec2& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
}

class SpriteTest : public ::testing::Test, public uit::UiWorld {
protected:
    // The texture sizes are powers of two, so pixel positions divide into exact fractions, for
    // example 64 / 256 = 0.25. The material named Plain is given no size and serves as the one
    // without a texture.
    pf::MaterialPtr textured = material("Atlas", 256, 256);
    pf::MaterialPtr tiles = material("Tiles", 128, 128);
    pf::MaterialPtr plain = material("Plain");
};

TEST_F(SpriteTest, ASpriteHangsRightAndDownOrIsCentredWithItsRectanglesCoordinates) {
    auto* s = widget("S", textured);
    s->textureRect = {0, 0, 64, 64};
    s->color = {0.5f, 1, 1, 1};
    Fill f = fill(*s);
    ASSERT_EQ(f.verts.size(), 4u);
    EXPECT_EQ(f.verts, (std::vector<Vec3>{{1, 0, 0}, {1, -1, 0}, {0, -1, 0}, {0, 0, 0}}));
    // The right edge is 64 / 256 = 0.25. The rectangle starts at the texture's top, where v is 1,
    // and ends at 1 - 64 / 256 = 0.75. The order matches the vertices: right-top, right-bottom,
    // left-bottom, left-top.
    EXPECT_EQ(f.uvs, (std::vector<Vec2>{{0.25f, 1}, {0.25f, 0.75f}, {0, 0.75f}, {0, 1}}));
    EXPECT_EQ(f.cols, std::vector<Color>(4, Color(0.5f, 1, 1, 1)));

    s->centered = true;
    // Across, the rectangle runs from 64 / 256 = 0.25 to 128 / 256 = 0.5. Down, it runs from 1 -
    // 128 / 256 = 0.5 to 1 - 160 / 256 = 0.375.
    s->textureRect = {64, 128, 64, 32};
    f = fill(*s);
    EXPECT_EQ(f.verts, (std::vector<Vec3>{{0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}}));
    expectNear(f.uvs[0], {0.5f, 0.5f}, "right-top");
    expectNear(f.uvs[2], {0.25f, 0.375f}, "left-bottom: y counts from the texture's top");
}

TEST_F(SpriteTest, WithoutATextureSpritesStillFillAndTiledSpritesDoNot) {
    auto* s = widget("S", plain);
    s->textureRect = {0, 0, 64, 64};
    // The coordinates are all zero but there are still four of them, because a batch accepts a
    // fill only when the uv count matches the vertex count.
    EXPECT_EQ(fill(*s).uvs, std::vector<Vec2>(4, Vec2(0, 0)));

    auto* b = widget<ui::SGBorderedSprite>("B", plain);
    b->outerRect = {0, 0, 32, 32};
    b->innerRect = {8, 8, 16, 16};
    Fill fb = fill(*b);
    EXPECT_EQ(fb.verts.size(), 36u);
    EXPECT_EQ(fb.uvs, std::vector<Vec2>(36, Vec2(0, 0)));

    auto* t = widget<ui::SGTiledSprite>("T", plain);
    // The rectangle itself is usable, so the empty fill below can only come from the missing
    // texture.
    t->textureRect = {0, 0, 40, 40};
    EXPECT_TRUE(fill(*t).verts.empty());
}

TEST_F(SpriteTest, ABorderedSpriteCutsNineQuadsColumnByColumn) {
    auto* b = widget<ui::SGBorderedSprite>("B", material("Frame", 32, 32));
    b->outerRect = {0, 0, 32, 32};
    b->innerRect = {8, 8, 16, 16};
    // The border is 8 pixels on each side. Divided by this size it takes 8 / 100 = 0.08 of the
    // width and 8 / 50 = 0.16 of the height, and on the 32-pixel texture 8 / 32 = 0.25.
    b->size = {100, 50};
    Fill f = fill(*b);
    ASSERT_EQ(f.verts.size(), 36u);
    // Grid P0 (0, 0), P1 (0.08, -0.16), P2 (0.92, -0.84), P3 (1, -1); T1 (0.25, 0.75), T2 (0.75, 0.25).
    const float xs[4] = {0, 0.08f, 0.92f, 1}, ys[4] = {0, -0.16f, -0.84f, -1};
    const float us[4] = {0, 0.25f, 0.75f, 1}, vs[4] = {1, 0.75f, 0.25f, 0};
    // Rows are the inner loop, so quad q is c * 3 + r: column 1, row 2 is quad 5 and owns vertices
    // 20 to 23.
    int q = 0;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r, ++q) {
            const std::string what = "column " + std::to_string(c) + " row " + std::to_string(r);
            const Vec2 want[4] = {{xs[c + 1], ys[r]}, {xs[c + 1], ys[r + 1]}, {xs[c], ys[r + 1]}, {xs[c], ys[r]}};
            const Vec2 wantUv[4] = {{us[c + 1], vs[r]}, {us[c + 1], vs[r + 1]}, {us[c], vs[r + 1]}, {us[c], vs[r]}};
            for (int k = 0; k < 4; ++k) {
                expectNear(Vec2(f.verts[size_t(q * 4 + k)]), want[k], what);
                expectNear(f.uvs[size_t(q * 4 + k)], wantUv[k], what + " uv");
            }
        }

    b->innerRect = {0, 0, 32, 32};  // no borders at all: flat edge quads, still nine
    f = fill(*b);
    EXPECT_EQ(f.verts.size(), 36u);
    // Vertices 0 and 3 are the right-top and left-top corners. They coincide when the left border
    // has no width.
    EXPECT_EQ(f.verts[0], f.verts[3]) << "the top-left corner quad is flat";
}

TEST_F(SpriteTest, ATiledSpriteRepeatsItsTileAndCutsOnlyTheLastRowAndColumn) {
    auto* t = widget<ui::SGTiledSprite>("T", tiles);
    t->textureRect = {0, 0, 40, 40};
    t->size = {100, 40};
    Fill f = fill(*t);
    ASSERT_EQ(f.verts.size(), 12u) << "one row of three tiles";
    // One tile is 40 / 100 = 0.4 of the width, so the third would end at 1.2 and is cut at 1. In
    // the loop vertex 3 of a quad is on its left edge and vertex 0 on its right.
    const float edges[4] = {0, 0.4f, 0.8f, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(f.verts[size_t(i * 4 + 3)].x, edges[i], 1e-6f) << "tile " << i << " left";
        EXPECT_NEAR(f.verts[size_t(i * 4)].x, edges[i + 1], 1e-6f) << "tile " << i << " right";
        EXPECT_NEAR(f.verts[size_t(i * 4 + 1)].y, -1, 1e-6f) << "the row covers the height";
        EXPECT_NEAR(f.uvs[size_t(i * 4 + 3)].x, 0, 1e-6f) << "every tile starts at the rectangle's left";
    }
    // A whole tile ends at 40 / 128 = 10 / 32. The third one has only 20 of its 40 pixels left,
    // which gives 20 / 128 = 5 / 32.
    EXPECT_NEAR(f.uvs[0].x, 10.f / 32, 1e-6f) << "a whole tile";
    EXPECT_NEAR(f.uvs[8].x, 5.f / 32, 1e-6f) << "the cut tile ends half-way across";

    t->size = {80, 100};  // two whole columns, rows of 0.4: 0.4, 0.8, then a cut one
    f = fill(*t);
    // Two columns by three rows make six quads, 24 vertices. Vertex 21 is the right-bottom corner
    // of the last quad.
    ASSERT_EQ(f.verts.size(), 24u);
    EXPECT_NEAR(f.verts[21].y, -1, 1e-6f) << "the last row is cut at the bottom edge";
    EXPECT_NEAR(f.uvs[21].y, 1 - 5.f / 32, 1e-6f) << "and shows half its tile";
}

TEST_F(SpriteTest, TileStepsThatCannotEndARowFillNothingAndNeverHang) {
    struct Case {
        Rect rect;
        Vec2 size;
        const char* what;
    };
    // A zero tile gives a step of zero, and so does 40 divided by an infinite size: the position
    // would never reach the far edge. NaN compares false with everything, so a plain test for a
    // step of zero or less would miss it.
    const Case cases[] = {
        {{0, 0, 0, 40}, {100, 40}, "zero tile width"},
        {{0, 0, 40, 0}, {100, 40}, "zero tile height"},
        {{0, 0, 40, 40}, {INFINITY, 40}, "an endless sprite"},
        {{0, 0, 40, 40}, {100, NAN}, "a size that is not a number"},
    };
    for (const Case& c : cases) {
        auto* t = widget<ui::SGTiledSprite>(c.what, tiles);
        t->textureRect = c.rect;
        t->size = c.size;
        EXPECT_TRUE(fill(*t).verts.empty()) << c.what;
    }
}

TEST_F(SpriteTest, ChangeChecksReportEachInputOnce) {
    auto* s = widget("S", textured);
    auto* b = widget<ui::SGBorderedSprite>("B", textured);
    auto* t = widget<ui::SGTiledSprite>("T", textured);
    struct Case {
        ui::SGWidget* widget;
        std::function<void()> change;
        const char* what;
    };
    // Every new value differs from the one the widget holds at that point, or the check would
    // rightly report no change.
    const Case cases[] = {
        {s, [&] { s->textureRect.x = 3; }, "sprite rectangle"},
        {s, [&] { s->centered = true; }, "sprite centring"},
        {b, [&] { b->size.x = 7; }, "bordered size"},
        {b, [&] { b->outerRect.width = 7; }, "bordered outer rectangle"},
        {b, [&] { b->innerRect.y = 7; }, "bordered inner rectangle"},
        {t, [&] { t->size.y = 7; }, "tiled size"},
        {t, [&] { t->textureRect.height = 7; }, "tiled rectangle"},
    };
    for (const Case& c : cases) {
        // This first call takes in everything still pending, including what an earlier case
        // changed on the same widget, so the calls after it see this case's change alone.
        c.widget->OnUpdate();
        EXPECT_FALSE(c.widget->OnUpdate()) << c.what << ": nothing new";
        c.change();
        EXPECT_TRUE(c.widget->OnUpdate()) << c.what;
        EXPECT_FALSE(c.widget->OnUpdate()) << c.what << ": recorded";
    }
}

TEST_F(SpriteTest, CopyingTakesTheLookAndOnlyPlainWidgetsTakeTheColour) {
    auto* source = widget("Source", textured);
    source->textureRect = {1, 2, 3, 4};
    source->centered = true;
    source->color = {1, 0, 0, 1};
    auto* frameSource = widget<ui::SGBorderedSprite>("FrameSource", textured);
    frameSource->outerRect = {0, 0, 9, 9};
    frameSource->innerRect = {3, 3, 3, 3};
    // Chosen to differ from the default of 100 x 100, so that a size copied by mistake would show
    // up below.
    frameSource->size = {50, 50};
    frameSource->color = {0, 1, 0, 1};

    auto* s = widget("S", textured);
    s->OnCopyFrom(*source);
    EXPECT_EQ(s->textureRect, Rect(1, 2, 3, 4));
    EXPECT_TRUE(s->centered);
    EXPECT_EQ(s->color, Color(1, 1, 1, 1)) << "a sprite copies no colour";

    auto* b = widget<ui::SGBorderedSprite>("B", textured);
    b->OnCopyFrom(*frameSource);
    EXPECT_EQ(b->outerRect, Rect(0, 0, 9, 9));
    EXPECT_EQ(b->innerRect, Rect(3, 3, 3, 3));
    EXPECT_EQ(b->size, Vec2(100, 100)) << "not the size";
    EXPECT_EQ(b->color, Color(0, 1, 0, 1));
    // The source is now a plain sprite, which has no outer or inner rectangle to give. Those set
    // by the copy before must survive.
    b->OnCopyFrom(*source);
    EXPECT_EQ(b->color, Color(1, 0, 0, 1)) << "from another kind: the colour only";
    EXPECT_EQ(b->outerRect, Rect(0, 0, 9, 9));

    auto* t = widget<ui::SGTiledSprite>("T", textured);
    t->OnCopyFrom(*source);
    EXPECT_EQ(t->color, Color(1, 0, 0, 1));
    // Source and target both have a textureRect, yet a tiled sprite does not take it over and
    // keeps its empty default.
    EXPECT_EQ(t->textureRect, Rect(0, 0, 0, 0));
}

TEST_F(SpriteTest, MatchingTheScaleSizesSpritesAndBorderedSprites) {
    const Vec3 scale{64, 32, 1};
    auto* s = widget("S", textured);
    // The corner at (5, 6) is there to show that matching replaces width and height and leaves the
    // position in the texture alone.
    s->textureRect = {5, 6, 1, 1};
    s->OnMatchScale(scale);
    EXPECT_EQ(s->textureRect, Rect(5, 6, 64, 32));
    auto* b = widget<ui::SGBorderedSprite>("B", textured);
    b->OnMatchScale(scale);
    EXPECT_EQ(b->size, Vec2(64, 32));
    auto* t = widget<ui::SGTiledSprite>("T", textured);
    t->OnMatchScale(scale);
    // A tiled sprite does not respond to the match and keeps its default size, unlike the two
    // kinds before it.
    EXPECT_EQ(t->size, Vec2(100, 100));
}

}  // namespace
