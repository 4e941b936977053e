/*
 * Provides an offscreen OpenGL ES 3 framebuffer, either on a context created here through EGL or
 * on one adopted from its owner. Headless creation tries Mesa's surfaceless platform first and
 * falls back to the default display with a tiny pbuffer; in both cases drawing goes to fbo_, never
 * to that surface. GL acts on whichever context is current on the thread, so resizing, binding,
 * reading and blitting go through makeCurrent first. Finished images leave through readPixels or
 * blitToDefault.
 */
#include "platform/gl/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>

#include "platform/Log.h"

namespace pf::gl {

namespace {

// Shared by the whole process and cleared at the start of each createHeadless. Failures in
// adoptCurrent are logged but not stored here.
std::string g_lastError;

// EGL displays are per-process singletons shared by every context on them, and terminating
// one unloads the driver (whose own allocations then read as leaks). They stay initialised
// for the life of the process; eglInitialize on an initialised display is a no-op.

std::string hex(unsigned v) {
    static const char* digits = "0123456789abcdef";
    std::string s = "0x";
    // Prints the low 16 bits as four digits, highest first: 0x3001 gives 3, 0, 0, 1 at shifts 12,
    // 8, 4 and 0.
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xf];
    return s;
}

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    // Accepts whole names only. Looking for EGL_EXT_a in "EGL_EXT_a_b EGL_EXT_a", the first hit is
    // rejected because an underscore follows, and the search goes on to the second.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The context field tells success from failure: when it is EGL_NO_CONTEXT, error holds the reason.
struct Attempt {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string error;
};

// Initialises the display and makes an ES 3 context current on it (with a 1x1 pbuffer when
// the display cannot go without a surface).
Attempt tryDisplay(EGLDisplay display, bool pbuffer) {
    Attempt a;
    if (display == EGL_NO_DISPLAY) {
        a.error = "no display";
        return a;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        a.error = "eglInitialize failed (" + hex(unsigned(eglGetError())) + ")";
        return a;
    }
    a.display = display;
    // Releases what this attempt has made and returns a blank one, so the caller sees no context
    // and no stale handles. The display stays initialised.
    auto fail = [&](std::string why) {
        if (a.surface != EGL_NO_SURFACE) eglDestroySurface(display, a.surface);
        if (a.context != EGL_NO_CONTEXT) eglDestroyContext(display, a.context);
        Attempt f;
        f.error = std::move(why) + " (" + hex(unsigned(eglGetError())) + ")";
        return f;
    };
    // Without this extension, making a context current with no surface is an error, so it is
    // checked before anything is created.
    if (!pbuffer && !hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return fail("display lacks EGL_KHR_surfaceless_context");
    // The bound API is per-thread state that eglCreateContext reads, so it has to be set before
    // the context is made.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI(OpenGL ES) failed");

    // The surface type is given even when it is 0, because EGL otherwise assumes window support,
    // which a surfaceless display may lack. No depth size is requested, as depth lives in our own
    // renderbuffer.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                    EGL_SURFACE_TYPE,    pbuffer ? EGL_PBUFFER_BIT : 0,
                                    EGL_RED_SIZE,        8,
                                    EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,       8,
                                    EGL_ALPHA_SIZE,      8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no matches, so the count is tested as well.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        return fail("no OpenGL ES 3 config");
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    a.context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (a.context == EGL_NO_CONTEXT) return fail("eglCreateContext(ES 3.0) failed");
    if (pbuffer) {
        const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        a.surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
        if (a.surface == EGL_NO_SURFACE) return fail("eglCreatePbufferSurface failed");
    }
    // On the surfaceless path a.surface is still EGL_NO_SURFACE, which the extension checked above
    // permits.
    if (!eglMakeCurrent(display, a.surface, a.surface, a.context)) return fail("eglMakeCurrent failed");
    return a;
}

}  // namespace

const std::string& GlContext::lastError() { return g_lastError; }

std::unique_ptr<GlContext> GlContext::createHeadless(int width, int height) {
    g_lastError.clear();
    auto failAll = [&](std::string why) -> std::unique_ptr<GlContext> {
        g_lastError = "GL context: " + why;
        log::error(g_lastError);
        return nullptr;
    };
    if (width <= 0 || height <= 0)
        return failAll("size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive");

    std::string tried;
    Attempt a;
    std::string platform;
    // Querying with no display asks for client extensions. An EGL without them returns null, which
    // hasExtension treats as not found.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            a = tryDisplay(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), false);
            platform = "surfaceless";
        } else {
            a.error = "eglGetPlatformDisplayEXT missing";
        }
        tried = "surfaceless: " + a.error;
    } else {
        tried = "surfaceless: EGL_MESA_platform_surfaceless not offered";
    }
    // Reached when the surfaceless platform is missing or its attempt failed. Both reasons collect
    // in tried, so the final message explains each path.
    if (a.context == EGL_NO_CONTEXT) {
        a = tryDisplay(eglGetDisplay(EGL_DEFAULT_DISPLAY), true);
        platform = "pbuffer";
        tried += "; pbuffer: " + a.error;
    }
    if (a.context == EGL_NO_CONTEXT) return failAll("no EGL device (" + tried + ")");

    // From here the object owns the handles, so a framebuffer failure below releases them through
    // the destructor.
    std::unique_ptr<GlContext> c(new GlContext());
    c->display_ = a.display;
    c->context_ = a.context;
    c->surface_ = a.surface;
    c->platform_ = platform;
    if (!c->createFramebuffer(width, height)) return failAll("framebuffer of " + std::to_string(width) + " x " +
                                                             std::to_string(height) + " is incomplete");
    return c;
}

std::unique_ptr<GlContext> GlContext::adoptCurrent(int width, int height, std::function<bool()> makeCurrent,
                                                   std::string platform) {
    auto fail = [&](std::string why) -> std::unique_ptr<GlContext> {
        log::error("GL context (" + platform + "): " + why);
        return nullptr;
    };
    if (width <= 0 || height <= 0)
        return fail("size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive");
    // The context must be current before createFramebuffer issues its first GL call.
    if (!makeCurrent || !makeCurrent()) return fail("the context to adopt cannot be made current");
    std::unique_ptr<GlContext> c(new GlContext());
    // A stored callback is what marks the context as adopted: makeCurrent then goes through it,
    // and the destructor leaves the context to its owner.
    c->adoptedMakeCurrent_ = std::move(makeCurrent);
    c->platform_ = std::move(platform);
    if (!c->createFramebuffer(width, height))
        return fail("framebuffer of " + std::to_string(width) + " x " + std::to_string(height) + " is incomplete");
    return c;
}

void GlContext::blitToDefault(int width, int height) {
    if (width <= 0 || height <= 0 || !makeCurrent()) return;
    // Blits obey the scissor test, which the renderer leaves on.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Equal sizes copy pixel for pixel, others are stretched with filtering. A 640 x 360 frame
    // shown at 1280 x 720 doubles both ways; a different aspect ratio distorts the picture.
    bool same = width == width_ && height == height_;
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    // Restores both the read and the draw binding, so later drawing goes offscreen again instead
    // of to the default framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

GlContext::~GlContext() {
    if (adoptedMakeCurrent_) {
        // The owner keeps the context; only our framebuffer goes.
        if (makeCurrent()) destroyFramebuffer();
        return;
    }
    if (!display_) return;
    // GL objects can only be deleted while their context is current, so this precedes the release
    // below.
    if (makeCurrent()) destroyFramebuffer();
    // EGL postpones destroying a context or surface that is still current, so both are released
    // first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
    eglReleaseThread();
}

bool GlContext::makeCurrent() {
    // The callback runs every time, since only the owner knows how its context is made current.
    if (adoptedMakeCurrent_) return adoptedMakeCurrent_();
    // Skips a needless switch when the context is already current on this thread.
    if (eglGetCurrentContext() == context_) return true;
    if (eglMakeCurrent(display_, surface_, surface_, context_)) return true;
    log::error("GL context: eglMakeCurrent failed (" + hex(unsigned(eglGetError())) + ")");
    return false;
}

// Needs a current context and a positive size, which the callers check. On success the new
// framebuffer stays bound, with the viewport covering all of it.
bool GlContext::createFramebuffer(int width, int height) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth and stencil share one packed buffer, attached through the combined attachment point
    // below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        destroyFramebuffer();
        return false;
    }
    // The size is recorded only after the completeness check, so a failed attempt leaves the
    // previous values in place.
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    return true;
}

void GlContext::destroyFramebuffer() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // Zeroed names make a second call harmless and let createFramebuffer start afresh.
    fbo_ = color_ = depth_ = 0;
}

bool GlContext::resize(int width, int height) {
    if (width <= 0 || height <= 0) {
        log::error("GL context: resize to " + std::to_string(width) + " x " + std::to_string(height) +
                   " ignored (not positive)");
        return false;
    }
    // An unchanged size keeps the framebuffer and its contents; a real resize discards the pixels.
    if (width == width_ && height == height_) return true;
    if (!makeCurrent()) return false;
    // The old framebuffer goes before the new one is tried, so its size is remembered in order to
    // rebuild it on failure.
    int oldW = width_, oldH = height_;
    destroyFramebuffer();
    if (createFramebuffer(width, height)) return true;
    log::error("GL context: framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
               " is incomplete; kept " + std::to_string(oldW) + " x " + std::to_string(oldH));
    createFramebuffer(oldW, oldH);
    return false;
}

void GlContext::bindFramebuffer() {
    if (!makeCurrent()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

Image GlContext::readPixels(bool opaque) {
    Image img(width_, height_);
    // On failure the caller still gets an image of the full size, just without the frame's pixels.
    if (!makeCurrent()) return img;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFinish();
    // raw has no room for row padding. At an alignment of 8, a row of 3 pixels would take 16 bytes
    // instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(img.rgba.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows start at the bottom; images start at the top.
    size_t row = size_t(width_) * 4;
    // With a height of 3, image row 0 comes from raw row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&img.rgba[size_t(y) * row], &raw[size_t(height_ - 1 - y) * row], row);
    // Blending can leave partial alpha in the framebuffer, which would make a saved picture
    // translucent. Every fourth byte from index 3 is an alpha value.
    if (opaque)
        for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

std::string GlContext::rendererName() const {
    // Does not make the context current itself, so the caller must have done so. A null answer
    // becomes an empty string.
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string GlContext::versionString() const {
    const GLubyte* s = glGetString(GL_VERSION);
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace pf::gl
