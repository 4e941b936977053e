/*
 * Draws world and screen text by laying it out as glyph quads, expanding those into triangles and
 * passing them to Draw2D with the font's atlas texture. Both drawing methods select the components
 * to show, fetch a cached font, lay out the text and refill the shared scratch_ buffer, whose
 * contents last only until the next text. They differ in scale and matrix: text meshes use one
 * raster size scaled into world units, screen texts are rasterised at their own size and placed in
 * pixels. Each returns how many texts it drew.
 */
#include "platform/gl/GlText.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/Camera.h"
#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "platform/gl/GlDraw2D.h"
#include "platform/gl/GlRenderer.h"

namespace pf::gl {

// A font that was drawn holds a GL texture, so it must be destroyed while its context is current;
// one never drawn makes no GL call.
GlFont::~GlFont() {
    if (texture_) glDeleteTextures(1, &texture_);
}

unsigned GlFont::texture() {
    if (texture_) return texture_;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Atlas rows go up top-down; v counts from the first row, so no flip is needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, font_->atlasWidth(), font_->atlasHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 font_->atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture_;
}

// ---- drawing -----------------------------------------------------------------------------------

namespace {
// World-space text is rasterised at this size and scaled; sharp enough up close.
constexpr int kMeshFontPixels = 48;

// Adds six vertices, two triangles, per glyph. The scale applies before the matrix, and only x, y
// and z are kept, so m must be affine. The y0 edge takes v1 because v grows down the atlas while y
// grows up.
void appendQuads(std::vector<Vertex2D>& out, const TextLayout& l, const Mat4& m, float scale) {
    for (const GlyphQuad& q : l.quads) {
        auto v = [&](float x, float y, float u, float vv) {
            Vec4 p = m * Vec4(x * scale, y * scale, 0, 1);
            out.push_back({p.x, p.y, p.z, u, vv, q.color.r, q.color.g, q.color.b, q.color.a});
        };
        v(q.x0, q.y0, q.u0, q.v1);
        v(q.x1, q.y0, q.u1, q.v1);
        v(q.x1, q.y1, q.u1, q.v0);
        v(q.x0, q.y0, q.u0, q.v1);
        v(q.x1, q.y1, q.u1, q.v0);
        v(q.x0, q.y1, q.u0, q.v0);
    }
}
}  // namespace

GlText::GlText(Draw2D& draw) : draw_(draw) {}
GlText::~GlText() = default;

// The size is part of the key, so "Sans@16" and "Sans@48" are separate fonts with separate
// atlases. The map keeps ownership and entries are not removed, so a returned pointer stays valid
// as long as this GlText. Callers must handle null.
GlFont* GlText::font(std::string_view name, int pixelSize) {
    std::string key = std::string(name) + "@" + std::to_string(pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    // A failed load is cached as none so it is reported once.
    auto& slot = fonts_[key];
    if (auto f = Font::load(fontPath(name), pixelSize)) slot = std::make_unique<GlFont>(std::move(f));
    return slot.get();
}

int GlText::drawTextMeshes(World& world, const Camera& camera, const Mat4& viewProjection) {
    int drawn = 0;
    for (TextMesh* t : world.findComponents<TextMesh>()) {
        // Meshes are drawn in the order the world lists them, without sorting by depth.
        if (!t->enabled() || t->text.empty() || !layerInMask(camera.cullingMask, t->gameObject().layer())) continue;
        GlFont* f = font(t->font, kMeshFontPixels);
        if (!f) continue;
        TextStyle st{t->anchor, t->alignment, t->lineSpacing, t->tabSize, t->richText, t->color};
        TextLayout l = layoutText(f->face(), t->text, st);
        // A characterSize of 0.5 with fontSize 20 gives 0.5 * 20 / 10 = 1 world unit per em.
        // Dividing by the face size below turns layout pixels into world units.
        float em = t->characterSize * float(t->fontSize > 0 ? t->fontSize : 10) / 10.f;
        // The offset multiplies on the right, so it runs along the object's own z axis and turns
        // and scales with it.
        Mat4 model = t->transform().localToWorldMatrix() * glm::translate(Mat4(1), Vec3(0, 0, t->offsetZ));
        scratch_.clear();
        appendQuads(scratch_, l, model, em / f->face().size);
        draw_.begin(viewProjection);
        draw_.draw(scratch_.data(), scratch_.size(), f->texture());
        ++drawn;
    }
    return drawn;
}

int GlText::drawGuiTexts(World& world, int width, int height) {
    int drawn = 0;
    // One unit equals one pixel with y up, and the depth range of -1 to 1 contains the z of 0 used
    // for these texts.
    Mat4 ortho = glm::ortho(0.f, float(width), 0.f, float(height), -1.f, 1.f);
    std::vector<GuiText*> texts;
    for (GuiElement* e : world.rendering().guiElements())
        if (auto* t = dynamic_cast<GuiText*>(e); t && t->isActiveAndEnabled() && !t->text.empty()) texts.push_back(t);
    // Lower z first so higher ones land on top.
    std::stable_sort(texts.begin(), texts.end(),
                     [](GuiText* a, GuiText* b) { return a->transform().position().z < b->transform().position().z; });
    for (GuiText* t : texts) {
        GlFont* f = font(t->font, t->fontSize > 0 ? t->fontSize : 16);
        if (!f) continue;
        TextStyle st{t->anchor, t->alignment, t->lineSpacing, t->tabSize, t->richText, t->color};
        TextLayout l = layoutText(f->face(), t->text, st);
        Vec3 p = t->transform().position();
        // The position is a fraction of the screen plus a pixel offset: 0.1 of 1366 pixels plus 4
        // is 140.6, rounded to 141. Whole pixels keep atlas texels aligned with the screen; a
        // fractional origin would blur glyphs through linear filtering.
        Mat4 at = glm::translate(Mat4(1), Vec3(std::nearbyint(p.x * float(width) + t->pixelOffset.x),
                                               std::nearbyint(p.y * float(height) + t->pixelOffset.y), 0));
        scratch_.clear();
        appendQuads(scratch_, l, at, 1);
        draw_.begin(ortho);
        draw_.draw(scratch_.data(), scratch_.size(), f->texture());
        ++drawn;
    }
    return drawn;
}

}  // namespace pf::gl
