#pragma once
// The one component per scene through which the game hosts and joins network games. It keeps
// the list of the other players (numeric ids and names), answers whether the local peer owns
// a component, creates and destroys networked objects, and moves every peer to a new level
// together under a shared level counter. Every operation has a single-player path that does
// the same work locally when no network is up, so gameplay code never asks which it is.
//
//   if (net::NetworkManager::IsMine(this)) fire();             // true offline
//   GameObject* ship = net::NetworkManager::RemoteInstantiate(world(), "Ship", pos, rot);
//   net::NetworkManager::RemoteDestroy(&gameObject());        // on every peer
//   net::NetworkManager::LoadLevel(world(), "Game");           // every peer, together
//   net::NetworkManager::Host(world(), 7777);                  // or Connect(world(), "10.0.0.2", 7777)
//
// What would be process-wide (the active manager, the player list, the destroyed views, the
// ids and counters) is kept per world (NetworkManager::Shared), so a server world and client
// worlds run side by side in one process. The operations therefore take the world, or a
// component or object whose world they use.
//
// The manager's object needs a NetworkView that observes the manager with state
// synchronisation on (the manager writes no state; the passes drive force synchronisation).
// All its messages travel through that view, in group 1:
//   ClientSetID(myID)                         server -> the new player
//   ClientAddPlayer(id, name, player handle)  server -> players (the handle is an opaque number)
//   ClientRemovePlayer(id)                    server -> others
//   GenericSetPlayerName(id, name)            a peer about itself -> others
//   GenericLoadLevel(level, counter)          server -> all, buffered
//   OnRemoteDestroy(view id)                  the view's owner or the server -> all
// Each is refused (before the server relays it) from any other sender, and names and levels
// are checked: a player name of at most kMaxPlayerNameBytes printable bytes, a level in the
// level registry.
//
// Broadcasts to every active object: "OnNetworkStart" when this peer's server has started and
// after each level load while connected (spawn points create their objects then), and "End"
// at the start of every level load of the manager.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "platform/Value.h"
#include "platform/net/NetworkCallbacks.h"

namespace pf {
template <class T>
class ClassBuilder;
struct TemplateRef;
class World;
namespace net {
class NetworkView;
}
}  // namespace pf

namespace net {

class NetworkManager : public pf::Component, public pf::net::NetworkCallbacks {
public:
    // One record per other peer: 0 is the server, clients get 1, 2, 3, ...
    struct Player {
        int id = 0;
        std::string name;
        pf::PlayerHandle net;  // the networking layer's handle: a number, never an address
    };
    struct DestroyedEntry {
        float time = 0;  // game time when recorded
        pf::ViewId id;
    };
    // The shared state, one per world.
    struct Shared {
        pf::Ref<NetworkManager> mInstance;
        int mCounter = 0;  // last player id handed out by the server
        std::string mPlayerName = kAnonymous;
        std::vector<Player> mPlayers;  // other peers, in order of arrival
        std::vector<DestroyedEntry> mDestroyed;
        int mLevelCounter = 0;  // network level loads; the level prefix
        int mId = 0;            // this peer's player id
        bool passHookInstalled = false;
    };

    static constexpr const char* kAnonymous = "<Anonymous>";
    static constexpr int kDefaultPort = 7777;
    static constexpr int kDefaultMaxClients = 32;
    // Destroyed views are remembered this long (game seconds).
    static constexpr float kDestroyedMemory = 5;
    static constexpr size_t kMaxPlayerNameBytes = 64;

    // Groups.
    static constexpr int gameChannel = 0;      // gameplay objects; paused during a level load
    static constexpr int priorityChannel = 1;  // the manager's own messages
    static constexpr int chatChannel = 2;      // reserved for chat

    // ---- configuration ----
    bool isPersistent = false;       // the manager's object survives level loads
    std::string loadingScreenLevel;  // shown before the target level's load starts; "" none
    std::string disconnectedLevel;   // loaded when this peer loses the server; "" stay

    // ---- instance state ----
    pf::Ref<pf::net::NetworkView> mView;
    int mForceSync = 1;  // 1 wanted, 2 one state pass since, 0 nothing forced

    // ---- shared read-only properties ----
    static Shared& shared(pf::World& w);
    // The active manager, or null.
    static NetworkManager* mInstance(pf::World& w);
    static int uniqueID(pf::World& w);
    // Server, client or still connecting.
    static bool isConnected(pf::World& w);
    // At least one other peer is known.
    static bool isMultiplayer(pf::World& w);
    // A full synchronisation is wanted (a newcomer must get complete state).
    static bool forceSync(pf::World& w);
    static const std::vector<Player>& players(pf::World& w);
    static const std::string& playerName(pf::World& w);
    // Stores the name and, when connected, announces it to the other peers.
    static void setPlayerName(pf::World& w, std::string value);

    // ---- shared operations ----
    // Host(port) is Host(32, port, false). No NAT traversal is offered; useNat is ignored.
    static bool Host(pf::World& w, int port);
    static bool Host(pf::World& w, int maxClients, int port, bool useNat);
    // Leaves any earlier game first; true when the request was accepted (the outcome follows
    // through the network callbacks).
    static bool Connect(pf::World& w, std::string_view address, int port);
    static void Disconnect(pf::World& w);
    // On every peer, owned by this one (offline: a local clone); null when none was made.
    static pf::GameObject* RemoteInstantiate(pf::World& w, const pf::TemplateRef& prefab, const pf::Vec3& position,
                                             const pf::Quat& rotation, int group = 0);
    // On every peer, through the object's own view (offline: locally). Only the view's owner
    // or the server may; anyone else is told so in the log.
    static void RemoteDestroy(pf::GameObject* obj);
    // Every peer loads the level together (offline: this one). Only the server changes the
    // level of a network game.
    static void LoadLevel(pf::World& w, std::string_view levelName);
    static bool HasBeenDestroyed(pf::net::NetworkView* view);
    static bool HasBeenDestroyed(pf::World& w, pf::ViewId id);
    // Records stay valid until the list changes.
    static const Player* GetPlayer(pf::World& w, int id);
    // The record whose handle owns the view; null for no view.
    static const Player* GetPlayer(pf::net::NetworkView* view);
    static const Player* GetPlayerAndWarn(pf::World& w, int id);
    // The first network view on the component's object or, going up, on the nearest ancestor
    // that has one.
    static pf::net::NetworkView* GetLinkbox(const pf::Component* c);
    // True offline, or without a view; otherwise whether this peer owns the nearest view.
    static bool IsMine(const pf::Component* c);
    // The first view on the component's own object that observes exactly it with state
    // synchronisation on.
    static pf::net::NetworkView* GetObserver(const pf::Component* c);
    static bool InstanceCheck(pf::World& w);
    static void Error(std::string_view text);
    // At most kMaxPlayerNameBytes, no control characters (names are printed on consoles).
    static bool validPlayerName(std::string_view name) {
        if (name.size() > kMaxPlayerNameBytes) return false;
        for (char ch : name)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return false;
        return true;
    }

    // ---- messages (through mView) ----
    void ClientSetID(int myID);
    void ClientAddPlayer(int playerID, const std::string& playerName, pf::PlayerHandle netPlayer);
    void ClientRemovePlayer(int id);
    void GenericSetPlayerName(int id, const std::string& val);
    void GenericLoadLevel(const std::string& levelName, int counter);
    void OnRemoteDestroy(pf::ViewId viewID);

    // The level load sequence: "End", the loading screen, the level, then the network resumes.
    pf::Routine LoadLevelAsync(std::string levelName);

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;
    void onServerInitialized() override;
    void onPlayerConnected(pf::PlayerHandle player) override;
    void onPlayerDisconnected(pf::PlayerHandle player) override;
    void onDisconnectedFromServer(pf::net::DisconnectReason reason) override;
    void onSerializeState(pf::net::StateStream& stream, const pf::MessageSource& info) override;

    static void describe(pf::ClassBuilder<NetworkManager>& c);

private:
    bool isActive() const;
    void afterStatePass();
    void startLoad(const std::string& levelName);
    // Checks of received messages.
    bool nameFromItsPlayer(int id, const std::string& val, const pf::MessageSource& from) const;
    bool knownLevel(const std::string& levelName, int counter) const;
    bool destroyFromOwner(pf::ViewId viewID, const pf::MessageSource& from) const;

    uint64_t mSeenPasses = 0;
    pf::RoutineId mLoading = 0;
    bool mDuplicate = false;
};

}  // namespace net
