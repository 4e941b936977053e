#pragma once
// Writes the network events to the log, and sets sample player names from the keyboard:
// P "Baxo", K "Tilm", O "Wena" (the first of them, in that order, that went down).
#include "platform/Component.h"
#include "platform/net/NetworkCallbacks.h"

namespace net {

class NetworkDebugger : public pf::Component, public pf::net::NetworkCallbacks {
public:
    void update() override;
    void onServerInitialized() override;
    void onPlayerConnected(pf::PlayerHandle player) override;
    void onPlayerDisconnected(pf::PlayerHandle player) override;
    void onFailedToConnect(pf::net::ConnectError error) override;
    void onConnectedToServer() override;
    void onDisconnectedFromServer(pf::net::DisconnectReason reason) override;

private:
    void logPlayer(const char* what, pf::PlayerHandle player);
};

}  // namespace net
