#pragma once
// A desktop window with an OpenGL ES 3.0 context. The renderer draws into the usual offscreen
// framebuffer (so screenshots read the same pixels as headless runs) and present() copies it
// onto the window and swaps. When there is no display (no video device, or a driver that shows
// nothing such as "dummy") create() returns null with the reason logged and the game runs
// headless instead. No SDL header leaks out of here.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;

namespace pf::gl {
class GlContext;
}

namespace pf::sdl {

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};
// "1280x720" (or "1280X720"); nothing for anything else, sizes outside 1..16384 included.
std::optional<WindowSize> parseWindowSize(std::string_view text);

struct WindowOptions {
    std::string title = "Water Park";
    bool vsync = true;
    bool resizable = true;
    // SDL's "offscreen" driver renders without showing anything; only tests want a window there.
    bool allowOffscreenDriver = false;
};

class SdlWindow {
public:
    static std::unique_ptr<SdlWindow> create(int width, int height, const WindowOptions& options = {});
    // Size as "WxH"; a malformed size fails with the text named in the log.
    static std::unique_ptr<SdlWindow> create(std::string_view size, const WindowOptions& options = {});
    // Why the last create failed ("" after a success).
    static const std::string& lastError();

    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The context to hand to gl::GlRenderer; its framebuffer follows the window's size. A
    // renderer built on it must be destroyed before the window.
    gl::GlContext& context() { return *context_; }
    // Copies the frame onto the window and swaps (waits for vsync when on). Then, when the
    // window changed size, resizes the framebuffer so the next frame renders at the new size.
    // False (logged once) when the copy or swap failed.
    bool present();

    // Drawable size in pixels (may exceed the window size on high-density screens).
    WindowSize drawableSize() const;
    WindowSize windowSize() const;
    bool vsync() const { return vsync_; }
    const std::string& videoDriver() const { return driver_; }
    SDL_Window* handle() const { return window_; }

private:
    SdlWindow() = default;

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;  // SDL_GLContext
    std::unique_ptr<gl::GlContext> context_;
    std::string driver_;
    bool vsync_ = false;
    bool videoInit_ = false;
    bool presentFailed_ = false;
};

}  // namespace pf::sdl
