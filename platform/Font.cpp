/*
 * Turns a font file into an atlas of glyph bitmaps, and a string into coloured quads that sample
 * it. Font::load renders a fixed set of characters with FreeType at one pixel size and records
 * their metrics and texture coordinates in a FontFace, after which FreeType is shut down.
 * layoutText needs only that FontFace: one pass moves a pen along the string to place glyphs and
 * measure lines, and a second shifts the quads for alignment and anchor once the widest line is
 * known. Positions have y pointing up.
 */
#include "platform/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Log.h"
#include "platform/Texture.h"

namespace pf {

// ---- layout ------------------------------------------------------------------------------------

Vec2 anchorFraction(TextAnchor a) {
    // The enumerators are taken as a 3 by 3 grid, row by row from the top left, so their order
    // matters. Value 5 gives {1, 0.5}, the middle of the right edge.
    int i = int(a);
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

const Glyph* FontFace::find(char32_t c) const {
    auto it = glyphs.find(c);
    // Characters outside the atlas show as '?'; null comes back only when the face lacks that as
    // well.
    if (it == glyphs.end()) it = glyphs.find(U'?');
    return it == glyphs.end() ? nullptr : &it->second;
}

namespace {

// Decodes one UTF-8 sequence at s[i]; malformed bytes read as U+FFFD and advance by one.
char32_t nextCodepoint(std::string_view s, size_t& i) {
    auto b = uint8_t(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or an
    // invalid lead.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // Stepping over one byte, not the whole announced length, lets valid text after a broken
    // sequence survive: E2 followed by a final 'A' reads as U+FFFD and then 'A'.
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto cb = uint8_t(s[i + size_t(k)]);
        if ((cb >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += size_t(len);
    return c;
}

bool hexColor(std::string_view v, Color& out) {
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
    uint8_t ch[4] = {0, 0, 0, 255};
    // Each round reads two digits: "#ff8000" takes three and leaves alpha at 255, and nine
    // characters take a fourth for alpha.
    for (size_t k = 0; k * 2 + 1 < v.size(); ++k) {
        auto r = std::from_chars(v.data() + 1 + k * 2, v.data() + 3 + k * 2, ch[k], 16);
        // from_chars accepts "1g" as 1, so the end pointer has to be checked as well.
        if (r.ec != std::errc() || r.ptr != v.data() + 3 + k * 2) return false;
    }
    out = Color32{ch[0], ch[1], ch[2], ch[3]}.color();
    return true;
}

bool namedColor(std::string_view v, Color& out) {
    static const std::pair<const char*, Color> names[] = {
        {"white", {1, 1, 1, 1}},   {"black", {0, 0, 0, 1}},      {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}}, {"lime", {0, 1, 0, 1}},       {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},  {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}},
    };
    for (auto& [n, c] : names)
        if (v == n) {
            out = c;
            return true;
        }
    return false;
}

}  // namespace

TextLayout layoutText(const FontFace& face, std::string_view s, const TextStyle& style) {
    TextLayout out;
    const float lineStep = face.lineHeight * style.lineSpacing;
    const Glyph* space = face.find(U' ');
    const float tabStop = std::max(1.f, style.tabSize) * (space ? space->advance : face.size * 0.25f);
    // A stack of colours for nested tags. The style's own colour at the bottom is never popped, so
    // back() is valid even after surplus closing tags.
    std::vector<Color> colors{style.color};

    struct Pending {
        GlyphQuad q;
        size_t line;
    };
    std::vector<Pending> pending;
    float pen = 0;
    size_t line = 0;
    out.lineWidths.push_back(0);
    for (size_t i = 0; i < s.size();) {
        if (style.richText && s[i] == '<') {
            size_t close = s.find('>', i);
            // A '<' without a closing '>' or with an unknown tag falls through and is drawn as
            // ordinary text, so "a < b" keeps its sign.
            if (close != std::string_view::npos) {
                std::string_view tag = s.substr(i + 1, close - i - 1);
                bool known = true;
                Color c;
                if (tag.substr(0, 6) == "color=") {
                    std::string_view v = tag.substr(6);
                    if (hexColor(v, c) || namedColor(v, c))
                        colors.push_back(c * Color(1, 1, 1, style.color.a));
                    else
                        known = false;
                } else if (tag == "/color") {
                    // The bold, italic and size tags below are recognised only to be dropped from
                    // the text; they do not alter the layout.
                    if (colors.size() > 1) colors.pop_back();
                } else if (!(tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag.substr(0, 5) == "size=" ||
                             tag == "/size")) {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        char32_t c = nextCodepoint(s, i);
        if (c == U'\n') {
            out.lineWidths[line] = pen;
            out.lineWidths.push_back(0);
            ++line;
            pen = 0;
            continue;
        }
        if (c == U'\r') continue;
        if (c == U'\t') {
            // Moves to the next stop strictly beyond the pen: with stops every 32, both 32 and 40
            // lead to 64.
            pen = (std::floor(pen / tabStop) + 1) * tabStop;
            continue;
        }
        const Glyph* g = face.find(c);
        if (!g) continue;
        // A glyph without pixels, such as a space, makes no quad but still advances the pen.
        if (g->width > 0 && g->height > 0) {
            GlyphQuad q;
            q.x0 = pen + g->left;
            q.x1 = q.x0 + g->width;
            q.y1 = g->top;  // relative to the baseline for now
            q.y0 = g->top - g->height;
            // v0 belongs to the top row of the bitmap, while y0 is the bottom edge of the quad, so
            // v0 goes with y1.
            q.u0 = g->u0, q.v0 = g->v0, q.u1 = g->u1, q.v1 = g->v1;
            q.color = colors.back();
            q.ch = c;
            pending.push_back({q, line});
        }
        pen += g->advance;
    }
    out.lineWidths[line] = pen;

    const size_t lines = out.lineWidths.size();
    const float width = *std::max_element(out.lineWidths.begin(), out.lineWidths.end());
    // Line spacing applies only between lines, so a single line is lineHeight tall whatever the
    // style says. Empty text still counts as one line.
    const float height = face.lineHeight + float(lines - 1) * lineStep;
    const Vec2 f = anchorFraction(style.anchor);
    // The anchor point of the block lands on the origin. A 100 by 20 block anchored at its centre
    // gets left -50 and top 10, and so spans -10 to 10 vertically.
    const float left = -f.x * width, top = f.y * height;
    out.block = {left, top - height, width, height};
    for (auto& [q, ln] : pending) {
        // Room left beside this line compared with the widest one; centring takes half of it and
        // right alignment all of it.
        float slack = width - out.lineWidths[ln];
        float dx = left + (style.alignment == TextAlignment::Center  ? slack * 0.5f
                           : style.alignment == TextAlignment::Right ? slack
                                                                     : 0.f);
        float baseline = top - face.ascender - float(ln) * lineStep;
        GlyphQuad g = q;
        g.x0 += dx, g.x1 += dx, g.y0 += baseline, g.y1 += baseline;
        out.quads.push_back(g);
    }
    return out;
}

// ---- fonts -------------------------------------------------------------------------------------

std::string fontPath(std::string_view name) {
    static const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    if (name.empty()) return dir + "DejaVuSans.ttf";
    // Only letters, digits and '-' pass, so a name cannot contain a separator or a dot and the
    // path stays inside dir. Whether the file exists shows only in Font::load.
    bool plain = name.size() < 64 && std::all_of(name.begin(), name.end(), [](char c) {
                     return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
                 });
    if (!plain || name.substr(0, 6) != "DejaVu") {
        log::warning("text: font \"" + std::string(name) + "\" is not a DejaVu face; DejaVuSans used");
        return dir + "DejaVuSans.ttf";
    }
    return dir + std::string(name) + ".ttf";
}

std::unique_ptr<Font> Font::load(const std::string& path, int pixelSize) {
    if (pixelSize <= 0 || pixelSize > 256) {
        log::error("text: font size " + std::to_string(pixelSize) + " for \"" + path + "\" is outside 1..256");
        return nullptr;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) {
        log::error("text: FreeType did not start");
        return nullptr;
    }
    FT_Face ftFace = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &ftFace) || FT_Set_Pixel_Sizes(ftFace, 0, FT_UInt(pixelSize))) {
        log::error("text: cannot read font \"" + path + "\"");
        // A failed open leaves ftFace null, while a failed size request leaves an open face that
        // must be closed before the library.
        if (ftFace) FT_Done_Face(ftFace);
        FT_Done_FreeType(lib);
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font());
    FontFace& face = font->face_;
    face.size = float(pixelSize);
    // FreeType gives these metrics in 1/64 of a pixel; the advance below is converted in the same
    // way.
    face.ascender = float(ftFace->size->metrics.ascender) / 64.f;
    face.descender = float(ftFace->size->metrics.descender) / 64.f;
    face.lineHeight = float(ftFace->size->metrics.height) / 64.f;

    std::vector<char32_t> chars;
    for (char32_t c = 32; c < 127; ++c) chars.push_back(c);
    for (char32_t c = 160; c < 256; ++c) chars.push_back(c);
    // Shelf packing into a square-ish atlas with a texel of padding against bleeding.
    const int atlasW = pixelSize <= 24 ? 256 : pixelSize <= 64 ? 512 : 1024;
    struct Bitmap {
        char32_t c;
        Glyph g;
        int w, h;
        std::vector<uint8_t> px;
    };
    std::vector<Bitmap> bitmaps;
    for (char32_t c : chars) {
        if (FT_Load_Char(ftFace, FT_ULong(c), FT_LOAD_RENDER)) continue;
        FT_GlyphSlot s = ftFace->glyph;
        Bitmap b{c, {}, int(s->bitmap.width), int(s->bitmap.rows), {}};
        b.g.advance = float(s->advance.x) / 64.f;
        b.g.left = float(s->bitmap_left);
        b.g.top = float(s->bitmap_top);
        b.g.width = float(b.w);
        b.g.height = float(b.h);
        // The glyph slot is reused by the next FT_Load_Char, so the pixels are copied out now.
        // Source rows are pitch bytes apart, which may differ from the width.
        b.px.resize(size_t(b.w) * size_t(b.h));
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                b.px[size_t(y * b.w + x)] = s->bitmap.buffer[y * s->bitmap.pitch + x];
        bitmaps.push_back(std::move(b));
    }
    FT_Done_Face(ftFace);
    FT_Done_FreeType(lib);

    int x = 1, y = 1, rowH = 0;
    std::vector<std::pair<int, int>> at;
    for (auto& b : bitmaps) {
        // Starts a new row when the glyph and its padding no longer fit: at x = 250 a glyph 8 wide
        // needs 259 of 256 columns and moves down below the tallest glyph of the row.
        if (x + b.w + 1 > atlasW) {
            x = 1;
            y += rowH + 1;
            rowH = 0;
        }
        at.emplace_back(x, y);
        x += b.w + 1;
        rowH = std::max(rowH, b.h);
    }
    // The height is the smallest power of two that holds the last row and its padding.
    int atlasH = 1;
    while (atlasH < y + rowH + 1) atlasH *= 2;
    font->atlasW_ = atlasW;
    font->atlasH_ = atlasH;
    font->pixels_.assign(size_t(atlasW) * size_t(atlasH) * 4, 0);
    // Every texel is white and coverage goes into alpha alone, so filtering at glyph edges blends
    // no dark colour in and the quad's colour can tint the text.
    for (size_t i = 0; i < font->pixels_.size(); i += 4) font->pixels_[i] = font->pixels_[i + 1] = font->pixels_[i + 2] = 255;
    for (size_t k = 0; k < bitmaps.size(); ++k) {
        auto& b = bitmaps[k];
        // at was filled in the order of bitmaps, so index k refers to the same glyph in both.
        auto [ax, ay] = at[k];
        for (int yy = 0; yy < b.h; ++yy)
            for (int xx = 0; xx < b.w; ++xx)
                font->pixels_[(size_t(ay + yy) * size_t(atlasW) + size_t(ax + xx)) * 4 + 3] = b.px[size_t(yy * b.w + xx)];
        b.g.u0 = float(ax) / float(atlasW);
        b.g.u1 = float(ax + b.w) / float(atlasW);
        b.g.v0 = float(ay) / float(atlasH);
        b.g.v1 = float(ay + b.h) / float(atlasH);
        face.glyphs[b.c] = b.g;
    }
    return font;
}

}  // namespace pf
