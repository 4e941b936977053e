#pragma once
// What the player sees and hears: a window when there is a display, else an offscreen frame
// that is drawn only when a screenshot is due.
#include <memory>
#include <string>

#include "game/src/Options.h"

namespace pf {
class World;
namespace gl {
class GlContext;
class GlRenderer;
}  // namespace gl
namespace sdl {
class SdlWindow;
}
}  // namespace pf

namespace game {

class Presenter {
public:
    Presenter(pf::World& world, const Options& o);
    ~Presenter();

    bool windowed() const { return window_ != nullptr; }
    // After each frame: draws to the window, or writes the screenshots that are due.
    void afterFrame();
    // At the end of the run: the requested final screenshot.
    void finish();
    int screenshotsWritten() const { return shots_; }

private:
    bool ensureRenderer();
    bool shoot(const std::string& path);

    pf::World& world_;
    Options options_;
    int width_ = 1280, height_ = 720;
    std::unique_ptr<pf::sdl::SdlWindow> window_;
    std::unique_ptr<pf::gl::GlContext> offscreen_;
    std::unique_ptr<pf::gl::GlRenderer> renderer_;
    bool rendererFailed_ = false;
    double nextShot_ = 0;
    int shots_ = 0;
};

}  // namespace game
