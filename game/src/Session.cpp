/*
 * Drives one run from options to closing summary. start() loads the content, takes over what an
 * autopilot recording dictates, prepares the presenter and applies the level with a zero-length
 * frame. run() then steps frames of fixed length, lets the reports, recorder and presenter look at
 * the world after each, and sums up the world as it ends. Failures meet in fail(), and a stored
 * failure also stops the frame loop. start() has to come first: without a presenter, run() plays
 * nothing and just summarises.
 */
#include "game/src/Session.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

#include "game/src/Autopilot.h"
#include "game/src/Console.h"
#include "flow/SampleContent.h"
#include "game/src/TriggerCounter.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Rigidbody.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"
#include "platform/WavFile.h"
#include "platform/enet/EnetTransport.h"
#include "platform/net/Network.h"
#include "space/arena/ArenaContent.h"
#include "ui/InterfaceContent.h"
#include "vehicles/VehicleContent.h"
#include "water/WaterShaders.h"
#include "water/WaterTextures.h"

namespace game {

namespace {
// A body counts as at rest below this speed (m/s), or when the simulation put it to sleep.
constexpr float kRestSpeed = 0.05f;
}  // namespace

Session::Session(const Options& o, Console* console) : options_(o), console_(console) {}
// Takes the presenter down while the other members are still alive: it was built with world_,
// options_ and a callback that captures this.
Session::~Session() { presenter_.reset(); }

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
    // An unreadable library is logged and loading goes on, so it does not fail the run here.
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
    ui::registerInterfaceContent(world);
#ifdef WP_HERO_TEMPLATE_DIR
    // The hero with its clip curves, built from this source tree's template: only when the game
    // runs on that tree's content, so another content folder keeps its own hero.
    std::error_code ec;
    // With an error_code, equivalent() returns false instead of throwing when a path does not
    // exist, and the extra folder is then left out.
    if (std::filesystem::equivalent(scenes.contentRoot(), std::filesystem::path(WP_SOURCE_DIR) / "game", ec))
        scenes.registerTemplateFolder(WP_HERO_TEMPLATE_DIR);
#endif
}

void Session::fail(const std::string& why, int code) {
    // The text doubles as the failure flag, so an empty sentence would leave the run counted as
    // good.
    if (!error_.empty()) return;  // the first failure is the one that matters
    error_ = why;
    exitCode_ = code;
}

// Gives an empty string for an unknown level, which the failure hook in start() uses to leave out
// the brackets.
std::string Session::levelFile(const std::string& level) const {
    for (const pf::LevelEntry& e : const_cast<pf::World&>(world_).scenes().levels())
        if (e.name == level) return e.file;
    return {};
}

bool Session::start() {
    auto& scenes = world_.scenes();
    // Without an explicit content folder, use the one this build came from, so the game runs
    // from any working directory.
    if (!std::getenv("WP_CONTENT_DIR") && !std::filesystem::exists(scenes.contentRoot() / "levels"))
        scenes.setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
    loadContent(world_);

    std::optional<Autopilot> autopilot;
    if (!options_.autopilot.empty()) {
        std::string why;
        autopilot = loadAutopilot(options_.autopilot, why);
        if (!autopilot) {
            fail(why);
            return false;
        }
        // A recording brings what it needs to repeat: its level, its screen and its length.
        const RecordingInfo& r = autopilot->recorded;
        // What the command line gave outranks the recording here and in the choices below.
        if (!r.level.empty() && !options_.levelGiven) options_.level = r.level;
        if (!r.size.empty() && !options_.sizeGiven) {
            std::string ignored;
            // The option parser serves as the check: a recorded size it refuses is dropped without
            // a message and the size stays as it was.
            if (parseOptions({"--size", r.size}, ignored)) options_.size = r.size;
        }
        // With an explicit --frames or --seconds this stays unset, which also switches off the
        // comparison of closing states.
        if (r.frames && !options_.frames && !options_.seconds) recordedFrames_ = r.frames;
        // Only a replay of the whole recording, as recorded, can be held to its closing state.
        if (recordedFrames_ && !options_.levelGiven && !options_.sizeGiven) recordedState_ = r.state;
        // The tolerance lets tiny rounding differences pass as the same frame time. A real
        // difference only warns, and the replay goes on.
        if (r.frameTime && std::abs(*r.frameTime - kFrameTime) > 1e-12)
            pf::log::warning("autopilot " + options_.autopilot + " was recorded with frames of " +
                             std::to_string(*r.frameTime) + " s; it plays at 1/60 s frames and may not repeat exactly");
    }

    // Built after the recording has had its say, since options_.size may have changed above.
    presenter_ = std::make_unique<Presenter>(world_, options_, [this](const std::string& line) {
        if (console_) console_->line(line);
    });
    const bool wantsShots = !options_.screenshot.empty() || options_.screenshotEvery || !options_.screenshotAt.empty();
    // The renderer is demanded here only when pictures were asked for, so a run without them is
    // not failed by this check.
    if (wantsShots && !presenter_->ensureRenderer()) {
        fail("screenshots were asked for, but " + presenter_->rendererProblem());
        return false;
    }
    // Comes after the renderer check, so a start that fails there leaves earlier shots in place.
    if (options_.screenshotEvery || !options_.screenshotAt.empty()) presenter_->clearOldShots();
    // The script has to be a device before the zero-length frame below, so that it is there from
    // frame 0.
    if (autopilot) world_.input().addDevice(std::move(autopilot->script));

    if (!scenes.loadRegistry()) {
        fail("the level list levels/levels.json could not be read (see the errors above)");
        return false;
    }
    // Also catches a level name taken from a recording. The player gets the list of valid names
    // and the usage exit code.
    if (scenes.levelIndex(options_.level) < 0) {
        std::string names;
        for (const pf::LevelEntry& e : scenes.levels()) names += (names.empty() ? "" : ", ") + e.name;
        fail("there is no level named \"" + options_.level + "\"; the levels are: " + names, kExitUsage);
        return false;
    }
    // Hooked up before the load is requested, so a level that fails during the frame below has
    // already reached fail() when start() returns. The hook captures this, so the session must
    // stay at its address.
    scenes.levelFailedHooks.push_back([this](const std::string& name, int) {
        const std::string file = levelFile(name);
        fail("level \"" + name + "\"" + (file.empty() ? "" : " (" + file + ")") +
             " could not be built; see the errors above");
    });
    if (!options_.record.empty()) recorder_ = std::make_unique<Recorder>(world_.input());
    // The menus' host and join buttons play over the network; nothing opens until one is used.
    pf::net::Network::of(world_).useTransport(pf::net::makeEnetTransport());
    scenes.loadLevelAsync(options_.level);
    world_.frame(0, 0);  // the load is applied at the end of this frame
    // Frame 0 is the input at the level's start; run() numbers its captures from 1.
    if (recorder_) recorder_->capture(world_.input(), 0);
    return !failed();
}

// The first limit that applies wins: until quit, frames, seconds, recorded length, then the
// default of 10 s, which is 600 frames. Seconds are rounded to the nearest frame because the
// division may land just under a whole number: 2.5 s should give 150, and a plain cast could give
// 149.
long Session::plannedFrames(bool untilQuit) const {
    if (untilQuit) return std::numeric_limits<long>::max();
    if (options_.frames) return *options_.frames;
    if (options_.seconds) return long(std::llround(*options_.seconds / kFrameTime));
    if (recordedFrames_) return *recordedFrames_;
    return long(std::llround(kDefaultSeconds / kFrameTime));
}

Summary Session::run() {
    if (!presenter_) return summarise();
    // With a window and no limit the game runs until the player quits.
    const bool untilQuit =
        presenter_->windowed() && !options_.frames && !options_.seconds && !recordedFrames_;
    const long frames = plannedFrames(untilQuit);
    // Left empty when the run has no planned end, so the progress display is not given a false
    // total.
    const std::optional<double> total = untilQuit ? std::nullopt : std::optional<double>(double(frames) * kFrameTime);
    // Both stop conditions are tested before each frame, so a failure left by start() means that
    // no frame is played.
    for (long i = 0; i < frames && !world_.quitRequested() && !failed(); ++i) {
        world_.frame(kFrameTime);
        ++frames_;
        report_.observe(world_);
        samples_.observe(world_);
        if (recorder_) recorder_->capture(world_.input(), frames_);
        // The presenter answers with the seconds to wait before the next frame; zero or less means
        // to go straight on.
        const double wait = presenter_->afterFrame();
        if (console_) console_->progress(world_.scenes().loadedLevelName(), world_.time.unscaledTime, total);
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (console_) console_->finish();
    // Comes before the summary, which copies the presenter's list of screenshots, and before its
    // failure text is read.
    presenter_->finish();
    if (!presenter_->failure().empty()) fail(presenter_->failure());
    Summary s = summarise();
    // The closing fingerprint is stored with the input, so a later replay has something to be
    // compared with.
    writeRecording(frames_, s.state);
    // A replay that was quit early, say at frame 200 of 600, is not compared. The dereference is
    // sound because recordedState_ is filled only when recordedFrames_ is set.
    if (!recordedState_.empty() && frames_ == *recordedFrames_) {
        if (s.state == recordedState_) {
            if (console_) console_->line("game: the replay ended in the same state as the recorded session");
        } else {
            fail("the replay ended in state " + s.state + ", the recorded session in " + recordedState_ +
                 ": something in the game did not repeat");
        }
    }
    return s;
}

void Session::writeRecording(long frames, const std::string& state) {
    if (!recorder_) return;
    if (!pf::writeTextAtomic(options_.record, recorder_->text(options_.level, options_.size, frames, kFrameTime, state)))
        fail("recording " + options_.record + " could not be written (see the error above)");
}

Summary Session::summarise() {
    Summary s;
    pf::Scenes& scenes = world_.scenes();
    s.level = scenes.loadedLevelName();
    s.loaded = !s.level.empty();
    s.title = s.level;
    const pf::Json& settings = scenes.levelSettings();
    if (settings.is_object() && settings.contains("title") && settings["title"].is_string())
        s.title = settings["title"].get<std::string>();
    s.frames = frames_;
    // Steps are derived from the physics clock: 10 s at 0.02 s a step gives 500. Rounding absorbs
    // the small error of the division.
    s.physicsSteps = long(std::llround(world_.time.fixedTime / world_.time.fixedDeltaTime));
    s.simulatedSeconds = world_.time.time;
    if (presenter_) s.screenshots = presenter_->screenshots();
    for (auto* body : world_.findComponents<pf::Rigidbody>()) {
        // Kinematic bodies count neither as bodies nor as resting ones, so the two numbers stay
        // comparable.
        if (body->isKinematic) continue;
        ++s.bodies;
        if (body->isSleeping() || glm::length(body->velocity()) < kRestSpeed) ++s.bodiesAtRest;
    }
    for (auto* t : world_.findComponents<TriggerCounter>()) {
        s.triggerEnters += t->enters;
        s.triggerExits += t->exits;
    }
    s.hero = report_.sawHero();
    s.statesVisited = report_.statesVisited();
    // Without a "places" entry this is a null value, and describeActivities() then tells the deeds
    // without places.
    const pf::Json places = settings.is_object() && settings.contains("places") ? settings["places"] : pf::Json();
    Activities a = describeActivities(report_, places);
    s.activities = std::move(a.deeds);
    s.climbMoves = std::move(a.climbMoves);
    s.heroDistance = report_.distance();
    s.waterEntries = report_.waterEntries();
    s.slideSplashes = report_.slideSplashes();
    const RunReport::Afloat afloat = RunReport::bodiesAfloat(world_);
    s.bodiesAfloat = afloat.afloat;
    s.buoyantBodies = afloat.buoyant;
    s.races = SampleReport::races(world_);
    s.showcaseStates = samples_.showcaseStates();
    s.arena = arenaSummary(world_);
    s.state = stateFingerprint(world_);
    return s;
}

}  // namespace game
