#pragma once
// The network events a component hears, kept apart from the network itself so that a
// component header that implements them stays light.
#include "platform/Value.h"
#include "platform/net/NetTypes.h"
#include "platform/net/StateStream.h"
#include "platform/net/Transport.h"

namespace pf::net {

// Network events for components: implement this next to pf::Component and override what
// the behaviour needs. Every component of an active object that implements it hears the
// connection events; a view's observed component is asked for its state.
class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    virtual void onServerInitialized() {}
    virtual void onPlayerConnected(PlayerHandle player) { (void)player; }
    virtual void onPlayerDisconnected(PlayerHandle player) { (void)player; }
    virtual void onConnectedToServer() {}
    virtual void onDisconnectedFromServer(DisconnectReason reason) { (void)reason; }
    virtual void onFailedToConnect(ConnectError error) { (void)error; }
    // Server: a connection was turned away (full, banned, another version); the address is
    // for the server's own log and never travels.
    virtual void onConnectionRefused(const PeerAddress& from, RejectReason why) {
        (void)from;
        (void)why;
    }
    // Writing on the owner at the send rate, reading on the other peers when state arrives;
    // info carries the sender and the message's network time.
    virtual void onSerializeState(StateStream& stream, const MessageSource& info) {
        (void)stream;
        (void)info;
    }
};

}  // namespace pf::net
