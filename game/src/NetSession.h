#pragma once
// A network game of the game executable: `--host [PORT]` runs a dedicated server (headless,
// until SIGINT or SIGTERM, then a clean leave), `--join ADDR[:PORT]` joins one. Both start in
// the lobby level "NetLobby", whose persistent network manager carries them into the game
// level ("Game" unless --level says otherwise). Frames run at 60 per second of wall-clock
// time, so that peers agree on time. Prints what happens (NetConsole) and a closing summary
// with the player list and this peer's view of the shared prop.
#include <iosfwd>
#include <string>
#include <vector>

#include "game/src/Options.h"
#include "platform/Math.h"

namespace pf {
class World;
}

namespace game {

struct NetSummary {
    std::string role;   // "server on port 7777" or "player 1 of 10.0.0.2:7777"
    std::string level;
    long frames = 0;
    double simulatedSeconds = 0;
    // Every player of the game, this peer included: id, name, whether it is this peer.
    struct Entry {
        int id;
        std::string name;
        bool self;
    };
    std::vector<Entry> players;
    int bodies = 0;
    bool onePerPlayer = false;
    bool havePropState = false;
    pf::Vec3 propPosition{0, 0, 0}, propVelocity{0, 0, 0};
    int pushes = 0;  // by this peer
};

// This peer's view of the game now.
NetSummary summariseNetGame(pf::World& w);
void printNetSummary(std::ostream& out, const NetSummary& s);

// Runs the network game the options ask for; the process's exit code.
int runNetGame(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace game
