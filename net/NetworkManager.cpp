/*
 * Runs the network game of a world: hosting, joining and leaving, the player list, object removal
 * and level changes. The state sits in a Shared record per world, so the static functions work
 * without a manager at hand, while messages travel through the view that watches the active
 * manager. The server numbers each new player and tells the clients, which keep their own lists
 * from those messages. A level change holds the message queue and the game channel until the load
 * routine has finished, and OnNetworkStart is then broadcast to the scene.
 */
#include "net/NetworkManager.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/net/NetworkView.h"
#include "space/core/Tools.h"

namespace net {

using pf::net::Network;
using pf::net::NetworkView;
using pf::net::Target;

namespace {
Network& network(pf::World& w) { return Network::of(w); }
bool connected(pf::World& w) { return network(w).isConnected(); }
}  // namespace

// ---- shared state and properties ----------------------------------------------------------

NetworkManager::Shared& NetworkManager::shared(pf::World& w) { return w.shared<Shared>(); }

// A manager already marked for destruction counts as absent, so a new one can take its place
// before the old one is gone.
NetworkManager* NetworkManager::mInstance(pf::World& w) {
    NetworkManager* m = shared(w).mInstance.get();
    return m && !m->destroyRequested() ? m : nullptr;
}

// The server keeps 0; a client has 0 until ClientSetID brings its number.
int NetworkManager::uniqueID(pf::World& w) { return shared(w).mId; }
bool NetworkManager::isConnected(pf::World& w) { return connected(w); }
// The list leaves out the local peer, so a server with no clients yet is not multiplayer.
bool NetworkManager::isMultiplayer(pf::World& w) { return !shared(w).mPlayers.empty(); }

// True from the moment a client hears of a new player until the lateUpdate after the next state
// pass. mForceSync goes from 1 (asked for) to 2 (a pass was seen) and back to 0.
bool NetworkManager::forceSync(pf::World& w) {
    NetworkManager* m = mInstance(w);
    return m && m->mForceSync != 0;
}

const std::vector<NetworkManager::Player>& NetworkManager::players(pf::World& w) { return shared(w).mPlayers; }
const std::string& NetworkManager::playerName(pf::World& w) { return shared(w).mPlayerName; }

void NetworkManager::setPlayerName(pf::World& w, std::string value) {
    Shared& s = shared(w);
    s.mPlayerName = std::move(value);
    NetworkManager* m = mInstance(w);
    // Without a connection the name is only stored; ClientSetID sends it once this peer has its
    // number.
    if (connected(w) && m && m->mView) m->mView->rpc("GenericSetPlayerName", Target::Others, s.mId, s.mPlayerName);
}

// ---- hosting and joining ----------------------------------------------------------------

bool NetworkManager::Host(pf::World& w, int port) { return Host(w, kDefaultMaxClients, port, false); }

// A new game starts at level 0 with the queue running, whatever the last one left behind, so
// a peer that leaves a game mid-load or after many level changes can host or join again.
static void freshGame(pf::World& w) {
    Network& n = network(w);
    // Counter and level prefix start out equal, and GenericLoadLevel later sets both to the same
    // value on each peer. The first level change of a new game therefore carries 1.
    NetworkManager::shared(w).mLevelCounter = 0;
    n.setLevelPrefix(0);
    n.setMessageQueueRunning(true);
    n.setSendingEnabled(NetworkManager::gameChannel, true);
}

bool NetworkManager::Host(pf::World& w, int maxClients, int port, bool useNat) {
    (void)useNat;
    if (!InstanceCheck(w)) return false;
    // The old game ends before the port is looked at, so a refused port still leaves this peer
    // disconnected.
    Disconnect(w);
    // The range is tested before the cast to 16 bits, which would turn 65536 into 0 without a
    // word.
    if (port < 0 || port > 65535) {
        Error("Cannot host on port " + std::to_string(port));
        return false;
    }
    freshGame(w);
    return network(w).host(maxClients, uint16_t(port));
}

bool NetworkManager::Connect(pf::World& w, std::string_view address, int port) {
    if (!InstanceCheck(w)) return false;
    Disconnect(w);
    if (port < 0 || port > 65535) {
        Error("Cannot connect to port " + std::to_string(port));
        return false;
    }
    freshGame(w);
    return network(w).connect(address, uint16_t(port));
}

// Leaves the game and forgets its players. The list and the id counter are cleared even with no
// active manager, so the next hosted game numbers its players from 1 again.
void NetworkManager::Disconnect(pf::World& w) {
    Shared& s = shared(w);
    if (mInstance(w)) {
        if (connected(w)) network(w).disconnect();
        s.mId = 0;
    }
    s.mPlayers.clear();
    s.mCounter = 0;
}

// ---- creation and destruction -------------------------------------------------------------

pf::GameObject* NetworkManager::RemoteInstantiate(pf::World& w, const pf::TemplateRef& prefab, const pf::Vec3& position,
                                                  const pf::Quat& rotation, int group) {
    if (prefab.empty()) return nullptr;
    // Offline the network makes a local clone; connected, a copy on every peer.
    return network(w).instantiate(prefab, position, rotation, group);
}

// Offline this is a plain destroy. Connected, the server or the owner notes the id, tells all
// peers and then destroys the object through the network; a repeated call for the same id does
// nothing.
void NetworkManager::RemoteDestroy(pf::GameObject* obj) {
    if (!obj) return;
    pf::World& w = obj->world();
    Network& n = network(w);
    if (!n.isConnected()) {
        w.destroy(obj);
        return;
    }
    // Connected, the object is found on other peers by its view id, so one without a view on
    // itself is left in place with an error.
    auto* view = obj->getComponent<NetworkView>();
    if (!view) {
        Error(space::Tools::GetHierarchy(obj) + " has no Linkbox on it!");
        return;
    }
    pf::ViewId id = view->viewId();
    if (!n.isServer() && !view->isMine()) {
        n.destroy(id);  // refused there, with the reason in the log
        return;
    }
    if (HasBeenDestroyed(w, id)) return;
    Shared& s = shared(w);
    // The id is listed before anything is sent, so a second call stops at the check above even
    // while the object still exists.
    s.mDestroyed.push_back({float(w.time.time), id});
    if (NetworkManager* m = mInstance(w); m && m->mView) m->mView->rpc("OnRemoteDestroy", Target::All, id);
    n.destroy(id);
}

bool NetworkManager::HasBeenDestroyed(NetworkView* view) {
    return view && HasBeenDestroyed(view->world(), view->viewId());
}

bool NetworkManager::HasBeenDestroyed(pf::World& w, pf::ViewId id) {
    for (const DestroyedEntry& e : shared(w).mDestroyed)
        if (e.id == id) return true;
    return false;
}

// ---- players ------------------------------------------------------------------------------

const NetworkManager::Player* NetworkManager::GetPlayer(pf::World& w, int id) {
    for (const Player& p : shared(w).mPlayers)
        if (p.id == id) return &p;
    return nullptr;
}

// Matches the view's owner against the list. The local peer is not in its own list, so its own
// objects give null.
const NetworkManager::Player* NetworkManager::GetPlayer(NetworkView* view) {
    if (!view) return nullptr;
    pf::PlayerHandle owner = view->owner();
    for (const Player& p : shared(view->world()).mPlayers)
        if (p.net == owner) return &p;
    return nullptr;
}

const NetworkManager::Player* NetworkManager::GetPlayerAndWarn(pf::World& w, int id) {
    const Player* p = GetPlayer(w, id);
    if (!p) Error("Player with the ID of " + std::to_string(id) + " was not found!");
    return p;
}

// ---- ownership ----------------------------------------------------------------------------

NetworkView* NetworkManager::GetLinkbox(const pf::Component* c) {
    if (!c) return nullptr;
    // The search starts at the component's own object and goes up, so the nearest view wins and a
    // child part is covered by the view of its root.
    for (pf::Transform* t = &c->transform(); t; t = t->parent())
        if (auto* v = t->gameObject().getComponent<NetworkView>()) return v;
    return nullptr;
}

// Offline, and for objects with no view at or above them, the answer is true: nobody else could
// own them.
bool NetworkManager::IsMine(const pf::Component* c) {
    if (!c || !connected(c->world())) return true;
    NetworkView* v = GetLinkbox(c);
    return !v || v->isMine();
}

// Finds the view that synchronizes this very component. Unlike GetLinkbox it looks at the
// component's own object alone and skips views whose synchronization is off.
NetworkView* NetworkManager::GetObserver(const pf::Component* c) {
    if (!c) return nullptr;
    for (NetworkView* v : c->gameObject().getComponents<NetworkView>()) {
        if (v->stateSynchronization == pf::net::SyncMode::Off) continue;
        pf::Component* seen = v->observedComponent();
        // A view that has not woken yet names its component; the first of that class is it.
        if (!seen && !v->observed.empty()) seen = c->gameObject().getComponent(v->observed);
        if (seen == c) return v;
    }
    return nullptr;
}

bool NetworkManager::InstanceCheck(pf::World& w) {
    if (mInstance(w)) return true;
    Error("Every scene that will use networking must have a NetworkManager present");
    return false;
}

void NetworkManager::Error(std::string_view text) { pf::log::error(text); }

// ---- level changes ------------------------------------------------------------------------

void NetworkManager::LoadLevel(pf::World& w, std::string_view levelName) {
    NetworkManager* m = mInstance(w);
    // This also covers m, which is null exactly when the check fails.
    if (!InstanceCheck(w)) return;
    if (w.scenes().levelIndex(levelName) < 0) {
        Error("Level '" + std::string(levelName) + "' is not in the level registry");
        return;
    }
    Network& n = network(w);
    if (!n.isConnected()) {
        m->startLoad(std::string(levelName));
        return;
    }
    if (!n.isServer()) {
        Error("Only the server changes the level of a network game");
        return;
    }
    // Messages buffered for the old level mean nothing to a peer that joins later. The manager's
    // view sends in the priority channel, so the previous level change goes as well and a late
    // joiner gets just the newest one.
    n.removeBufferedInGroup(priorityChannel);
    n.removeBufferedInGroup(chatChannel);
    n.removeBufferedInGroup(gameChannel);
    // The counter is not raised here: the message reaches the server too, and GenericLoadLevel
    // stores the new value on each peer. With a counter of 2, all of them store 3.
    if (m->mView) m->mView->rpc("GenericLoadLevel", Target::AllBuffered, std::string(levelName), shared(w).mLevelCounter + 1);
}

void NetworkManager::startLoad(const std::string& levelName) {
    // A newer level change replaces one still loading.
    if (mLoading) stopRoutine(mLoading);
    mLoading = startRoutine(LoadLevelAsync(levelName));
}

// The name is taken by value because the routine outlives the call that started it; a reference
// would dangle after the first co_await.
pf::Routine NetworkManager::LoadLevelAsync(std::string levelName) {
    pf::World& w = world();
    // Scene objects hear "End" while the old level is still there.
    space::Tools::Broadcast(w, "End");
    if (!loadingScreenLevel.empty()) {
        // The loading screen is up before the level's load starts.
        pf::LevelLoad screen = w.scenes().loadLevelAsync(loadingScreenLevel);
        while (!screen.isDone()) co_await pf::nextFrame();
    }
    pf::LevelLoad load = w.scenes().loadLevelAsync(levelName);
    while (!load.isDone()) co_await pf::nextFrame();
    // Cleared as soon as the load is done, so a level change started by the broadcast below does
    // not try to stop this routine.
    mLoading = 0;
    Network& n = network(w);
    // The queue and the game group resume even when the game ended meanwhile, so a later
    // game does not start with them held.
    n.setMessageQueueRunning(true);
    n.setSendingEnabled(gameChannel, true);
    // Spawn points wait for this message; without a connection they have already acted in their
    // own start.
    if (n.isConnected()) space::Tools::Broadcast(w, "OnNetworkStart");
}

// ---- messages -----------------------------------------------------------------------------

void NetworkManager::ClientSetID(int myID) {
    Network& n = network(world());
    if (!n.isClient()) {
        Error("SetPlayerList is never supposed to be called on the server!");
        return;
    }
    Shared& s = shared(world());
    // The id has to be stored before the name goes out, because the receivers match the name to a
    // player by it.
    s.mId = myID;
    if (mView) mView->rpc("GenericSetPlayerName", Target::Others, s.mId, s.mPlayerName);
}

void NetworkManager::ClientAddPlayer(int playerID, const std::string& playerName, pf::PlayerHandle netPlayer) {
    Shared& s = shared(world());
    // The server announces a new player to all clients, the new one included, and ClientSetID has
    // arrived before that, so the peer knows its own number here.
    if (playerID == s.mId) return;  // this peer itself
    mForceSync = 1;
    if (const Player* p = GetPlayer(world(), playerID)) {
        Error("ID " + std::to_string(playerID) + " already belongs to " + p->name);
        return;
    }
    s.mPlayers.push_back({playerID, playerName, netPlayer});
}

void NetworkManager::ClientRemovePlayer(int id) {
    if (!GetPlayerAndWarn(world(), id)) return;
    auto& list = shared(world()).mPlayers;
    // The check above proves that the id is listed, so find_if cannot return end(), which erase
    // must not be given.
    list.erase(std::find_if(list.begin(), list.end(), [&](const Player& p) { return p.id == id; }));
}

void NetworkManager::GenericSetPlayerName(int id, const std::string& val) {
    if (!GetPlayerAndWarn(world(), id)) return;
    // GetPlayer hands out const entries, so the one to change is looked up again.
    for (Player& p : shared(world()).mPlayers)
        if (p.id == id) {
            p.name = val;
            break;
        }
}

void NetworkManager::GenericLoadLevel(const std::string& levelName, int counter) {
    Network& n = network(world());
    shared(world()).mLevelCounter = counter;
    // Game traffic stops and incoming messages are held before the prefix changes, so nothing
    // meant for one level is handled in the other. LoadLevelAsync lifts both holds; if a newer
    // change replaces the load, they stay until that one is done.
    n.setSendingEnabled(gameChannel, false);
    n.setMessageQueueRunning(false);
    n.setLevelPrefix(counter);
    startLoad(levelName);
}

// Runs on each peer, the sender included. It remembers the id, drops entries older than
// kDestroyedMemory and removes what is buffered for the view, so that late joiners do not get it.
void NetworkManager::OnRemoteDestroy(pf::ViewId viewID) {
    Shared& s = shared(world());
    // The sender has listed the id already in RemoteDestroy, so it is not added twice there.
    bool listed = HasBeenDestroyed(world(), viewID);
    float t = float(world().time.time);
    // Going backwards, an erase moves only entries that were already visited.
    for (size_t i = s.mDestroyed.size(); i-- > 0;)
        if (t > s.mDestroyed[i].time + kDestroyedMemory) s.mDestroyed.erase(s.mDestroyed.begin() + long(i));
    if (!listed) s.mDestroyed.push_back({t, viewID});
    network(world()).removeBuffered(viewID);
}

// A peer may rename only itself: the id must be listed with the sender's own handle. A client
// without a number yet would send 0, which belongs to the server, and is refused.
bool NetworkManager::nameFromItsPlayer(int id, const std::string& val, const pf::MessageSource& from) const {
    if (!validPlayerName(val)) return false;
    const Player* p = GetPlayer(world(), id);
    return p && p->net == from.sender;
}

// A level outside this peer's registry or a negative counter is refused before the queue is held
// for a load.
bool NetworkManager::knownLevel(const std::string& levelName, int counter) const {
    return counter >= 0 && world().scenes().levelIndex(levelName) >= 0;
}

// The server may announce any removal, another peer only that of views whose id it owns.
bool NetworkManager::destroyFromOwner(pf::ViewId viewID, const pf::MessageSource& from) const {
    return from.sender.isServer() || viewID.owner() == from.sender;
}

// ---- lifecycle ----------------------------------------------------------------------------

bool NetworkManager::isActive() const { return !mDuplicate && shared(world()).mInstance.get() == this; }

void NetworkManager::awake() {
    pf::World& w = world();
    Shared& s = shared(w);
    if (NetworkManager* active = mInstance(w); active && active != this) {
        // Marks the object so that its later onDestroy leaves the shared state to the active
        // manager.
        mDuplicate = true;
        // Two persistent managers are expected: the first survives a level change and meets the
        // one placed in the new level. Only other cases are worth a warning.
        if (!(isPersistent && active->isPersistent)) pf::log::warning("Can only have one NetworkManager in the scene");
        // Every peer that loads the level has this duplicate; a peer that may not remove it
        // for everyone removes its own copy.
        Network& n = network(w);
        auto* view = getComponent<NetworkView>();
        if (n.isConnected() && view && (n.isServer() || view->isMine())) RemoteDestroy(&gameObject());
        else w.destroy(&gameObject());
        return;
    }
    s.mInstance = this;
    // The messages need a view that watches this component, so without one the manager gives up
    // its place; mInstance() skips it from then on.
    mView = GetObserver(this);
    if (!mView) {
        Error("Expected to find a Linkbox watching the NetworkManager, found none");
        w.destroy(this);
        return;
    }
    mView->group = priorityChannel;
    if (isPersistent) gameObject().dontDestroyOnLoad();
    // Starting from the present count keeps earlier passes from being taken for a new one.
    mSeenPasses = network(w).statePassCount();
    // The hook is added once per world and looks up the active manager on each run. Capturing this
    // instead would leave it pointing at a destroyed manager after a level change.
    if (!s.passHookInstalled) {
        s.passHookInstalled = true;
        w.afterFrameHooks.push_back([&w] {
            if (NetworkManager* m = mInstance(w)) m->afterStatePass();
        });
    }
}

// Compares pass counts, so a pass is noticed even when onSerializeState was not called for the
// manager. The step to 2 leaves forceSync true until lateUpdate has run once more.
void NetworkManager::afterStatePass() {
    uint64_t passes = network(world()).statePassCount();
    if (passes != mSeenPasses && mForceSync == 1) mForceSync = 2;
    mSeenPasses = passes;
}

void NetworkManager::onSerializeState(pf::net::StateStream& stream, const pf::MessageSource&) {
    (void)stream;  // the manager writes no state of its own
    if (mForceSync == 1) mForceSync = 2;
}

void NetworkManager::lateUpdate() {
    // A request still at 1 has seen no pass yet and is kept.
    if (mForceSync == 2) mForceSync = 0;
}

void NetworkManager::onDestroy() {
    // A duplicate returns here, so its removal leaves the player list and the active manager's
    // place alone.
    if (!isActive()) return;
    pf::World& w = world();
    Disconnect(w);
    shared(w).mInstance = {};
}

void NetworkManager::onServerInitialized() {
    // The server has no level load to wait for, so its spawn points start as soon as it is up.
    if (isActive()) space::Tools::Broadcast(world(), "OnNetworkStart");
}

void NetworkManager::onPlayerConnected(pf::PlayerHandle player) {
    if (!isActive() || !mView) return;
    Shared& s = shared(world());
    // Raised before use, so the first client gets 1 and 0 stays the server's own number.
    do ++s.mCounter;
    while (GetPlayer(world(), s.mCounter));
    int id = s.mCounter;
    s.mPlayers.push_back({id, kAnonymous, player});
    // The order matters: the newcomer learns its own number first, so that it can ignore its own
    // announcement, which follows. It then gets the server and each earlier player. The second
    // client, for instance, receives its id 2, the ignored entry 2, the server as 0 and player 1.
    mView->rpcTo(player, "ClientSetID", id);
    mView->rpc("ClientAddPlayer", Target::Others, id, kAnonymous, player);
    mView->rpcTo(player, "ClientAddPlayer", s.mId, s.mPlayerName, pf::PlayerHandle::server());
    for (const Player& p : s.mPlayers)
        if (p.id != id) mView->rpcTo(player, "ClientAddPlayer", p.id, p.name, p.net);
}

void NetworkManager::onPlayerDisconnected(pf::PlayerHandle player) {
    if (!isActive()) return;
    pf::World& w = world();
    Network& n = network(w);
    // Buffered messages go first, then the objects, so a peer that joins later is not told of
    // things the departed player made.
    n.removeBuffered(player);
    n.destroyPlayerObjects(player);
    auto& list = shared(w).mPlayers;
    auto it = std::find_if(list.begin(), list.end(), [&](const Player& p) { return p.net == player; });
    if (it != list.end()) {
        // The id is copied out because erase invalidates the iterator.
        int id = it->id;
        list.erase(it);
        if (mView) mView->rpc("ClientRemovePlayer", Target::Others, id);
        return;
    }
    pf::net::PeerAddress a = n.playerAddress(player);
    pf::log::warning("Unknown player has disconnected (" + a.host + ":" + std::to_string(a.port) + ")");
}

void NetworkManager::onDisconnectedFromServer(pf::net::DisconnectReason) {
    if (!isActive()) return;
    Shared& s = shared(world());
    s.mId = 0;
    s.mPlayers.clear();
    s.mCounter = 0;
    // The isPlaying test keeps a shutdown from starting a level load.
    if (world().isPlaying() && !disconnectedLevel.empty()) startLoad(disconnectedLevel);
}

void NetworkManager::describe(pf::ClassBuilder<NetworkManager>& c) {
    c.field("isPersistent", &NetworkManager::isPersistent);
    c.field("loadingScreenLevel", &NetworkManager::loadingScreenLevel);
    c.field("disconnectedLevel", &NetworkManager::disconnectedLevel);
    // These strings must match the names used in the rpc calls above. Numbers, list changes and
    // level loads are taken from the server alone; names and removals may come from any peer, so
    // each has a check that ties the content to its sender.
    c.remote("ClientSetID", &NetworkManager::ClientSetID, pf::CallerRule::Server);
    c.remote("ClientAddPlayer", &NetworkManager::ClientAddPlayer, pf::CallerRule::Server);
    c.remote("ClientRemovePlayer", &NetworkManager::ClientRemovePlayer, pf::CallerRule::Server);
    c.remote("GenericSetPlayerName", &NetworkManager::GenericSetPlayerName, pf::CallerRule::Anyone,
             &NetworkManager::nameFromItsPlayer);
    c.remote("GenericLoadLevel", &NetworkManager::GenericLoadLevel, pf::CallerRule::Server, &NetworkManager::knownLevel);
    c.remote("OnRemoteDestroy", &NetworkManager::OnRemoteDestroy, pf::CallerRule::Anyone,
             &NetworkManager::destroyFromOwner);
}


}  // namespace net
