/*
 * Turns network callbacks and the manager's player list into printed lines, and tells the run loop
 * when a client's game is over. Connection events print as they arrive; joins, renames and
 * departures come from update, which compares the current list with the one kept in known_. The
 * flags ended and failed are set even when out is null and nothing prints.
 */
#include "game/src/NetConsole.h"

#include <ostream>

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "platform/net/Network.h"

namespace game {

using net::NetworkManager;

const char* NetConsole::explain(pf::net::ConnectError e) {
    switch (e) {
        case pf::net::ConnectError::ServerFull: return "the server is full";
        case pf::net::ConnectError::VersionMismatch: return "the server runs another version";
        case pf::net::ConnectError::Banned: return "this address is banned there";
        case pf::net::ConnectError::ConnectionFailed: return "no answer";
        default: return pf::net::name(e);
    }
}

const char* NetConsole::explain(pf::net::RejectReason r) {
    switch (r) {
        case pf::net::RejectReason::Full: return "the server is full";
        case pf::net::RejectReason::Version: return "another version";
        case pf::net::RejectReason::Banned: return "banned";
    }
    // Reached only by a value outside the cases above; the switch has no default.
    return "refused";
}

void NetConsole::line(const std::string& text) {
    // endl flushes, so a log read through a pipe shows each line at once.
    if (out) *out << text << std::endl;
}

// Joins, names and departures, from the manager's list, whatever order the events came in.
void NetConsole::update() {
    pf::World& w = world();
    int id = NetworkManager::uniqueID(w);
    // An id of 0 is stored without a message, so getting the same id again later is announced
    // again.
    if (id != myId_ && id != 0) line("joined as player " + std::to_string(id));
    myId_ = id;
    std::map<int, std::string> now;
    for (auto& p : NetworkManager::players(w)) now[p.id] = p.name;
    for (auto& [pid, name] : now) {
        auto it = known_.find(pid);
        if (it == known_.end()) line("player " + std::to_string(pid) + " \"" + name + "\" joined");
        else if (it->second != name) line("player " + std::to_string(pid) + " is now \"" + name + "\"");
    }
    // With 1 "A" and 2 "B" known and only 1 "C" listed now, the loop above prints the new name of
    // player 1 and this one the departure of player 2. known_ must keep the old list until both
    // have run.
    for (auto& [pid, name] : known_)
        if (!now.count(pid)) line("player " + std::to_string(pid) + " \"" + name + "\" left");
    known_ = std::move(now);
}

void NetConsole::onServerInitialized() {
    auto& n = pf::net::Network::of(world());
    uint16_t port = n.transport() ? n.transport()->localPort() : 0;
    line("listening on port " + std::to_string(port) + " (UDP, up to " + std::to_string(n.maxConnections()) + " players)");
}

void NetConsole::onPlayerConnected(pf::PlayerHandle player) {
    pf::net::PeerAddress a = pf::net::Network::of(world()).playerAddress(player);
    line("connection from " + a.host + ":" + std::to_string(a.port));
}

void NetConsole::onConnectionRefused(const pf::net::PeerAddress& from, pf::net::RejectReason why) {
    line("refused a connection from " + from.host + ":" + std::to_string(from.port) + ": " + explain(why));
}

void NetConsole::onConnectedToServer() { line("connected to the server"); }

void NetConsole::onFailedToConnect(pf::net::ConnectError error) {
    line(std::string("could not join: ") + explain(error));
    // A join that fails is both an end and a failure; a game that the server closes is only an
    // end.
    ended = failed = true;
}

void NetConsole::onDisconnectedFromServer(pf::net::DisconnectReason reason) {
    auto& n = pf::net::Network::of(world());
    // Without this return, the notice about the old connection would set ended and stop the new
    // game.
    if (n.isConnected()) return;  // a new game has begun meanwhile
    switch (reason) {
        case pf::net::DisconnectReason::Disconnected: line("left the game"); break;
        case pf::net::DisconnectReason::Closed: line("the server closed the game"); break;
        case pf::net::DisconnectReason::LostConnection:
            line("lost the connection to the server");
            failed = true;
            break;
    }
    ended = true;
}


}  // namespace game
