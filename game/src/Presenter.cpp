/*
 * Shows the world in a window or draws it offscreen, and writes the screenshots. The constructor
 * settles which: with a window it also connects devices, sound and a pacer, without one the
 * renderer waits until something asks for it. After each frame, afterFrame lets the pacer decide
 * about drawing and then takes the shots that are due; finish takes the last one. Both go through
 * shoot, which compares frame counts to avoid drawing a frame twice. A failed shot does not stop
 * the run, but the first failure is kept for the caller.
 */
#include "game/src/Presenter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/al/AlBackend.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlWindow.h"

namespace game {

namespace {
bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

double wallSeconds() {
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set. Its starting point is arbitrary,
    // so only differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// "shot-007.png": the names this game writes into the shots folder, and nothing else.
bool isNumberedShot(const std::string& name) {
    // Twelve characters are "shot-" (5), three digits and ".png" (4). The length test comes first
    // because the offsets 5 and 8 rely on it.
    return name.size() == 12 && name.rfind("shot-", 0) == 0 && name.substr(8) == ".png" &&
           std::all_of(name.begin() + 5, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

Presenter::Presenter(pf::World& world, const Options& o, std::function<void(const std::string&)> note)
    : world_(world), options_(o), note_(std::move(note)), width_(o.width()), height_(o.height()) {
    // afterFrame walks the times with one index, so in an unsorted "10,5" the 5 would wait behind
    // the 10. The sort touches only this object's copy of the options.
    std::sort(options_.screenshotAt.begin(), options_.screenshotAt.end());
    // The window stays null when headless is asked for, when there is no display or when create
    // yields none; all three continue as an offscreen run.
    if (!o.headless && hasDisplay()) window_ = pf::sdl::SdlWindow::create(width_, height_);
    if (window_) {
        // Devices only when a person plays; an autopilot run stays reproducible.
        if (o.autopilot.empty())
            if (auto d = pf::sdl::SdlInput::create(window_.get())) world_.input().addDevice(std::move(d));
        pf::useOpenAl(world_.audio());
        ensureRenderer();
        pacer_ = std::make_unique<FramePacer>(1.0 / 60, wallSeconds);
    } else {
        world_.input().setScreenSize(width_, height_);
    }
}

Presenter::~Presenter() {
    // The renderer's GL objects go before their context, the context before the window.
    renderer_.reset();
    offscreen_.reset();
    window_.reset();
}

bool Presenter::ensureRenderer() {
    if (renderer_) return true;
    // A failure is final: later calls return at once and rendererProblem_ keeps the reason.
    if (rendererFailed_) return false;
    pf::gl::GlContext* ctx = nullptr;
    if (window_) {
        ctx = &window_->context();
    } else {
        offscreen_ = pf::gl::GlContext::createHeadless(width_, height_);
        ctx = offscreen_.get();
    }
    if (ctx) renderer_ = std::make_unique<pf::gl::GlRenderer>(*ctx);
    // Covers a missing context as well as a renderer that does not work. Resetting it lets the
    // other methods take a non-null renderer_ as a working one.
    if (!renderer_ || !renderer_->ok()) {
        renderer_.reset();
        rendererFailed_ = true;
        rendererProblem_ = window_ ? "the window's OpenGL ES context gave no working renderer"
                                   : "no OpenGL ES device could be opened without a window (EGL on Mesa is needed)";
        return false;
    }
    return true;
}

void Presenter::clearOldShots() {
    std::error_code ec;
    // With an error code, a missing folder gives an iterator already at its end, so there is
    // simply nothing to remove.
    for (const auto& e : std::filesystem::directory_iterator(kShotFolder, ec))
        if (e.is_regular_file(ec) && isNumberedShot(e.path().filename().string()))
            std::filesystem::remove(e.path(), ec);
}

bool Presenter::shoot(const std::string& path) {
    auto fail = [&](const std::string& why) {
        if (failure_.empty()) failure_ = "screenshot " + path + " could not be written: " + why;
        return false;
    };
    if (!ensureRenderer()) return fail(rendererProblem_);
    // Two shots due in the same frame are rendered once. The initial -1 matches no frame, so the
    // first shot draws.
    if (drawnFrame_ != long(world_.time.frameCount)) {
        renderer_->render(world_);
        drawnFrame_ = long(world_.time.frameCount);
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent and needs no folder. For the others the is_directory
    // test decides, because create_directories also returns false when the folder already exists.
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ec);
        if (!std::filesystem::is_directory(parent))
            return fail("the folder " + parent.string() + " cannot be made" + (ec ? " (" + ec.message() + ")" : ""));
    }
    if (std::filesystem::is_directory(path, ec)) return fail("that is a folder");
    if (!renderer_->screenshot(path)) return fail("the file cannot be written there");
    shots_.push_back(path);
    pf::log::info("Screenshot written to " + path);
    return true;
}

void Presenter::noteOnce(const std::string& text, bool& said) {
    if (said) return;
    said = true;
    if (note_) note_(text);
}

double Presenter::afterFrame() {
    double wait = 0;
    if (window_ && renderer_ && pacer_) {
        // Without a window this block is skipped and wait stays 0, so an offscreen run goes as
        // fast as it can.
        const FramePacer::Step step = pacer_->afterFrame(world_.time.unscaledTime);
        if (step.present) {
            renderer_->render(world_);
            window_->present();
            drawnFrame_ = long(world_.time.frameCount);
        }
        wait = step.wait;
        // Said once, after a couple of seconds, so the figure means something.
        if (pacer_->catchingUp() && world_.time.unscaledTime > 3) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "game: this machine draws about %.0f frames a second at %dx%d; the others are played "
                          "without being drawn, so the game keeps to real time",
                          pacer_->presentsPerSecond(), width_, height_);
            noteOnce(line, saidCatchingUp_);
        }
        if (pacer_->lostSeconds() > 1) {
            noteOnce("game: even without drawing, this machine plays slower than real time; the game runs behind",
                     saidLagging_);
        }
    }
    // Time added up from frame steps can end a hair below a due time; the small margin keeps that
    // shot from slipping to the next frame.
    const double t = world_.time.time + 1e-9;
    auto numbered = [&] {
        char name[32];
        // Interval shots and listed shots share this counter, which also advances when a write
        // fails.
        std::snprintf(name, sizeof name, "shot-%03d.png", numbered_++);
        shoot((std::filesystem::path(kShotFolder) / name).string());
    };
    if (options_.screenshotEvery && t >= nextShot_) {
        // One shot however many intervals have passed: with a step of 0.1, nextShot_ at 0.5 and t
        // at 0.85, one file is written and nextShot_ moves on to 0.9.
        numbered();
        while (nextShot_ <= t) nextShot_ += *options_.screenshotEvery;
    }
    // Here each due time gets its own file, even when several fall in one frame.
    while (nextShotAt_ < options_.screenshotAt.size() && t >= options_.screenshotAt[nextShotAt_]) {
        numbered();
        ++nextShotAt_;
    }
    return wait;
}

void Presenter::finish() {
    if (!options_.screenshot.empty()) shoot(options_.screenshot);
}

}  // namespace game
