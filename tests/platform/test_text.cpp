// Text without a GPU: glyph layout on a made-up face, and the DejaVu atlas FreeType renders.
#include <gtest/gtest.h>

#include "platform/Font.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace {

using pf::Color;
using pf::Rect;
using pf::TextAlignment;
using pf::TextAnchor;

// Every glyph 10 wide in advance, an 8 x 10 bitmap one right of the pen, its top 10 above
// the baseline; lines 16 apart with the baseline 12 below a line's top.
pf::FontFace boxFace() {
    pf::FontFace f;
    f.size = 16, f.ascender = 12, f.descender = -4, f.lineHeight = 16;
    // Only 32 to 126 exist in this face, so é or a stray byte counts as missing. The space has no
    // bitmap size but still advances the pen by 10.
    for (char32_t c = 32; c < 127; ++c) f.glyphs[c] = {10, 1, 10, c == U' ' ? 0.f : 8.f, c == U' ' ? 0.f : 10.f, 0, 0, 1, 1};
    return f;
}

TEST(TextLayout, AnchorPlacesTheBlockAndAlignmentPlacesEachLine) {
    const pf::FontFace face = boxFace();
    // "ab\nc": block 20 x 32 (two lines), the second line 10 wide.
    struct Case {
        TextAnchor anchor;
        TextAlignment alignment;
        Rect block;
        float secondLineX0;  // left edge of 'c'
        const char* what;
    };
    // Rectangles are relative to the anchor point with y pointing up, so an upper anchor gives y =
    // -32. The left edge of 'c' is the block's x, plus its share of the 10 units of slack, plus
    // the bearing of 1: upper right, centred is -20 + 5 + 1 = -14.
    const Case cases[] = {
        {TextAnchor::UpperLeft, TextAlignment::Left, {0, -32, 20, 32}, 1, "upper left, left"},
        {TextAnchor::UpperLeft, TextAlignment::Center, {0, -32, 20, 32}, 6, "centred line: half the slack"},
        {TextAnchor::UpperLeft, TextAlignment::Right, {0, -32, 20, 32}, 11, "right line: all the slack"},
        {TextAnchor::MiddleCenter, TextAlignment::Left, {-10, -16, 20, 32}, -9, "middle centre"},
        {TextAnchor::LowerRight, TextAlignment::Right, {-20, 0, 20, 32}, -9, "lower right"},
        {TextAnchor::UpperRight, TextAlignment::Center, {-20, -32, 20, 32}, -14, "upper right, centred"},
        {TextAnchor::LowerLeft, TextAlignment::Left, {0, 0, 20, 32}, 1, "lower left"},
    };
    for (const Case& c : cases) {
        pf::TextStyle st;
        st.anchor = c.anchor;
        st.alignment = c.alignment;
        pf::TextLayout l = pf::layoutText(face, "ab\nc", st);
        EXPECT_EQ(l.block, c.block) << c.what;
        // The newline makes no quad, so 'c' is quad 2. This must stop the test on failure, since
        // the lines below index up to that quad.
        ASSERT_EQ(l.quads.size(), 3u) << c.what;
        EXPECT_FLOAT_EQ(l.quads[2].x0, c.secondLineX0) << c.what;
        // Baselines: ascender below the top, then one line further.
        float top = c.block.y + c.block.height;
        // With the block's top at 0, the first baseline is at -12 and 'a' reaches up to -2; 'c',
        // one line of 16 further down, reaches -18.
        EXPECT_FLOAT_EQ(l.quads[0].y1, top - 12 + 10) << c.what;
        EXPECT_FLOAT_EQ(l.quads[2].y1, top - 12 - 16 + 10) << c.what;
        EXPECT_FLOAT_EQ(l.quads[1].x0 - l.quads[0].x0, 10) << c.what;
    }
}

TEST(TextLayout, LineSpacingTabsRichTextAndMissingGlyphs) {
    pf::FontFace face = boxFace();
    pf::TextStyle st;
    st.lineSpacing = 2;
    pf::TextLayout l = pf::layoutText(face, "a\nb\nc", st);
    EXPECT_FLOAT_EQ(l.block.height, 16 + 2 * 32) << "first line plus two spaced steps";
    EXPECT_FLOAT_EQ(l.quads[0].y1 - l.quads[1].y1, 32);

    st = {};
    st.tabSize = 4;  // stops every 40
    l = pf::layoutText(face, "a\tb\t\tc", st);
    ASSERT_EQ(l.quads.size(), 3u);
    // The quad starts at 41, not 40, because the pen lands on the stop and the glyph's bearing
    // adds 1.
    EXPECT_FLOAT_EQ(l.quads[1].x0, 41) << "tab from 10 to the stop at 40";
    EXPECT_FLOAT_EQ(l.quads[2].x0, 121) << "two tabs from 50: 80, then 120";

    st = {};
    st.color = {1, 1, 1, 0.5f};
    // The size tag is left unclosed on purpose of the input: 'e' must still be drawn and the tag
    // itself must not.
    l = pf::layoutText(face, "a<color=#ff0000>b<b>c</b></color>d<size=3>e", st);
    ASSERT_EQ(l.quads.size(), 5u) << "tags are not drawn";
    EXPECT_EQ(l.quads[0].color, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(l.quads[1].color, Color(1, 0, 0, 0.5f)) << "tag colour keeps the text's alpha";
    EXPECT_EQ(l.quads[2].color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(l.quads[3].color, Color(1, 1, 1, 0.5f)) << "closed colour returns to the text colour";
    // Five glyphs of advance 10 give 50, so the tags add no width, and neither the bold nor the
    // size tag changes an advance here.
    EXPECT_FLOAT_EQ(l.lineWidths[0], 50);

    l = pf::layoutText(face, "<colour=x>", st);
    EXPECT_EQ(l.quads.size(), 10u) << "an unknown tag is plain text";
    st.richText = false;
    EXPECT_EQ(pf::layoutText(face, "<b>", st).quads.size(), 3u) << "rich text off: tags are text";

    // Outside the face: '?' stands in; a lone continuation byte too.
    face.glyphs[U'?'].advance = 7;
    l = pf::layoutText(face, "\xc3\xa9x\x80", st);
    EXPECT_FLOAT_EQ(l.lineWidths[0], 7 + 10 + 7);
    face.glyphs.erase(U'?');
    EXPECT_FLOAT_EQ(pf::layoutText(face, "\xc3\xa9x", st).lineWidths[0], 10) << "nothing to stand in: skipped";

    EXPECT_FLOAT_EQ(pf::layoutText(face, "", st).block.height, 16) << "empty text is one empty line";
}

TEST(Fonts, DejaVuAtlasHasTheGlyphsAndBadNamesAreRefused) {
    wpt::TestWorld w;  // captures the log
    // An empty name selects the default font. The result is tested before use because load reports
    // failure through an empty result.
    auto font = pf::Font::load(pf::fontPath(""), 24);
    ASSERT_TRUE(font) << "DejaVuSans from fonts-dejavu-core";
    const pf::FontFace& f = font->face();
    EXPECT_GT(f.lineHeight, 24 * 0.9f);
    EXPECT_GT(f.ascender, 0);
    EXPECT_LT(f.descender, 0);
    const pf::Glyph* a = f.find(U'A');
    ASSERT_TRUE(a);
    EXPECT_GT(a->advance, 10);
    EXPECT_GT(a->height, 12);
    EXPECT_TRUE(f.find(U'\u00e9')) << "Latin-1 is in the atlas";
    // The glyph's atlas cell has ink.
    int x0 = int(a->u0 * float(font->atlasWidth())), y0 = int(a->v0 * float(font->atlasHeight()));
    int ink = 0;
    // The atlas has four bytes per texel and the fourth is read as coverage. In an atlas 512 wide,
    // texel (5, 2) would be byte (2 * 512 + 5) * 4 + 3 = 4119. The start corner comes from u0 and
    // v0, which are fractions of the atlas size.
    for (int y = y0; y < y0 + int(a->height); ++y)
        for (int x = x0; x < x0 + int(a->width); ++x) ink += font->atlas()[(size_t(y) * size_t(font->atlasWidth()) + size_t(x)) * 4 + 3] > 128;
    EXPECT_GT(ink, 20);

    EXPECT_EQ(pf::fontPath("DejaVuSerif"), "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    // A refused name yields the same path as the empty name, and the log check below shows that
    // the refusal is reported.
    EXPECT_EQ(pf::fontPath("../../etc/passwd"), pf::fontPath("")) << "not a path from data";
    EXPECT_TRUE(pf::log::contains("../../etc/passwd"));
    EXPECT_FALSE(pf::Font::load("/no/such/font.ttf", 16));
    EXPECT_TRUE(pf::log::contains("/no/such/font.ttf"));
    // The same path loaded at size 24 above, so here it is the size of 0 that is refused.
    EXPECT_FALSE(pf::Font::load(pf::fontPath(""), 0));
}

}  // namespace
