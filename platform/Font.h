#pragma once
// Text without a GPU: anchors and alignments, font faces rendered by FreeType into an RGBA
// atlas, and the layout of a string into glyph quads, so widgets can measure text headless and
// renderers draw the same quads. No FreeType header leaks out of here.
//
// Sizes: the layout works in font pixels, y up, with the anchor point at the origin.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EnumNames.h"
#include "platform/Math.h"

namespace pf {

// Where the text's origin sits relative to its block.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
template <>
inline constexpr std::array enumNames<TextAnchor> = {"UpperLeft", "UpperCenter", "UpperRight",
                                                     "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                     "LowerLeft", "LowerCenter", "LowerRight"};

enum class TextAlignment { Left, Center, Right };
template <>
inline constexpr std::array enumNames<TextAlignment> = {"Left", "Center", "Right"};

// Fractions (0, 0.5 or 1) of the block's width and height from its left / top edge.
Vec2 anchorFraction(TextAnchor a);

// One glyph of a face, in pixels of the face's size; uv in the atlas (v down from the top row).
struct Glyph {
    float advance = 0;
    float left = 0, top = 0;  // bitmap offset from the pen: right, and up from the baseline
    float width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct FontFace {
    float size = 16;  // pixels per em
    float ascender = 12, descender = -4, lineHeight = 16;
    std::map<char32_t, Glyph> glyphs;
    // The glyph, '?' for one the face lacks, none when even that is missing.
    const Glyph* find(char32_t c) const;
};

struct TextStyle {
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    float lineSpacing = 1;
    float tabSize = 4;  // in spaces
    bool richText = true;
    Color color{1, 1, 1, 1};
};

struct GlyphQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // y up, relative to the anchor point
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Color color;
    char32_t ch = 0;
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::vector<float> lineWidths;
    Rect block;  // the whole block, y up, relative to the anchor point
};

// Lays text out: lines split on '\n', tabs to the next tabSize-space stop, each line aligned
// inside the block, the block placed so its anchor lands on the origin. Rich text understands
// <color=#rrggbb[aa]> / <color=name> ... </color> and drops <b> <i> <size=n> tags.
TextLayout layoutText(const FontFace& face, std::string_view utf8, const TextStyle& style);

// A face rendered by FreeType into an RGBA atlas (white, coverage in alpha).
class Font {
public:
    // Printable ASCII and Latin-1 at pixelSize; none (logged with the path) when FreeType
    // cannot read the file.
    static std::unique_ptr<Font> load(const std::string& path, int pixelSize);
    const FontFace& face() const { return face_; }
    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    const std::vector<uint8_t>& atlas() const { return pixels_; }

private:
    Font() = default;
    FontFace face_;
    int atlasW_ = 0, atlasH_ = 0;
    std::vector<uint8_t> pixels_;
};

// The font file for a name: "" and unknown names give DejaVuSans; plain names such as
// "DejaVuSans-Bold" or "DejaVuSerif" map to the DejaVu folder. Other names are refused
// (logged) so data never picks an arbitrary path.
std::string fontPath(std::string_view name);

}  // namespace pf
