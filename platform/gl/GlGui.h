#pragma once
// Draws the immediate-mode GUI commands of the last frame (GuiState::commands()) through
// Dear ImGui's draw lists, then ImGui's draw data with our own OpenGL ES 3.0 code: the
// packaged library ships its OpenGL backend built for desktop GL only.
#include <memory>
#include <vector>

#include "platform/Gui.h"
#include "platform/gl/GlRenderer.h"

namespace pf {
class World;
class Camera;
}

namespace pf::gl {

class Draw2D;

// A GUI rectangle (pixels, top-left origin) as a GL window rectangle (bottom-left origin) on
// a screen `screenHeight` pixels tall; edges round to whole pixels, negative sizes give 0.
PixelRect guiRectToGl(const Rect& guiRect, int screenHeight);

// The order commands draw in: higher depth first (further back), ties in call order.
std::vector<size_t> guiDrawOrder(const std::vector<GuiCommand>& commands);

// Where an image of iw x ih lands in a rect by scale mode, and the part of it shown
// (texture coordinates, v up as the engine keeps them; the draw flips them for ImGui).
struct ImagePlacement {
    Rect rect;
    Vec2 uv0{0, 0}, uv1{1, 1};
};
ImagePlacement placeImage(const Rect& r, float imageWidth, float imageHeight, ScaleMode mode);

class GlGui {
public:
    // Makes its own ImGui context with DejaVuSans; check ok().
    explicit GlGui(Draw2D& draw);
    ~GlGui();
    GlGui(const GlGui&) = delete;
    GlGui& operator=(const GlGui&) = delete;
    bool ok() const { return ok_; }

    // The world's last-frame commands on a screen of w x h; returns the commands drawn.
    int draw(const World& world, int width, int height);
    // ImGui vertices and draw calls of the last draw (tests look at them).
    int lastVertices() const { return vertices_; }
    int lastDrawCalls() const { return drawCalls_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Draw2D& draw_;
    bool ok_ = false;
    int vertices_ = 0, drawCalls_ = 0;
};

// Every active GuiTexture element of the world as a textured quad at its screen rectangle,
// lower z first; returns how many were drawn.
int drawGuiTextures(World& world, Draw2D& draw, int width, int height);

// What GlRenderer adds around its cameras: trails, lines and text meshes after each camera's
// own draw items, its screen effects, and after every camera the GUI and GuiText elements.
class GlText;
class GlTrails;
class GlPost;
class GlOverlays {
public:
    GlOverlays();  // needs the renderer's context current
    ~GlOverlays();
    bool ok() const;
    void afterCamera(World& world, const Camera& camera, const Mat4& viewProjection, const PixelRect& viewport,
                     unsigned framebuffer);
    void afterCameras(World& world, int width, int height, unsigned framebuffer);

    struct Stats {
        int trails = 0, textMeshes = 0, effects = 0, guiCommands = 0, guiTexts = 0, guiTextures = 0;
    };
    const Stats& lastFrame() const { return stats_; }
    GlText& text() { return *text_; }
    GlPost& post() { return *post_; }
    GlGui& gui() { return *gui_; }

private:
    std::unique_ptr<Draw2D> draw_;
    std::unique_ptr<GlText> text_;
    std::unique_ptr<GlTrails> trails_;
    std::unique_ptr<GlPost> post_;
    std::unique_ptr<GlGui> gui_;
    Stats stats_;
    uint64_t frame_ = ~uint64_t(0);
};

}  // namespace pf::gl
