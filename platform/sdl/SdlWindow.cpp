/*
 * Turns a requested size into an open SDL window with an OpenGL ES 3.0 context, and shows finished
 * frames on it. The text form of create() parses the size and hands over to the numeric form,
 * which brings up video, window, context and framebuffer in that order, each step needing the one
 * before. A failure at any step returns null and leaves its reason in one error string shared by
 * the whole process. After that, present() is called per frame: it copies, swaps, and only then
 * adapts the framebuffer to a changed window size.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <charconv>

#include "platform/Log.h"
#include "platform/gl/GlContext.h"

namespace pf::sdl {

namespace {

// Kept outside the class because a failed create() leaves no window object to ask for the reason.
std::string g_lastError;

constexpr int kMaxSide = 16384;

// The whole of the text must be digits: from_chars stops at the first other character, so the end
// check rejects "720p", and a number too large for int comes back as an error.
bool parseSide(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= 1 && out <= kMaxSide;
}

}  // namespace

// Splits at the first x only, so in "1280x720x2" the second side is "720x2" and the parse fails.
// "1280x" fails as well, through its empty second side.
std::optional<WindowSize> parseWindowSize(std::string_view text) {
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    WindowSize s;
    if (!parseSide(text.substr(0, x), s.width) || !parseSide(text.substr(x + 1), s.height)) return std::nullopt;
    return s;
}

const std::string& SdlWindow::lastError() { return g_lastError; }

std::unique_ptr<SdlWindow> SdlWindow::create(std::string_view size, const WindowOptions& options) {
    auto s = parseWindowSize(size);
    if (!s) {
        g_lastError = "window: size \"" + std::string(size) + "\" is not WxH with sides 1.." +
                      std::to_string(kMaxSide);
        log::error(g_lastError);
        return nullptr;
    }
    return create(s->width, s->height, options);
}

std::unique_ptr<SdlWindow> SdlWindow::create(int width, int height, const WindowOptions& options) {
    g_lastError.clear();
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // The destructor undoes whatever got made before a failure.
    auto fail = [&](std::string why) -> std::unique_ptr<SdlWindow> {
        g_lastError = "window: " + why + "; running without one";
        log::warning(g_lastError);
        return nullptr;
    };
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return fail("size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    // The error text is copied into the reason here, before the destructor of w makes further SDL
    // calls that could replace it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video device (") + SDL_GetError() + ")");
    // Recorded at once so the destructor gives back exactly one video reference, and none when the
    // start itself failed.
    w->videoInit_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    w->driver_ = driver ? driver : "";
    if (w->driver_ == "dummy" || (w->driver_ == "offscreen" && !options.allowOffscreenDriver))
        return fail("video driver \"" + w->driver_ + "\" shows nothing");

    // GL attributes are global to SDL and read when the window and context are made, so they are
    // reset and set before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Depth lives in the offscreen framebuffer; the window only receives the finished frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (!w->window_) return fail("cannot open a window on \"" + w->driver_ + "\" (" + SDL_GetError() + ")");
    w->glContext_ = SDL_GL_CreateContext(w->window_);
    if (!w->glContext_)
        return fail("no OpenGL ES 3.0 context on \"" + w->driver_ + "\" (" + SDL_GetError() + ")");
    if (SDL_GL_MakeCurrent(w->window_, w->glContext_) != 0)
        return fail(std::string("cannot make the window's context current (") + SDL_GetError() + ")");
    // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
    // A refused vsync is only logged; the window still opens.
    if (options.vsync) {
        w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
        if (!w->vsync_) log::info(std::string("window: no vsync (") + SDL_GetError() + ")");
    } else {
        SDL_GL_SetSwapInterval(0);
    }

    // Sized in pixels rather than the requested units: on a high-density screen, 1280x720 units
    // may be 2560x1440 pixels.
    WindowSize px = w->drawableSize();
    SDL_Window* win = w->window_;
    SDL_GLContext ctx = w->glContext_;
    // The callback captures the raw handles by value and switches contexts only when another one
    // is current. Those handles must outlive context_, which is why the destructor resets it
    // first.
    w->context_ = gl::GlContext::adoptCurrent(
        px.width, px.height,
        [win, ctx] { return SDL_GL_GetCurrentContext() == ctx || SDL_GL_MakeCurrent(win, ctx) == 0; },
        "window (" + w->driver_ + ")");
    if (!w->context_) return fail("no framebuffer for the window's context");
    // Like the headless EGL displays, the GL driver stays loaded for the life of the process:
    // unloading it with the last window drops the driver's own allocations on the floor.
    static bool pinned = false;
    // SDL counts subsystem starts. This extra one is never given back, so the destructor's
    // SDL_QuitSubSystem cannot bring the count to zero. If it fails, pinned stays false and the
    // next window tries again.
    if (!pinned && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        pinned = true;
        SDL_GL_LoadLibrary(nullptr);
    }
    log::info("window: " + std::to_string(px.width) + "x" + std::to_string(px.height) + " on \"" + w->driver_ +
              "\", " + w->context_->rendererName() + ", " + w->context_->versionString());
    return w;
}

// Tears down in reverse order of creation. Each step checks its own member because create() may
// have stopped after any of them.
SdlWindow::~SdlWindow() {
    context_.reset();  // frees its framebuffer while the context still exists
    if (glContext_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(glContext_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowSize SdlWindow::drawableSize() const {
    WindowSize s;
    if (window_) SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
    return s;
}

WindowSize SdlWindow::windowSize() const {
    WindowSize s;
    if (window_) SDL_GetWindowSize(window_, &s.width, &s.height);
    return s;
}

bool SdlWindow::present() {
    WindowSize px = drawableSize();
    context_->blitToDefault(px.width, px.height);
    // Makes the window's own context current again before the swap, whatever the copy left
    // current.
    bool ok = SDL_GL_MakeCurrent(window_, glContext_) == 0;
    if (ok) SDL_GL_SwapWindow(window_);
    if (!ok && !presentFailed_) log::error(std::string("window: present failed (") + SDL_GetError() + ")");
    // Remembers only the last result, so a run of failures logs once and a new failure after a
    // success logs again.
    presentFailed_ = !ok;
    // A minimised window reports 0 x 0; keep the old size until it comes back.
    if (px.width > 0 && px.height > 0 && (px.width != context_->width() || px.height != context_->height()))
        context_->resize(px.width, px.height);
    return ok;
}

}  // namespace pf::sdl
