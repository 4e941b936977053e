#pragma once
// What the player sees and hears: a window when there is a display, else an offscreen frame
// that is drawn only when a screenshot is due. In a window, frames the screen cannot keep up
// with are simulated without being drawn, so game time stays in step with the clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/src/FramePacer.h"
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
    // `note` hears the one-line remarks a player should see (the window keeping up, once).
    Presenter(pf::World& world, const Options& o, std::function<void(const std::string&)> note = {});
    ~Presenter();

    bool windowed() const { return window_ != nullptr; }
    // Makes the renderer now; false with the reason when there is none here.
    bool ensureRenderer();
    const std::string& rendererProblem() const { return rendererProblem_; }
    // Removes the numbered shots an earlier run left in the shots folder.
    void clearOldShots();
    // After each frame: draws to the window (or not, to keep up), writes the screenshots that
    // are due. Returns how long to wait before the next frame (a window running ahead).
    double afterFrame();
    // At the end of the run: the requested final screenshot.
    void finish();

    const std::vector<std::string>& screenshots() const { return shots_; }
    // The first screenshot that could not be written, as a sentence; empty when none failed.
    const std::string& failure() const { return failure_; }

    static constexpr const char* kShotFolder = "out";

private:
    bool shoot(const std::string& path);
    void noteOnce(const std::string& text, bool& said);

    pf::World& world_;
    Options options_;
    std::function<void(const std::string&)> note_;
    int width_ = 1280, height_ = 720;
    std::unique_ptr<pf::sdl::SdlWindow> window_;
    std::unique_ptr<pf::gl::GlContext> offscreen_;
    std::unique_ptr<pf::gl::GlRenderer> renderer_;
    std::unique_ptr<FramePacer> pacer_;
    bool rendererFailed_ = false;
    std::string rendererProblem_;
    long drawnFrame_ = -1;  // the frame count last drawn into the framebuffer
    double nextShot_ = 0;
    size_t nextShotAt_ = 0;
    int numbered_ = 0;
    std::vector<std::string> shots_;
    std::string failure_;
    bool saidCatchingUp_ = false;
    bool saidLagging_ = false;
};

}  // namespace game
