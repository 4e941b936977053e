/*
 * Logs connection events as the network reports them and gives the local player a sample name on a
 * key press.
 */
#include "net/NetworkDebugger.h"

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/net/Network.h"

namespace net {

void NetworkDebugger::update() {
    static constexpr std::pair<pf::Key, const char*> kNames[] = {
        {pf::Key::P, "Baxo"}, {pf::Key::K, "Tilm"}, {pf::Key::O, "Wena"}};
    for (auto& [key, name] : kNames)
        if (world().input().getKeyDown(key)) {
            // The name is stored even offline; with a connection the manager also sends it to the
            // other peers. Returning here keeps a second key of the same frame from overwriting
            // it.
            NetworkManager::setPlayerName(world(), name);
            return;
        }
}

// This callback and the ones below it just log and leave the game state alone.
void NetworkDebugger::onServerInitialized() { pf::log::info("Server started"); }

// Addresses are known to the server alone, so only its log shows them.
void NetworkDebugger::logPlayer(const char* what, pf::PlayerHandle player) {
    pf::net::PeerAddress a = pf::net::Network::of(world()).playerAddress(player);
    pf::log::info(std::string(what) + " (" + a.host + ":" + std::to_string(a.port) + ")");
}

// The handle alone says little in a log, so both player events go through logPlayer, which looks
// up the address.
void NetworkDebugger::onPlayerConnected(pf::PlayerHandle player) { logPlayer("Player has connected", player); }
void NetworkDebugger::onPlayerDisconnected(pf::PlayerHandle player) { logPlayer("Player has disconnected", player); }

void NetworkDebugger::onFailedToConnect(pf::net::ConnectError error) {
    pf::log::info(std::string("Failed to connect: ") + pf::net::name(error));
}

void NetworkDebugger::onConnectedToServer() { pf::log::info("Connection established."); }

void NetworkDebugger::onDisconnectedFromServer(pf::net::DisconnectReason reason) {
    pf::log::info(std::string("Disconnected from the server: ") + pf::net::name(reason));
}


}  // namespace net
