#pragma once
// Text meshes (world space) and GuiText elements (screen) drawn from the glyph atlases and
// layouts of platform/Font.h. A text mesh's em is characterSize * (fontSize or 10) / 10 world
// units in its object's local x / y.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Font.h"
#include "platform/Math.h"

namespace pf {
class World;
class Camera;
class TextMesh;
class GuiText;
}  // namespace pf

namespace pf::gl {

class Draw2D;

// A font whose atlas goes up as a GL texture on first use.
class GlFont {
public:
    explicit GlFont(std::unique_ptr<Font> font) : font_(std::move(font)) {}
    ~GlFont();
    GlFont(const GlFont&) = delete;
    GlFont& operator=(const GlFont&) = delete;
    const Font& font() const { return *font_; }
    const FontFace& face() const { return font_->face(); }
    // The GL texture (made on first use in the current context).
    unsigned texture();

private:
    std::unique_ptr<Font> font_;
    unsigned texture_ = 0;
};

class GlText {
public:
    explicit GlText(Draw2D& draw);
    ~GlText();
    // Text meshes on the camera's layers, in world space, blended over the frame.
    int drawTextMeshes(World& world, const Camera& camera, const Mat4& viewProjection);
    // GuiText elements on a screen of w x h pixels (bottom-left origin).
    int drawGuiTexts(World& world, int width, int height);
    // The font for a name at a size (cached); none if it failed.
    GlFont* font(std::string_view name, int pixelSize);

private:
    Draw2D& draw_;
    std::map<std::string, std::unique_ptr<GlFont>, std::less<>> fonts_;
    std::vector<struct Vertex2D> scratch_;
};

}  // namespace pf::gl
