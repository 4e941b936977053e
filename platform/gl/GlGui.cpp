/*
 * Turns a frame's recorded GUI commands into ImGui draw lists and renders them with its own GL
 * buffers, and draws the screen-space images and the overlays around the cameras. ImGui serves
 * only as a shape and text batcher here: GlGui::draw fills the background list, calls Render, then
 * replays the resulting commands under scissor rectangles. GlOverlays owns the parts and lends one
 * Draw2D to text, trails and GUI, so they share its texture cache. Its afterCamera runs for each
 * camera and adds to the statistics; afterCameras then draws the flat layers and closes the frame.
 */
#include "platform/gl/GlGui.h"

#include <GLES3/gl3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "platform/gl/GlDraw2D.h"
#include "platform/gl/GlShader.h"
#include "platform/gl/GlPost.h"
#include "platform/gl/GlText.h"
#include "platform/gl/GlTrails.h"

namespace pf::gl {

// ---- pure pieces -------------------------------------------------------------------------------

PixelRect guiRectToGl(const Rect& r, int screenHeight) {
    // Edges are rounded, not sizes, so two rectangles sharing an edge still meet without a gap or
    // overlap. Non-finite values become 0. The y axis flips: on a 600 pixel screen, y 10 with
    // height 20 has its bottom at 30 and yields GL y 570, height 20.
    auto px = [](float v) { return std::isfinite(v) ? int(std::nearbyint(v)) : 0; };
    int x0 = px(r.x), x1 = px(r.x + r.width), top = px(r.y), bottom = px(r.y + r.height);
    return {x0, screenHeight - bottom, std::max(0, x1 - x0), std::max(0, bottom - top)};
}

// Returns indices from greatest depth to least, so the lowest depth is painted last, on top. The
// stable sort keeps equal depths in the order they were issued: depths 0, 5, 0 give 1, 0, 2.
std::vector<size_t> guiDrawOrder(const std::vector<GuiCommand>& commands) {
    std::vector<size_t> order(commands.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return commands[a].depth > commands[b].depth; });
    return order;
}

// Fitting shrinks the rectangle and keeps the full uv range; cropping keeps the rectangle and
// narrows the uv range. Empty or negative sizes return the rectangle untouched, which avoids
// dividing by zero.
ImagePlacement placeImage(const Rect& r, float iw, float ih, ScaleMode mode) {
    ImagePlacement p{r};
    if (mode == ScaleMode::StretchToFill || iw <= 0 || ih <= 0 || r.width <= 0 || r.height <= 0) return p;
    float sx = r.width / iw, sy = r.height / ih;
    if (mode == ScaleMode::ScaleToFit) {
        // The smaller scale keeps the whole image visible. A 100x100 image in a 200x100 rectangle
        // has scales 2 and 1, so it is drawn 100 wide and starts 50 pixels in.
        float s = std::min(sx, sy), w = iw * s, h = ih * s;
        p.rect = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
    } else {
        // The larger scale covers the rectangle and cuts the overflow equally from both sides. The
        // same 100x100 image in 200x100 gets scale 2, fx 1 and fy 0.5, so v runs from 0.25 to
        // 0.75.
        float s = std::max(sx, sy);
        float fx = r.width / (iw * s), fy = r.height / (ih * s);  // the share of the image shown
        p.uv0 = {(1 - fx) * 0.5f, (1 - fy) * 0.5f};
        p.uv1 = {1 - p.uv0.x, 1 - p.uv0.y};
    }
    return p;
}

// ---- ImGui plumbing ----------------------------------------------------------------------------

namespace {

constexpr float kFontPixels = 16;
// Large text (titles) draws from a second atlas baked at this size, so it stays sharp.
constexpr float kLargeFontPixels = 44;

// Infinite channels become 0 just like NaN, not 1; finite ones are clamped to 0..1 before packing
// into bytes.
ImU32 toU32(Color c) {
    auto k = [](float v) { return std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f); };
    return ImGui::ColorConvertFloat4ToU32(ImVec4(k(c.r), k(c.g), k(c.b), k(c.a)));
}

// Where text sits in its rectangle (fractions of the free space): the style's anchor, or the
// kind's own placement.
Vec2 anchorOf(const GuiCommand& c, Vec2 kindDefault) {
    if (!c.aligned) return kindDefault;
    // Reads the alignment as a cell of a 3x3 grid numbered row by row. Value 5 gives column 2 and
    // row 1, so {1, 0.5}: right edge, middle height.
    const int a = int(c.alignment);
    return {float(a % 3) * 0.5f, float(a / 3) * 0.5f};
}

// Carries a GL texture name inside ImGui's texture handle; GlGui::draw casts it back when it binds
// the texture.
ImTextureID texId(unsigned gl) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl)); }

}  // namespace

// Owns the ImGui context and the GL objects of the GUI. The font pointers belong to the context's
// atlas, so they are not freed separately.
struct GlGui::Impl {
    ImGuiContext* context = nullptr;
    ImFont* font = nullptr;
    ImFont* largeFont = nullptr;
    GLuint fontTexture = 0, program = 0, vao = 0, vbo = 0, ibo = 0;
    GLint projection = -1, tex = -1;

    // Needs the GL context current. The zero checks let it clean up after a constructor that
    // stopped early.
    ~Impl() {
        if (fontTexture) glDeleteTextures(1, &fontTexture);
        if (program) glDeleteProgram(program);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        if (context) ImGui::DestroyContext(context);
    }

    // The label text inside a rect: anchor fraction a.x / a.y of the free space, clipped to it.
    void text(ImDrawList* dl, const Rect& r, const std::string& s, Vec2 a, Color c, float pad, float pixels = 0) {
        if (s.empty()) return;
        // The negated test also catches NaN, so an unset, negative or invalid size falls back to
        // the default.
        if (!(pixels > 0)) pixels = kFontPixels;
        ImFont* f = pixels > 24 && largeFont ? largeFont : font;
        ImVec2 size = f->CalcTextSizeA(pixels, FLT_MAX, 0, s.c_str());
        // Padding comes off both sides before the anchor is applied. With width 100, pad 3, text
        // 40 wide and anchor 0.5, the offset is 3 + 54 * 0.5 = 30, leaving 30 on the right too.
        // Text wider than its space gives a negative remainder and, when centred, sticks out on
        // both sides until the clip cuts it.
        float x = r.x + pad + (r.width - 2 * pad - size.x) * a.x;
        float y = r.y + pad + (r.height - 2 * pad - size.y) * a.y;
        ImVec4 clip(r.x, r.y, r.x + r.width, r.y + r.height);
        dl->AddText(f, pixels, ImVec2(std::floor(x), std::floor(y)), toU32(c), s.c_str(), nullptr, 0, &clip);
    }

    // Uploads through the shared cache while the list is still being built; the GL drawing happens
    // later, in GlGui::draw. A null or non-2D texture draws nothing.
    void image(ImDrawList* dl, Draw2D& d, const TexturePtr& t, const Rect& r, ScaleMode mode, Color tint) {
        auto* t2 = dynamic_cast<Texture2D*>(t.get());
        if (!t2) return;
        ImagePlacement p = placeImage(r, float(t2->width()), float(t2->height()), mode);
        unsigned id = d.texture(t);
        // Image rows run bottom-up; ImGui's v runs down the screen.
        dl->AddImage(texId(id), ImVec2(p.rect.x, p.rect.y), ImVec2(p.rect.x + p.rect.width, p.rect.y + p.rect.height),
                     ImVec2(p.uv0.x, p.uv1.y), ImVec2(p.uv1.x, p.uv0.y), toU32(tint));
    }
};

GlGui::GlGui(Draw2D& draw) : impl_(std::make_unique<Impl>()), draw_(draw) {
    Impl& I = *impl_;
    // The current ImGui context is a global, so the caller's one is remembered here and put back
    // once the atlas is ready.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    I.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(I.context);
    ImGuiIO& io = ImGui::GetIO();
    // Without file names ImGui neither loads nor saves settings or logs on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::string path = fontPath("");
    I.font = io.Fonts->AddFontFromFileTTF(path.c_str(), kFontPixels);
    if (!I.font) {
        log::error("GUI: cannot load the font \"" + path + "\"; the built-in one stands in");
        I.font = io.Fonts->AddFontDefault();
    } else {
        // The large font is added only when the file loaded. Otherwise largeFont stays null and
        // text() scales the fallback font for titles.
        I.largeFont = io.Fonts->AddFontFromFileTTF(path.c_str(), kLargeFontPixels);
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Bakes the atlas, so both fonts have to be added before this point.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glGenTextures(1, &I.fontTexture);
    glBindTexture(GL_TEXTURE_2D, I.fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    io.Fonts->SetTexID(texId(I.fontTexture));
    ImGui::SetCurrentContext(previous);

    std::string why;
    // ImGui gives 2D positions: the shared program reads them with z = 0.
    I.program = buildProgram(kDraw2DVertexSource, kDraw2DFragmentSource, why);
    // Leaves ok_ unset, so draw returns 0 without touching GL; Impl still frees the context and
    // the font texture.
    if (!I.program) {
        log::error("GUI: program failed: " + why);
        return;
    }
    I.projection = glGetUniformLocation(I.program, "u_mvp");
    I.tex = glGetUniformLocation(I.program, "u_tex");
    glGenVertexArrays(1, &I.vao);
    glGenBuffers(1, &I.vbo);
    glGenBuffers(1, &I.ibo);
    glBindVertexArray(I.vao);
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
    auto stride = GLsizei(sizeof(ImDrawVert));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // ImGui packs a colour into four bytes; normalising maps 0..255 to the 0..1 floats that the
    // shader expects.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    // The element buffer binding is stored in the vertex array, so it is made while the array is
    // still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.ibo);
    glBindVertexArray(0);
    ok_ = true;
}

GlGui::~GlGui() = default;

// Returns the number of GUI commands handled, while vertices_ and drawCalls_ count what reached
// GL. Both are reset before the early returns, so a skipped frame reads as zero. Those returns
// also come before the ImGui context is switched, so they have nothing to restore.
int GlGui::draw(const World& world, int width, int height) {
    vertices_ = drawCalls_ = 0;
    if (!ok_ || width <= 0 || height <= 0) return 0;
    Impl& I = *impl_;
    const auto& commands = const_cast<World&>(world).rendering().gui().commands();
    if (commands.empty()) return 0;

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(I.context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DeltaTime = 1.f / 60.f;  // nothing animates; a fixed step keeps frames identical
    ImGui::NewFrame();
    // The background list belongs to no window, so commands need no ImGui window around them.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();

    // The skin: dark translucent panels, lighter buttons, text in the content colour.
    const Color boxFill{0.12f, 0.12f, 0.14f, 0.75f}, buttonFill{0.32f, 0.34f, 0.38f, 0.92f};
    const Color edge{0.62f, 0.64f, 0.68f, 1}, checkFill{0.18f, 0.18f, 0.2f, 1};
    int drawn = 0;
    for (size_t i : guiDrawOrder(commands)) {
        const GuiCommand& c = commands[i];
        // A disabled command is drawn at half its alpha. Then bg tints panels, edges and backing
        // images, while fg tints text, ticks and content images.
        Color fade{1, 1, 1, c.enabled ? 1.f : 0.5f};
        Color bg = c.backgroundColor * c.color * fade, fg = c.contentColor * c.color * fade;
        const Rect& r = c.rect;
        ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
        switch (c.kind) {
            case GuiCommandKind::Box:
                if (c.texture)
                    I.image(dl, draw_, c.texture, r, ScaleMode::StretchToFill, bg);
                else
                    dl->AddRectFilled(a, b, toU32(boxFill * bg), 3);
                dl->AddRect(a, b, toU32(edge * bg), 3);
                I.text(dl, r, c.text, anchorOf(c, {0.5f, 0}), fg, 3, float(c.fontSize));
                break;
            case GuiCommandKind::Button:
                // An image without text is the button's content: it sits over the usual fill,
                // inset by 3 pixels a side, so a 100x30 button leaves 94x24 for it. With text as
                // well, the image replaces the fill and is stretched.
                if (c.texture && c.text.empty()) {
                    dl->AddRectFilled(a, b, toU32(buttonFill * bg), 3);
                    I.image(dl, draw_, c.texture, {r.x + 3, r.y + 3, r.width - 6, r.height - 6}, ScaleMode::ScaleToFit, fg);
                } else if (c.texture) {
                    I.image(dl, draw_, c.texture, r, ScaleMode::StretchToFill, bg);
                } else {
                    dl->AddRectFilled(a, b, toU32(buttonFill * bg), 3);
                }
                dl->AddRect(a, b, toU32(edge * bg), 3);
                I.text(dl, r, c.text, anchorOf(c, {0.5f, 0.5f}), fg, 3, float(c.fontSize));
                break;
            case GuiCommandKind::Toggle: {
                // The check box is at most 14 pixels and centred vertically: in a row 20 high it
                // starts 3 pixels down. Lower rows shrink it to their height.
                float s = std::min(14.f, r.height);
                ImVec2 ca(r.x, r.y + (r.height - s) * 0.5f), cb(ca.x + s, ca.y + s);
                dl->AddRectFilled(ca, cb, toU32(checkFill * bg), 2);
                dl->AddRect(ca, cb, toU32(edge * bg), 2);
                if (c.value) {
                    ImVec2 pts[3] = {{ca.x + s * 0.2f, ca.y + s * 0.5f}, {ca.x + s * 0.42f, ca.y + s * 0.75f},
                                     {ca.x + s * 0.82f, ca.y + s * 0.25f}};
                    dl->AddPolyline(pts, 3, toU32(fg), ImDrawFlags_None, std::max(1.5f, s * 0.14f));
                }
                // The label starts 4 pixels after the box and takes the remaining width. Its
                // anchor is fixed at left and middle; the command's own alignment is not
                // consulted.
                I.text(dl, {r.x + s + 4, r.y, r.width - s - 4, r.height}, c.text, {0, 0.5f}, fg, 0, float(c.fontSize));
                break;
            }
            case GuiCommandKind::Label:
                if (c.texture) I.image(dl, draw_, c.texture, r, ScaleMode::ScaleToFit, fg);
                I.text(dl, r, c.text, anchorOf(c, {0, 0}), fg, 0, float(c.fontSize));
                break;
            case GuiCommandKind::Texture: {
                // Background and content colours play no part here. Turning alphaBlend off sets
                // the tint's alpha to 1, which also cancels the fade of a disabled command.
                Color tint = c.color * fade;
                if (!c.alphaBlend) tint.a = 1;
                I.image(dl, draw_, c.texture, r, c.scaleMode, tint);
                break;
            }
        }
        ++drawn;
    }
    // Finishes the lists. The draw data belongs to this context and stays valid until its next
    // NewFrame, so it is replayed before the function ends.
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that blending keeps an opaque target opaque: source alpha 0.5
    // over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glUseProgram(I.program);
    // Top-left origin, y down, as ImGui lays things out.
    Mat4 proj = glm::ortho(0.f, float(width), float(height), 0.f, -1.f, 1.f);
    glUniformMatrix4fv(I.projection, 1, GL_FALSE, &proj[0][0]);
    glUniform1i(I.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(I.vao);
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.ibo);
    // The index width is a build setting of ImGui, so the GL type follows the size of ImDrawIdx.
    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // Each list numbers its vertices from its own start, so both buffers are refilled before
        // its commands are drawn.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        vertices_ += list->VtxBuffer.Size;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            const ImVec4& cr = cmd.ClipRect;
            // ClipRect holds two corners, not a size, hence the subtractions. The conversion also
            // flips y, because the scissor counts rows from the bottom.
            PixelRect s = guiRectToGl({cr.x, cr.y, cr.z - cr.x, cr.w - cr.y}, height);
            if (s.width <= 0 || s.height <= 0) continue;
            glScissor(s.x, s.y, s.width, s.height);
            // Bound for each command, since one list can mix font glyphs with several images.
            glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // IdxOffset counts indices while GL wants bytes: with 2-byte indices, offset 6 becomes
            // 12.
            glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount), indexType,
                           reinterpret_cast<void*>(size_t(cmd.IdxOffset) * sizeof(ImDrawIdx)));
            ++drawCalls_;
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    ImGui::SetCurrentContext(previous);
    return drawn;
}

// ---- screen-space images ------------------------------------------------------------------------

int drawGuiTextures(World& world, Draw2D& draw, int width, int height) {
    // Collects only enabled GuiTexture elements; other GUI element types are passed over.
    std::vector<GuiTexture*> images;
    for (GuiElement* e : world.rendering().guiElements())
        if (auto* t = dynamic_cast<GuiTexture*>(e); t && t->isActiveAndEnabled()) images.push_back(t);
    // Lower z first so higher ones land on top.
    std::stable_sort(images.begin(), images.end(), [](GuiTexture* a, GuiTexture* b) {
        return a->transform().position().z < b->transform().position().z;
    });
    // Here y runs up from the bottom of the screen, the opposite of the projection in GlGui::draw.
    const Mat4 ortho = glm::ortho(0.f, float(width), 0.f, float(height), -1.f, 1.f);
    int drawn = 0;
    for (GuiTexture* t : images) {
        const Rect r = t->screenRect();
        if (r.width == 0 || r.height == 0) continue;
        // Grey 0.5 is the image as it is, as the element's colour has always meant.
        const Color c{std::min(1.f, t->color.r * 2), std::min(1.f, t->color.g * 2), std::min(1.f, t->color.b * 2),
                      std::min(1.f, t->color.a * 2)};
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        // Two triangles share the diagonal from (x0, y0) to (x1, y1). Since y runs up and image
        // rows are stored bottom-up, v needs no flip, unlike in Impl::image.
        const Vertex2D v[6] = {{x0, y0, 0, 0, 0, c.r, c.g, c.b, c.a}, {x1, y0, 0, 1, 0, c.r, c.g, c.b, c.a},
                               {x1, y1, 0, 1, 1, c.r, c.g, c.b, c.a}, {x0, y0, 0, 0, 0, c.r, c.g, c.b, c.a},
                               {x1, y1, 0, 1, 1, c.r, c.g, c.b, c.a}, {x0, y1, 0, 0, 1, c.r, c.g, c.b, c.a}};
        draw.begin(ortho);
        // The texture lookup may bind and upload, but it runs as an argument, before draw binds
        // the texture it will use.
        draw.draw(v, 6, draw.texture(t->texture));
        ++drawn;
    }
    return drawn;
}

// ---- GlOverlays --------------------------------------------------------------------------------

GlOverlays::GlOverlays()
    : draw_(std::make_unique<Draw2D>()),
      text_(std::make_unique<GlText>(*draw_)),
      trails_(std::make_unique<GlTrails>(*draw_)),
      post_(std::make_unique<GlPost>()),
      gui_(std::make_unique<GlGui>(*draw_)) {}

// The parts hold references to or GL objects beside draw_, so the GL context must still be current
// here.
GlOverlays::~GlOverlays() = default;

// Text and trails have no check of their own here; both were built on draw_, whose state is
// included.
bool GlOverlays::ok() const { return draw_->ok() && post_->ok() && gui_->ok(); }

void GlOverlays::afterCamera(World& world, const Camera& camera, const Mat4& viewProjection, const PixelRect& viewport,
                             unsigned framebuffer) {
    // A new frame starts with the first camera drawn after the last afterCameras.
    if (frame_ != world.rendering().frameCount()) {
        frame_ = world.rendering().frameCount();
        stats_ = {};
    }
    // Without the shared program the whole step is skipped, post effects included.
    if (!draw_->ok()) return;
    glEnable(GL_DEPTH_TEST);
    // Trails come first, with depth testing on. Text meshes follow with depth writes off, so their
    // blended quads don't hide what is drawn behind them later. Effects run last and so act on an
    // image that already holds both.
    stats_.trails += trails_->draw(world.rendering().renderers(), camera, viewProjection, world.time.time);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    stats_.textMeshes += text_->drawTextMeshes(world, camera, viewProjection);
    glDepthMask(GL_TRUE);
    stats_.effects += post_->apply(camera, viewport, framebuffer);
}

void GlOverlays::afterCameras(World& world, int width, int height, unsigned framebuffer) {
    // Covers a frame in which no camera was drawn, so old camera counts are not carried over.
    if (frame_ != world.rendering().frameCount()) {
        frame_ = world.rendering().frameCount();
        stats_ = {};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (draw_->ok()) {
        // Assigned rather than added, because this step runs once for the frame while the camera
        // counts build up over several calls.
        stats_.guiTextures = drawGuiTextures(world, *draw_, width, height);
        stats_.guiTexts = text_->drawGuiTexts(world, width, height);
    }
    // Drawn last, so GUI commands cover the images and texts. It stands outside the check above
    // because GlGui has its own program and tests ok_ itself.
    stats_.guiCommands = gui_->draw(world, width, height);
    // Hand the frame back as the renderer left it between cameras.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // The next frame counts afresh even when the frame counter has not moved (tests re-render).
    frame_ = ~uint64_t(0);
}

}  // namespace pf::gl
