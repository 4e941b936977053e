#pragma once
// What a network game prints as it runs: where the server listens and when it is ready, who
// connects, joins, is named and leaves, why a join was refused or a game ended. Addresses are
// printed by the server only (they never travel to clients).
#include <iosfwd>
#include <map>
#include <string>

#include "platform/Component.h"
#include "platform/net/NetworkCallbacks.h"

namespace game {

class NetConsole : public pf::Component, public pf::net::NetworkCallbacks {
public:
    std::ostream* out = nullptr;
    // Set when a client's game is over: it could not join, or the server went away.
    bool ended = false;
    bool failed = false;

    void update() override;
    void onServerInitialized() override;
    void onPlayerConnected(pf::PlayerHandle player) override;
    void onConnectionRefused(const pf::net::PeerAddress& from, pf::net::RejectReason why) override;
    void onConnectedToServer() override;
    void onFailedToConnect(pf::net::ConnectError error) override;
    void onDisconnectedFromServer(pf::net::DisconnectReason reason) override;

    static const char* explain(pf::net::ConnectError e);
    static const char* explain(pf::net::RejectReason r);

private:
    void line(const std::string& text);
    std::map<int, std::string> known_;  // player id -> name, as last printed
    int myId_ = 0;
};

}  // namespace game
