#include "game/src/Presenter.h"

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
}  // namespace

Presenter::Presenter(pf::World& world, const Options& o) : world_(world), options_(o) {
    if (auto x = o.size.find('x'); x != std::string::npos) {
        width_ = std::atoi(o.size.substr(0, x).c_str());
        height_ = std::atoi(o.size.substr(x + 1).c_str());
    }
    if (!o.headless && hasDisplay()) window_ = pf::sdl::SdlWindow::create(width_, height_);
    if (window_) {
        // Devices only when a person plays; an autopilot run stays reproducible.
        if (o.autopilot.empty())
            if (auto d = pf::sdl::SdlInput::create(window_.get())) world_.input().addDevice(std::move(d));
        pf::useOpenAl(world_.audio());
        ensureRenderer();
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
    if (rendererFailed_) return false;
    pf::gl::GlContext* ctx = nullptr;
    if (window_) {
        ctx = &window_->context();
    } else {
        offscreen_ = pf::gl::GlContext::createHeadless(width_, height_);
        ctx = offscreen_.get();
    }
    if (ctx) renderer_ = std::make_unique<pf::gl::GlRenderer>(*ctx);
    if (!renderer_ || !renderer_->ok()) {
        renderer_.reset();
        rendererFailed_ = true;
        pf::log::warning("No renderer available; screenshots are skipped");
        return false;
    }
    return true;
}

bool Presenter::shoot(const std::string& path) {
    if (!ensureRenderer()) return false;
    if (!window_) renderer_->render(world_);  // a window frame is already drawn
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (!renderer_->screenshot(path)) return false;
    ++shots_;
    pf::log::info("Screenshot written to " + path);
    return true;
}

void Presenter::afterFrame() {
    if (window_ && renderer_) {
        renderer_->render(world_);
        window_->present();
    }
    if (options_.screenshotEvery && world_.time.time + 1e-9 >= nextShot_) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%03d.png", shots_);
        shoot((std::filesystem::path("out") / name).string());
        nextShot_ += *options_.screenshotEvery;
    }
}

void Presenter::finish() {
    if (!options_.screenshot.empty()) shoot(options_.screenshot);
}

}  // namespace game
