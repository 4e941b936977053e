#pragma once
// An OpenGL ES 3.0 context through EGL that draws into a framebuffer object of a chosen size.
// Headless first (Mesa's surfaceless platform, no window system at all), then a pbuffer on the
// default display. No GL or EGL header leaks out of here, so rooms can hold a context by value.
#include <memory>
#include <string>

#include "platform/gl/Png.h"

namespace pf::gl {

class GlContext {
public:
    // Null (with the reason logged) when no EGL display, ES 3 config or context can be had,
    // or the size is not positive.
    static std::unique_ptr<GlContext> createHeadless(int width, int height);
    // The reason the last createHeadless failed ("" after a success); tests print it when skipping.
    static const std::string& lastError();

    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool makeCurrent();
    int width() const { return width_; }
    int height() const { return height_; }
    // Rebuilds the framebuffer at a new size (contents lost); false and logged when it fails.
    bool resize(int width, int height);
    // Binds the offscreen framebuffer as the draw target.
    void bindFramebuffer();
    unsigned framebuffer() const { return fbo_; }

    // The framebuffer as RGBA8, rows top-down. Alpha is forced opaque when asked, the way
    // the frame would look on a screen.
    Image readPixels(bool opaque = true);

    // GL_RENDERER / GL_VERSION strings of the context.
    std::string rendererName() const;
    std::string versionString() const;
    // "surfaceless" or "pbuffer".
    const std::string& platformName() const { return platform_; }

private:
    GlContext() = default;
    bool createFramebuffer(int width, int height);
    void destroyFramebuffer();

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;  // pbuffer fallback only
    std::string platform_;
    int width_ = 0, height_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace pf::gl
