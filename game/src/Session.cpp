#include "game/src/Session.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <ostream>

#include "flow/SampleContent.h"
#include "game/src/TriggerCounter.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/SceneFile.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/WavFile.h"
#include "space/arena/ArenaContent.h"
#include "vehicles/VehicleContent.h"
#include "water/WaterShaders.h"
#include "water/WaterTextures.h"

namespace game {

namespace {
constexpr double kFrameTime = 1.0 / 60;
constexpr double kDefaultSeconds = 10;
// A body counts as at rest below this speed (m/s), or when the simulation put it to sleep.
constexpr float kRestSpeed = 0.05f;
}  // namespace

Session::Session(const Options& o) : options_(o) {}
Session::~Session() { presenter_.reset(); }

void Session::loadContent() { game::loadContent(world_); }

void loadContent(pf::World& world) {
    auto& scenes = world.scenes();
    auto& rendering = world.rendering();
#ifdef WP_WATER_TEXTURE_DIR
    water::loadWaterTextures(rendering, WP_WATER_TEXTURE_DIR);
#endif
    water::registerWaterAssets(rendering);
    pf::Json library;
    std::string error;
    auto libraryFile = scenes.contentRoot() / "resources" / "library.json";
    if (pf::readJsonFile(libraryFile, "resources/library.json", library, error))
        rendering.loadLibrary(library, "resources/library.json");
    else
        pf::log::error(error);
    pf::loadTextAssets((scenes.contentRoot() / "assets" / "text").string(), "*.txt");
#ifdef WP_SOUND_DIR
    pf::registerWavFolder(world.audio(), WP_SOUND_DIR);
#endif
    scenes.registerTemplateFolder("templates");
    flow::registerSampleContent(world);
    vehicles::registerVehicleContent(world);
    space::arena::registerArenaContent(world);
}

bool Session::start() {
    auto& scenes = world_.scenes();
    // Without an explicit content folder, use the one this build came from, so the game runs
    // from any working directory.
    if (!std::getenv("WP_CONTENT_DIR") && !std::filesystem::exists(scenes.contentRoot() / "levels"))
        scenes.setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
    loadContent();
    presenter_ = std::make_unique<Presenter>(world_, options_);
    if (!options_.autopilot.empty()) {
        auto script = pf::InputScript::load(options_.autopilot);
        if (!script) return false;
        world_.input().addDevice(std::move(script));
    }
    if (!scenes.loadRegistry()) return false;
    if (scenes.levelIndex(options_.level) < 0) {
        pf::log::error("Level '" + options_.level + "' is not in the level registry");
        return false;
    }
    pf::LevelLoad load = scenes.loadLevelAsync(options_.level);
    world_.frame(0, 0);  // the load is applied at the end of this frame
    return load.isDone() && !load.failed();
}

Summary Session::run(std::ostream* progress) {
    // With a window and no limit the game runs until the player quits.
    bool untilQuit = presenter_ && presenter_->windowed() && !options_.frames && !options_.seconds;
    long frames = options_.frames ? *options_.frames
                                  : long(std::llround((options_.seconds ? *options_.seconds : kDefaultSeconds) / kFrameTime));
    if (untilQuit) frames = std::numeric_limits<long>::max();
    long nextReport = 0;
    for (long i = 0; i < frames && !world_.quitRequested(); ++i) {
        world_.frame(kFrameTime);
        ++frames_;
        report_.observe(world_);
        samples_.observe(world_);
        if (presenter_) presenter_->afterFrame();
        if (progress && world_.time.unscaledTime >= double(nextReport)) {
            *progress << "\rsimulated " << std::fixed << std::setprecision(1) << world_.time.unscaledTime << " s"
                      << std::flush;
            nextReport += 1;
        }
    }
    if (progress) *progress << "\n";
    if (presenter_) presenter_->finish();
    return summarise();
}

Summary Session::summarise() {
    Summary s;
    s.level = world_.scenes().loadedLevelName();
    s.loaded = !s.level.empty();
    s.frames = frames_;
    s.physicsSteps = long(std::llround(world_.time.fixedTime / world_.time.fixedDeltaTime));
    s.simulatedSeconds = world_.time.time;
    s.screenshots = presenter_ ? presenter_->screenshotsWritten() : 0;
    for (auto* body : world_.findComponents<pf::Rigidbody>()) {
        if (body->isKinematic) continue;
        ++s.bodies;
        if (body->isSleeping() || glm::length(body->velocity()) < kRestSpeed) ++s.bodiesAtRest;
    }
    for (auto* t : world_.findComponents<TriggerCounter>()) {
        s.triggerEnters += t->enters;
        s.triggerExits += t->exits;
    }
    s.statesVisited = report_.statesVisited();
    s.heroDistance = report_.distance();
    s.waterEntries = report_.waterEntries();
    s.slideSplashes = report_.slideSplashes();
    const RunReport::Afloat afloat = RunReport::bodiesAfloat(world_);
    s.bodiesAfloat = afloat.afloat;
    s.buoyantBodies = afloat.buoyant;
    s.races = SampleReport::races(world_);
    s.showcaseStates = samples_.showcaseStates();
    s.arena = arenaSummary(world_);
    return s;
}

void printSummary(std::ostream& out, const Summary& s) {
    out << "level:          " << s.level << "\n"
        << "frames:         " << s.frames << "\n"
        << "physics steps:  " << s.physicsSteps << "\n"
        << "simulated time: " << std::fixed << std::setprecision(2) << s.simulatedSeconds << " s\n"
        << "bodies at rest: " << s.bodiesAtRest << " of " << s.bodies << "\n"
        << "trigger events: " << s.triggerEnters << " enters, " << s.triggerExits << " exits\n";
    if (!s.statesVisited.empty()) {
        out << "hero states:   ";
        // Wrapped so a long run stays readable in a terminal.
        size_t column = 15;
        for (size_t i = 0; i < s.statesVisited.size(); ++i) {
            const std::string& name = s.statesVisited[i];
            if (column + name.size() + 2 > 100) {
                out << "\n               ";
                column = 15;
            }
            out << " " << name << (i + 1 < s.statesVisited.size() ? "," : "");
            column += name.size() + 2;
        }
        out << "\n"
            << "hero distance:  " << std::setprecision(1) << s.heroDistance << " m\n"
            << "water entries:  " << s.waterEntries << "\n";
    }
    if (s.buoyantBodies) out << "bodies afloat:  " << s.bodiesAfloat << " of " << s.buoyantBodies << "\n";
    if (s.slideSplashes) out << "slide splashes: " << s.slideSplashes << "\n";
    for (const VehicleRace& r : s.races) {
        out << "vehicle:        " << r.name << ": " << r.laps << (r.laps == 1 ? " lap" : " laps") << ", best lap ";
        if (r.bestLapTime < 0) out << "none";
        else out << std::setprecision(2) << r.bestLapTime << " s";
        out << ", top speed " << std::setprecision(1) << r.topSpeed << " km/h, skid " << r.skidTime << " s";
        if (r.respawns) out << ", back on the road " << r.respawns << (r.respawns == 1 ? " time" : " times");
        out << "\n";
    }
    if (!s.showcaseStates.empty()) {
        out << "showcase:      ";
        for (size_t i = 0; i < s.showcaseStates.size(); ++i)
            out << (i % 6 == 0 && i ? "\n               " : "") << " " << s.showcaseStates[i]
                << (i + 1 < s.showcaseStates.size() ? "," : "");
        out << "\n";
    }
    if (s.arena) printArenaSummary(out, *s.arena);
    if (s.screenshots) out << "screenshots:    " << s.screenshots << "\n";
}

}  // namespace game
