#pragma once
// An OpenGL ES 3.0 context through EGL that draws into a framebuffer object of a chosen size.
// Headless first (Mesa's surfaceless platform, no window system at all), then a pbuffer on the
// default display. No GL or EGL header leaks out of here, so rooms can hold a context by value.
#include <functional>
#include <memory>
#include <string>

#include "platform/Png.h"

namespace pf::gl {

class GlContext {
public:
    // Null (with the reason logged) when no EGL display, ES 3 config or context can be had,
    // or the size is not positive.
    static std::unique_ptr<GlContext> createHeadless(int width, int height);
    // The reason the last createHeadless failed ("" after a success); tests print it when skipping.
    static const std::string& lastError();
    // Wraps a context someone else made and owns (a window's), current on this thread: the
    // framebuffer object lives in it, makeCurrent goes through the callback, and destroying
    // this only frees the framebuffer. Null (logged) when the framebuffer cannot be built.
    static std::unique_ptr<GlContext> adoptCurrent(int width, int height, std::function<bool()> makeCurrent,
                                                   std::string platform);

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
    // Copies the framebuffer onto the default one (a window's back buffer) of w x h pixels,
    // scaled when the sizes differ; the offscreen framebuffer stays bound afterwards.
    void blitToDefault(int width, int height);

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
    std::function<bool()> adoptedMakeCurrent_;  // set for adopted contexts only
    int width_ = 0, height_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace pf::gl
