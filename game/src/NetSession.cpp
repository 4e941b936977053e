/*
 * Runs one network game from start to exit code, as a dedicated server or as a client. runNetGame
 * loads the lobby for its network manager, sets up the console, transport and player name, then
 * hosts or connects. It steps fixed frames of 1/60 s until the frame limit, a stop signal, the
 * console's ended flag or a quit request, with Pacer holding them to real time. summariseNetGame
 * reads the world while the connection still stands, so it runs before the leave; printNetSummary
 * writes the result last.
 */
#include "game/src/NetSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <memory>
#include <ostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "game/src/HealthPort.h"
#include "game/src/NetConsole.h"
#include "game/src/NetPusher.h"
#include "game/src/Presenter.h"
#include "game/src/Session.h"
#include "net/NetworkManager.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/enet/EnetTransport.h"
#include "platform/net/NetworkView.h"

namespace game {

using net::NetworkManager;

namespace {
constexpr double kFrameTime = 1.0 / 60;
constexpr const char* kLobby = "NetLobby";
constexpr const char* kGameLevel = "Game";
constexpr const char* kBody = "NetBody(Clone)";
constexpr const char* kProp = "Ball";
// Frames run after leaving, so the goodbye reaches the other side.
constexpr int kLeaveFrames = 6;

// A signal handler may do little more than set a flag of this type; the frame loop looks at it
// between frames.
volatile std::sig_atomic_t gStop = 0;
void onStopSignal(int) { gStop = 1; }

std::string vec(const pf::Vec3& v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// Holds frames to wall-clock time, servicing the sockets while it waits.
class Pacer {
public:
    void wait(pf::net::Transport* t) {
        using clock = std::chrono::steady_clock;
        if (start_ == clock::time_point{}) start_ = clock::now();
        ++frames_;
        // Due times count from start_, not from the previous frame, so small oversleeps do not add
        // up: frame 60 is due 1 s after the start, however late frame 59 was.
        auto due = start_ + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(frames_ * kFrameTime));
        auto now = clock::now();
        // Far behind (a stall, a debugger): start counting again instead of racing to catch up.
        if (now - due > std::chrono::milliseconds(250)) {
            start_ = now;
            frames_ = 0;
            return;
        }
        while ((now = clock::now()) < due) {
            int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count());
            // A remainder of 0.4 ms truncates to 0, which would make this loop spin; waiting at
            // least 1 ms may overshoot slightly, and the next frame's due time makes up for it.
            if (t) t->wait(std::max(ms, 1));
            else std::this_thread::sleep_for(due - now);
        }
    }

private:
    std::chrono::steady_clock::time_point start_{};
    long frames_ = 0;
};
}  // namespace

NetSummary summariseNetGame(pf::World& w) {
    NetSummary s;
    auto& n = pf::net::Network::of(w);
    s.level = w.scenes().loadedLevelName();
    s.frames = long(w.time.frameCount);
    s.simulatedSeconds = w.time.time;
    int me = NetworkManager::uniqueID(w);
    std::set<int> ids{me};
    s.players.push_back({me, NetworkManager::playerName(w), true});
    for (auto& p : NetworkManager::players(w)) {
        s.players.push_back({p.id, p.name, false});
        ids.insert(p.id);
    }
    std::sort(s.players.begin(), s.players.end(), [](auto& a, auto& b) { return a.id < b.id; });
    std::map<int32_t, int> perOwner;
    for (pf::GameObject* o : w.objects()) {
        // A body already marked for destruction still sits in the object list but belongs to a
        // player who may have left, so it is not counted.
        if (o->name != kBody || o->destroyRequested()) continue;
        ++s.bodies;
        if (auto* v = o->getComponent<pf::net::NetworkView>()) ++perOwner[v->owner().id];
        // Copies of other players' bodies return from NetPusher::update before counting, so the
        // sum holds the pushes made on this peer.
        if (auto* p = o->getComponent<NetPusher>()) s.pushes += p->pushes;
    }
    // Owners are the network's player handles; one body each, one for every player known.
    s.onePerPlayer = n.isConnected() && perOwner.size() == s.players.size();
    for (auto& [owner, count] : perOwner) s.onePerPlayer = s.onePerPlayer && count == 1;
    // Without the prop or its body, havePropState keeps its default and printNetSummary leaves the
    // prop line out.
    if (pf::GameObject* prop = w.find(kProp))
        if (auto* rb = prop->getComponent<pf::Rigidbody>()) {
            s.havePropState = true;
            s.propPosition = rb->position();
            s.propVelocity = rb->velocity();
        }
    return s;
}

void printNetSummary(std::ostream& out, const NetSummary& s) {
    out << "network:        " << s.role << "\n"
        << "level:          " << s.level << "\n"
        << "frames:         " << s.frames << "\n"
        << "simulated time: " << std::fixed << std::setprecision(2) << s.simulatedSeconds << " s\n"
        << "players:       ";
    for (size_t i = 0; i < s.players.size(); ++i)
        out << " " << s.players[i].id << " \"" << s.players[i].name << "\"" << (s.players[i].self ? " (this peer)" : "")
            << (i + 1 < s.players.size() ? "," : "");
    out << "\n"
        << "bodies:         " << s.bodies << (s.onePerPlayer ? " (one per player)" : "") << "\n";
    if (s.havePropState)
        out << "prop " << kProp << ":      at " << vec(s.propPosition) << ", moving " << vec(s.propVelocity) << " m/s\n";
    out << "pushes:         " << s.pushes << "\n";
}

int runNetGame(const Options& o, std::ostream& out, std::ostream& err) {
    const NetOptions& no = o.net;
    // Cleared before the handlers are installed; done afterwards, it could wipe out a signal that
    // had just come in.
    gStop = 0;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    pf::World world;
    auto& scenes = world.scenes();
    // The source tree's content is used only when the environment names no folder and the current
    // root has no levels.
    if (!std::getenv("WP_CONTENT_DIR") && !std::filesystem::exists(scenes.contentRoot() / "levels"))
        scenes.setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
    loadContent(world);
    // The caller's options are const, so a copy carries the forced headless setting to the
    // presenter.
    Options shown = o;
    if (no.hosting()) shown.headless = true;  // a dedicated server draws nothing
    auto presenter = std::make_unique<Presenter>(world, shown);
    if (!o.autopilot.empty()) {
        auto script = pf::InputScript::load(o.autopilot);
        if (!script) return kExitFailed;
        world.input().addDevice(std::move(script));
    }
    const std::string level = o.levelGiven ? o.level : kGameLevel;
    if (!scenes.loadRegistry()) return kExitFailed;
    // Both levels are checked before a port is opened, so a mistyped name fails early.
    for (const std::string& l : {std::string(kLobby), level})
        if (scenes.levelIndex(l) < 0) {
            err << "game: level \"" << l << "\" is not in the level registry\n";
            return kExitFailed;
        }
    scenes.loadLevel(kLobby);
    // Runs a frame of no game time on the lobby before its manager is looked up.
    world.frame(0, 0);
    if (!NetworkManager::mInstance(world)) {
        err << "game: the lobby level has no network manager\n";
        return kExitFailed;
    }
    pf::GameObject* consoleObject = world.createObject("_NetConsole");
    // The console is created in the lobby but must outlive the change to the game level, since the
    // loop below reads it through a plain pointer on each pass.
    consoleObject->dontDestroyOnLoad();
    auto* console = consoleObject->addComponent<NetConsole>();
    // Set before hosting or connecting, so that the first callbacks already have somewhere to
    // print.
    console->out = &out;

    auto& network = pf::net::Network::of(world);
    network.useTransport(pf::net::makeEnetTransport());
    NetworkManager::setPlayerName(world, !no.name.empty() ? no.name : no.hosting() ? "Server" : "Player");

    HealthPort health;
    NetSummary head;
    if (no.hosting()) {
        if (!NetworkManager::Host(world, *no.hostPort)) {
            err << "game: cannot host on port " << *no.hostPort << "\n";
            return kExitFailed;
        }
        if (no.healthPort) {
            std::string e;
            // Probers that connect from here on wait in the backlog until the frame loop first
            // calls serve.
            if (!health.open(*no.healthPort, e)) {
                err << "game: cannot answer health checks on port " << *no.healthPort << ": " << e << "\n";
                return kExitFailed;
            }
            out << "health checks on port " << health.port() << " (TCP)" << std::endl;
        }
        NetworkManager::LoadLevel(world, level);
    } else {
        out << "joining " << no.joinAddress << ":" << no.joinPort << " as \"" << NetworkManager::playerName(world) << "\""
            << std::endl;
        if (!NetworkManager::Connect(world, no.joinAddress, no.joinPort)) {
            err << "game: cannot join " << no.joinAddress << ":" << no.joinPort << "\n";
            return kExitFailed;
        }
    }

    // A frame count wins over a duration: 2.5 s becomes 150 frames. With neither, the limit is too
    // large to matter and the run ends by one of the loop's other conditions.
    long frames = o.frames ? *o.frames
                : o.seconds ? long(std::llround(*o.seconds / kFrameTime))
                            : std::numeric_limits<long>::max();
    Pacer pacer;
    bool ready = false;
    for (long i = 0; i < frames && !gStop && !console->ended && !world.quitRequested(); ++i) {
        world.frame(kFrameTime);
        presenter->afterFrame();
        if (no.hosting()) {
            // Said once, when the level has really loaded and the server is up; the flush lets a
            // script waiting on the output start its clients.
            if (!ready && scenes.loadedLevelName() == level && network.isServer()) {
                ready = true;
                out << "ready: port " << network.transport()->localPort() << std::endl;
            }
            // Answered after the frame, so a probe sees the player count and level that the frame
            // left behind.
            health.serve("ok players=" + std::to_string(NetworkManager::players(world).size()) + " level=" +
                         scenes.loadedLevelName() + "\n");
        }
        pacer.wait(network.transport());
    }
    if (gStop) out << "stopping" << std::endl;

    // Must come before Disconnect: the player list, the body owners and isConnected all describe
    // the running game.
    NetSummary s = summariseNetGame(world);
    s.role = no.hosting() ? "server on port " + std::to_string(network.transport() ? network.transport()->localPort() : 0)
                          : "player " + std::to_string(NetworkManager::uniqueID(world)) + " of " + no.joinAddress + ":" +
                                std::to_string(no.joinPort);
    // Copied before the leave, so callbacks during the closing frames cannot alter the exit code.
    bool failed = console->failed;
    // A clean leave: the others hear of it at once instead of waiting out a timeout.
    if (network.isConnected()) {
        NetworkManager::Disconnect(world);
        // Six frames are a tenth of a second; pacing them gives the transport real time to send.
        for (int i = 0; i < kLeaveFrames; ++i) {
            world.frame(kFrameTime);
            pacer.wait(network.transport());
        }
    }
    presenter->finish();
    printNetSummary(out, s);
    // A stop signal is a normal end and returns kExitOk; only a failed join or a lost connection
    // makes the run fail here.
    return failed ? kExitFailed : kExitOk;
}

}  // namespace game
