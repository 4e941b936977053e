/*
 * Runs one world's side of a networked game: it hosts or joins through a Transport, turns remote
 * calls, creations, destructions and observed state into messages, and applies those that arrive.
 * beginFrame drains the transport; onReceived vets and decodes the bytes and queues game messages,
 * and processQueue passes each to the handler for its kind. networkPass sends the state of views
 * this peer owns and flushes the transport. The role, the local player and the peer table decide
 * what is accepted, and reset starts them afresh whenever a session begins or ends. The server
 * checks a client's message before relaying its bytes to others.
 */
#include "platform/net/Network.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/net/NetworkView.h"

namespace pf::net {

namespace {
// Connections past the limit still get in far enough to hear why they are refused.
constexpr int kSpareSlots = 4;

std::string idText(ViewId id) { return std::to_string(id.owner().id) + ":" + std::to_string(id.serial()); }

// Level views get their ids from this hash, so every peer must compute the same value; std::hash
// gives no such promise across libraries. Changing a constant changes those ids, and peers with
// different builds would no longer find each other's level views. The cast to uint8_t keeps the
// result independent of whether char is signed, and the multiplication simply wraps at 64 bits.
uint64_t pathHash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

const char* name(ConnectError e) {
    switch (e) {
        case ConnectError::NoError: return "NoError";
        case ConnectError::NoTransport: return "NoTransport";
        case ConnectError::AlreadyConnected: return "AlreadyConnected";
        case ConnectError::CreateFailed: return "CreateFailed";
        case ConnectError::ConnectionFailed: return "ConnectionFailed";
        case ConnectError::VersionMismatch: return "VersionMismatch";
        case ConnectError::ServerFull: return "ServerFull";
        case ConnectError::Banned: return "Banned";
    }
    return "Unknown";
}

const char* name(DisconnectReason r) {
    switch (r) {
        case DisconnectReason::Disconnected: return "Disconnected";
        case DisconnectReason::LostConnection: return "LostConnection";
        case DisconnectReason::Closed: return "Closed";
    }
    return "Unknown";
}

const char* name(Drop d) {
    // The order must follow the Drop enum, because the value is used as the index. The assertion
    // below catches a missing or extra text, but not two that are swapped.
    static constexpr const char* names[] = {
        "malformed",       "oversized",  "wrong version",  "unexpected",   "forged sender", "unknown player",
        "stale level",     "unknown view", "foreign view", "unknown name", "not allowed",   "bad arguments",
        "unknown template", "bad creation", "bad state",   "out of order", "flood",         "buffer full"};
    static_assert(std::size(names) == kDropCount);
    return size_t(d) < kDropCount ? names[size_t(d)] : "unknown";
}

// Sums the counters of all reasons, including the ones dropMessage counts without logging.
uint64_t NetStats::droppedTotal() const {
    uint64_t n = 0;
    for (auto d : dropped) n += d;
    return n;
}

// ---- lifetime ---------------------------------------------------------------------------

Network::Network(World& w) : world_(w) {}

Network::~Network() {
    if (transport_) transport_->close();
}

Network& Network::of(World& w) {
    if (auto* n = w.system<Network>()) return *n;
    auto n = std::make_unique<Network>(w);
    // The raw pointer is taken before the move, since the world owns the object from then on.
    Network* raw = n.get();
    w.addSystem(std::move(n));
    return *raw;
}

Network* Network::find(const World& w) { return w.system<Network>(); }

double Network::now() const { return world_.time.unscaledTime; }

// A client adds its estimate of the difference between the clocks, so stamps on all peers are on
// the server's scale. For example, with an offset of 40, a local 10.1 reads as 50.1.
double Network::time() const { return role_ == PeerType::Client ? now() + clockOffset_ : now(); }

// Clears what belongs to one session. Views, bans, deferred events and the next serial are left
// alone: the events still have to be delivered, and serials that keep rising do not repeat ids
// handed out earlier. bestRtt_ starts huge so that the first usable pong is taken.
void Network::reset(PeerType role) {
    role_ = role;
    local_ = PlayerHandle::server();
    peers_.clear();
    queue_.clear();
    buffer_.clear();
    serverPeer_ = 0;
    nextHandle_ = 1;
    clockOffset_ = 0;
    bestRtt_ = 1e9;
    rejected_.reset();
    logged_.clear();
    maxClients_ = 0;
}

void Network::useTransport(std::unique_ptr<Transport> t) {
    // Leaving the game comes first because disconnect still needs the old transport to part from
    // its peers.
    if (isConnected()) disconnect();
    if (transport_) transport_->close();
    transport_ = std::move(t);
}

// ---- connections ------------------------------------------------------------------------

bool Network::host(int maxClients, uint16_t port, std::string* error) {
    auto refuse = [&](const std::string& e) {
        if (error) *error = e;
        log::error("Cannot start a server: " + e);
        return false;
    };
    if (!transport_) return refuse("no transport");
    if (isConnected()) return refuse("already in a game");
    if (maxClients > kMaxClients) {
        log::warning("A server takes at most " + std::to_string(kMaxClients) + " clients, not " +
                     std::to_string(maxClients));
        maxClients = kMaxClients;
    }
    maxClients = std::max(0, maxClients);
    std::string e;
    // Listening comes before reset, so a refused port leaves the present state untouched. With
    // maxClients 32 the transport admits 36 connections, while serverHello still welcomes only 32.
    if (!transport_->listen(port, maxClients + kSpareSlots, e)) return refuse(e);
    reset(PeerType::Server);
    maxClients_ = maxClients;
    // Deferred, so the callback runs in the next beginFrame and not inside the caller's host().
    deferEvent([](NetworkCallbacks& c) { c.onServerInitialized(); });
    return true;
}

bool Network::connect(std::string_view address, uint16_t port, std::string* error) {
    auto refuse = [&](const std::string& e) {
        if (error) *error = e;
        log::error("Cannot connect to " + std::string(address) + ":" + std::to_string(port) + ": " + e);
        return false;
    };
    if (!transport_) return refuse("no transport");
    if (isConnected()) return refuse("already in a game");
    std::string e;
    if (!transport_->connect(address, port, e)) return refuse(e);
    reset(PeerType::Connecting);
    // checkTimeouts measures the handshake from here. The Hello itself is sent by onConnected,
    // once the transport reports the connection.
    connectStarted_ = now();
    return true;
}

void Network::disconnect() {
    if (!isConnected()) return;
    PeerType was = role_;
    if (transport_) {
        // The peers are told and the transport flushed before it closes; reset has to come later
        // because it empties the table this loop reads.
        for (auto& [id, p] : peers_) transport_->disconnect(id);
        transport_->flush();
        transport_->close();
    }
    reset(PeerType::Disconnected);
    // An attempt that was still connecting ends without this event, because the game was never
    // told that it had connected.
    if (was != PeerType::Connecting)
        deferEvent([](NetworkCallbacks& c) { c.onDisconnectedFromServer(DisconnectReason::Disconnected); });
}

void Network::kick(PlayerHandle player) {
    if (!isServer()) return;
    Peer* p = peerOf(player);
    if (!p || player.isServer()) return;
    // Kept because removePeer erases the record p points to. Should the transport report the
    // disconnect later, removePeer finds no such id and does nothing, so the game hears of it
    // once.
    PeerId id = p->id;
    transport_->disconnect(id);
    removePeer(id, true);
}

void Network::ban(PlayerHandle player) {
    if (Peer* p = peerOf(player); p && isServer()) {
        // The host has to be recorded before the kick, which ends the peer record. The port is not
        // kept, so serverHello refuses any later connection from the same host.
        banned_.insert(p->address.host);
        kick(player);
    }
}

std::vector<PlayerHandle> Network::connections() const {
    std::vector<PlayerHandle> out;
    for (auto& [id, p] : peers_)
        if (p.welcomed) out.push_back(p.handle);
    std::sort(out.begin(), out.end());
    return out;
}

PeerAddress Network::playerAddress(PlayerHandle player) const {
    if (!isServer()) return {};
    for (auto& [id, p] : peers_)
        if (p.welcomed && p.handle == player) return p.address;
    return {};
}

// Finds only peers past the greeting. Before that a handle means nothing yet, so callers can take
// a non-null result as a player who is in the game.
Network::Peer* Network::peerOf(PlayerHandle h) {
    for (auto& [id, p] : peers_)
        if (p.welcomed && p.handle == h) return &p;
    return nullptr;
}

Network::Peer* Network::peerById(PeerId id) {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : &it->second;
}

void Network::removePeer(PeerId id, bool notifyGame) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    // A copy, and below an erase by id and not by iterator, because a callback may itself remove
    // peers and leave both the iterator and the record invalid.
    Peer p = it->second;
    // The game hears of it while the record (and its address) can still be read.
    if (p.welcomed && notifyGame) notify([&](NetworkCallbacks& c) { c.onPlayerDisconnected(p.handle); });
    peers_.erase(id);
    if (!p.welcomed) return;
    // Messages still waiting from this player must not be applied after the departure was
    // announced.
    std::erase_if(queue_, [&](const Incoming& in) { return in.from == p.handle; });
    // Handles come round again in time; forgetting the marks lets a later holder of the number
    // have its drops logged too.
    std::erase_if(logged_, [&](const auto& k) { return k.first == p.handle.id; });
}

// ---- events -----------------------------------------------------------------------------

void Network::deferEvent(std::function<void(NetworkCallbacks&)> f) { deferred_.push_back(std::move(f)); }

void Network::notify(const std::function<void(NetworkCallbacks&)>& f) {
    // Targets are collected as Refs before the first call, because a callback may create or
    // destroy objects and so change the lists being walked. Each one is checked again just before
    // its turn, and those destroyed meanwhile are skipped.
    std::vector<Ref<Component>> targets;
    for (GameObject* o : world_.objects())
        if (o->activeInHierarchy())
            for (auto& c : o->components())
                if (dynamic_cast<NetworkCallbacks*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets)
        if (Component* c = r.get(); c && !c->destroyRequested()) f(*dynamic_cast<NetworkCallbacks*>(c));
}

// ---- sending ----------------------------------------------------------------------------

Header Network::header(Kind k) const { return Header{kWireVersion, k, local_, levelPrefix_, time()}; }

bool Network::encode(Message& m, std::vector<uint8_t>& out, std::string* error) {
    return encodeMessage(m, out, error, this);
}

// The counters record what is handed to the transport, once per receiver: 100 bytes broadcast to 3
// clients count as 3 messages and 300 bytes.
void Network::send(PeerId peer, Channel ch, std::span<const uint8_t> bytes) {
    if (!transport_) return;
    transport_->send(peer, ch, bytes);
    ++stats_.messagesSent;
    stats_.bytesSent += bytes.size();
}

void Network::sendToClients(Channel ch, std::span<const uint8_t> bytes, PlayerHandle except) {
    for (auto& [id, p] : peers_)
        if (p.welcomed && p.handle != except) send(id, ch, bytes);
}

// An out-of-range group is ignored here and reported as enabled by sendingEnabled. The switch
// holds back calls and state only; creations and destructions are sent whatever the group.
void Network::setSendingEnabled(int group, bool enabled) {
    if (group < 0 || group >= kMaxGroups) return;
    sendingDisabled_[size_t(group)] = !enabled;
}

bool Network::sendingEnabled(int group) const {
    return group < 0 || group >= kMaxGroups || !sendingDisabled_[size_t(group)];
}

void Network::setSendRate(float hz) {
    // A bad rate leaves the previous one in force. networkPass divides by this value, so it must
    // stay above zero; 250 becomes 100, which is a pass every 10 ms at most.
    if (!std::isfinite(hz) || hz <= 0) {
        log::warning("The network send rate must be above 0");
        return;
    }
    sendRate_ = std::min(hz, 100.f);
}

// ---- views ------------------------------------------------------------------------------

NetworkView* Network::findView(ViewId id) const {
    // An entry can outlive its view. The Ref then yields null, so a dead entry and a missing one
    // look the same to callers.
    auto it = views_.find(id.value);
    return it == views_.end() ? nullptr : it->second.get();
}

size_t Network::viewCount() const {
    // Counts live views only; dead entries stay in the map until statePass or a new registration
    // clears them.
    size_t n = 0;
    for (auto& [k, r] : views_) n += r ? 1 : 0;
    return n;
}

// Each call uses up a serial, whether or not a view ever takes the id.
ViewId Network::allocateViewId() { return ViewId::make(online() ? local_ : kOfflineOwner, nextSerial_++); }

bool Network::isMine(const NetworkView& v) const { return !isConnected() || v.id_.owner() == local_; }

// Gives a view its id in one of three ways: one that already has an id is just registered under
// it, one that appears while create() runs gets its place in that creation, and any other is
// treated as part of the level.
void Network::claimViewId(NetworkView& v) {
    if (v.id_) {
        views_[v.id_.value] = &v;
        return;
    }
    if (creating_) {
        GameObject& root = v.transform().root()->gameObject();
        // Code run during the instantiation may bring other objects to life. Only the tree whose
        // root bears the expected clone name belongs to the creation; the rest fall through to
        // level numbering.
        if (root.name == creating_->rootName) {
            // The first view to arrive claims for the whole tree, so the numbering does not depend
            // on the order in which the views register.
            if (!creating_->claimed) claimFor(root);
            return;
        }
    }
    // A level's view: numbered by its object's path, so every peer that loads the level agrees.
    int index = 0;
    // The index tells several views on one object apart: the first hashes its path with "#0", the
    // second with "#1".
    for (auto& c : v.gameObject().components()) {
        if (c.get() == &v) break;
        if (dynamic_cast<NetworkView*>(c.get())) ++index;
    }
    uint64_t h = pathHash(v.transform().path() + "#" + std::to_string(index));
    // If the hashed serial is taken, the next one up is tried. Views with the same path thus get
    // neighbouring serials in order of registration, so peers agree on them only if they register
    // them in the same order.
    for (;; ++h) {
        ViewId id = ViewId::make(PlayerHandle::server(), h, true);
        if (id.serial() == 0) continue;
        auto it = views_.find(id.value);
        if (it == views_.end() || !it->second) {
            v.id_ = id;
            v.prefix_ = levelPrefix_;
            views_[id.value] = &v;
            return;
        }
    }
}

// Ids are consecutive in the order the tree lists its views: a creation starting at serial 10 with
// 3 views gives 10, 11 and 12. Every peer must therefore have the same views in the same order in
// its template. Marking the claim first means a failed one is not tried again by the tree's next
// view.
void Network::claimFor(GameObject& root) {
    creating_->claimed = true;
    auto views = root.getComponentsInChildren<NetworkView>(true);
    if (int(views.size()) != creating_->count) {
        creating_->failed = true;
        return;
    }
    // All ids are tested before the first is assigned, so a clash leaves no view of the tree half
    // registered.
    for (size_t i = 0; i < views.size(); ++i) {
        NetworkView* other = findView(ViewId{creating_->first.value + i});
        if (other && other != views[i]) {
            creating_->failed = true;
            return;
        }
    }
    for (size_t i = 0; i < views.size(); ++i) {
        NetworkView& v = *views[i];
        v.id_ = ViewId{creating_->first.value + i};
        // Every view remembers the first id of its creation. removeBuffered uses it to find calls
        // on child views, and destroyPlayerObjects to pick out the roots.
        v.creation_ = creating_->first;
        v.group = creating_->group;
        v.prefix_ = levelPrefix_;
        views_[v.id_.value] = &v;
    }
}

void Network::unregisterView(NetworkView& v) {
    auto it = views_.find(v.id_.value);
    // The slot may by now belong to another view with the same id; that one must stay registered.
    if (it != views_.end() && (!it->second || it->second.get() == &v)) views_.erase(it);
}

ViewId Network::idOf(const GameObject& o) const {
    // Only the view getComponent returns can represent an object in a call; an object without one
    // is sent as an empty id.
    auto* v = o.getComponent<NetworkView>();
    return v ? v->viewId() : ViewId{};
}

GameObject* Network::objectOf(ViewId id) const {
    NetworkView* v = findView(id);
    return v ? &v->gameObject() : nullptr;
}

// ---- remote calls -----------------------------------------------------------------------

bool Network::allowed(const MessageInfo& m, PlayerHandle sender, const NetworkView& v) const {
    // The server passes every rule, which is why CallerRule::Server can simply answer false below:
    // only players get that far.
    if (sender.isServer()) return true;
    switch (m.from) {
        case CallerRule::Anyone: return true;
        case CallerRule::OwnerOrServer: return sender == v.id_.owner();
        case CallerRule::Server: return false;
    }
    return false;
}

// Collects every component on the view's object that will take the call. A candidate must know the
// name as a remote handler, accept the arguments, and, for calls from the network only, let the
// caller through its rule and its check. Nothing is run here, so callers can refuse, buffer or
// relay first. why is written only if the result is empty.
std::vector<Network::Handler> Network::handlersFor(NetworkView& v, std::string_view name, std::span<const Value> args,
                                                   const MessageSource& src, Drop& why) {
    PlayerHandle sender = src.sender;
    bool remote = src.remote;
    std::vector<Handler> out;
    bool named = false, fits = false;
    for (auto& c : v.gameObject().components()) {
        if (c->destroyRequested()) continue;
        const MessageInfo* m = c->classInfo().findMessage(name);
        if (!m || !m->remote) continue;
        named = true;
        // Each component gets its own copy, because which view ids turn into object references
        // depends on that handler's signature.
        std::vector<Value> a(args.begin(), args.end());
        // Object references arrive as view ids.
        for (size_t i = 0; i < a.size() && i < m->args.size(); ++i)
            if (m->args[i] == ValueType::Object)
                if (auto* id = std::get_if<ViewId>(&a[i])) a[i] = Ref<GameObject>(objectOf(*id));
        if (!m->accepts(a)) continue;
        fits = true;
        if (remote && (!allowed(*m, sender, v) || (m->check && !m->check(*c, a, src)))) continue;
        out.push_back({c.get(), m, std::move(a)});
    }
    // Reports how far the best candidate got. If one component knows the name but not the
    // arguments, and another takes the arguments but refuses the caller, the answer is NotAllowed.
    if (out.empty()) why = !named ? Drop::UnknownName : !fits ? Drop::BadArguments : Drop::NotAllowed;
    return out;
}

// Handlers run one after another, and one may destroy the component of the next, so each target is
// looked up again and skipped if it is gone.
void Network::execute(std::vector<Handler>& hs, const MessageSource& src) {
    for (auto& h : hs)
        if (Component* c = h.target.get(); c && !c->destroyRequested()) {
            h.info->invoke(*c, h.args, src);
            ++stats_.callsExecuted;
        }
}

// Sends a call to the peers the target names and runs it here if this peer is among them. Sending
// comes first, so calls made by the local handlers leave after this one. For the same reason a
// false result from the local run does not mean that nothing was sent.
bool Network::call(NetworkView& v, std::string_view name, Target target, std::span<const Value> args, PlayerHandle to) {
    ViewId id = v.viewId();
    auto refuse = [&](const std::string& e) {
        // The same failure may recur every frame, so each pair of name and error is logged once,
        // up to 256 pairs.
        if (loggedLocal_.size() < 256 && loggedLocal_.insert(std::string(name) + "|" + e).second)
            log::error("Remote call " + std::string(name) + " on " + v.gameObject().name + ": " + e);
        return false;
    };
    if (uint8_t(target) >= kTargetCount) return refuse("unknown target");
    bool runHere, sendIt;
    if (!online()) {
        // Without a game this peer stands in for the server: All and Server run here, while Others
        // reaches nobody and still succeeds.
        runHere = includesSelf(target) || target == Target::Server || (target == Target::Player && to == local_);
        sendIt = false;
    } else if (isServer()) {
        // On the server, All runs here and is sent, Others is only sent, and Server or a player
        // call addressed to the server stays here.
        runHere = includesSelf(target) || target == Target::Server || (target == Target::Player && to.isServer());
        sendIt = target != Target::Server && !(target == Target::Player && to.isServer());
    } else {
        // A client sends everything but a call to itself. For All it runs its own copy at once,
        // and the server's relay leaves the sender out, so it does not run twice.
        runHere = includesSelf(target) || (target == Target::Player && to == local_);
        sendIt = !(target == Target::Player && to == local_);
    }
    // A disabled group skips the sending without an error, and also the buffering; the local run
    // below still takes place.
    if (sendIt && sendingEnabled(v.group)) {
        Message m{header(Kind::Call), CallMsg{id, target, to, std::string(name), {args.begin(), args.end()}}};
        std::vector<uint8_t> bytes;
        std::string e;
        if (!encode(m, bytes, &e)) return refuse(e);
        if (isClient()) {
            send(serverPeer_, Channel::Reliable, bytes);
        } else if (target == Target::Player) {
            Peer* p = peerOf(to);
            if (!p) return refuse("no player " + std::to_string(to.id));
            send(p->id, Channel::Reliable, bytes);
        } else {
            sendToClients(Channel::Reliable, bytes);
            // The result of refuse is not returned here: present clients already have the call,
            // and only those who join later will miss it.
            if (isBuffered(target) && !buffer(local_, id, v.creation_, v.group, bytes))
                refuse("the buffer of calls is full");
        }
    }
    if (runHere) {
        Drop why = Drop::UnknownName;
        // Marked as not remote, so handlersFor skips the caller rule and the handler's own check.
        MessageSource src{local_, time(), id, false};
        auto hs = handlersFor(v, name, args, src, why);
        if (hs.empty()) return refuse(std::string("no remote handler takes these arguments (") + net::name(why) + ")");
        execute(hs, src);
    }
    return true;
}

// ---- buffered messages ------------------------------------------------------------------

bool Network::bufferHasRoom(PlayerHandle sender) const {
    // Two bounds apply: one for the whole buffer and a smaller share for each player. Only the
    // first binds the server's own messages.
    if (buffer_.size() >= limits_.maxBuffered) return false;
    if (sender.isServer()) return true;
    size_t mine = size_t(std::count_if(buffer_.begin(), buffer_.end(), [&](const Buffered& b) { return b.sender == sender; }));
    return mine < limits_.maxBufferedPerPlayer;
}

bool Network::buffer(PlayerHandle sender, ViewId view, ViewId creation, int group, const std::vector<uint8_t>& bytes) {
    if (!bufferHasRoom(sender)) return false;
    // Appended at the end, because serverHello replays the buffer from the front: a creation must
    // reach a new player before the calls on its views.
    buffer_.push_back({sender, view, creation, group, bytes});
    return true;
}

void Network::removeBuffered(PlayerHandle sender) {
    std::erase_if(buffer_, [&](const Buffered& b) { return b.sender == sender; });
}

void Network::removeBuffered(ViewId view) {
    // Matching the creation too means that removing first view 10 also removes calls on views 11
    // and 12 made with it, which would otherwise be replayed for views that no longer exist.
    std::erase_if(buffer_, [&](const Buffered& b) { return b.view == view || b.creation == view; });
}

void Network::removeBufferedInGroup(int group) {
    std::erase_if(buffer_, [&](const Buffered& b) { return b.group == group; });
}

// ---- creation and destruction -----------------------------------------------------------

GameObject* Network::create(const CreateMsg& c, PlayerHandle owner, Drop& why) {
    // Builds the object a creation message describes, for local and received messages alike. It
    // returns null with the reason in why, and leaves no object behind when the ids cannot be
    // claimed.
    Scenes& scenes = world_.scenes();
    if (!scenes.hasTemplate(c.templateName)) {
        why = Drop::UnknownTemplate;
        return nullptr;
    }
    // The prototype is counted before anything is built. A peer whose template has a different
    // number of views would otherwise assign ids that do not match the sender's.
    GameObject* proto = scenes.templatePrototype(TemplateRef(c.templateName));
    int count = proto ? int(proto->getComponentsInChildren<NetworkView>(true).size()) : 0;
    bool idsFree = true;
    for (int i = 0; i < c.viewCount && idsFree; ++i) idsFree = !findView(ViewId{c.firstView.value + uint64_t(i)});
    if (!proto || count != c.viewCount || !idsFree || c.firstView.owner() != owner) {
        why = proto ? Drop::BadCreate : Drop::UnknownTemplate;
        return nullptr;
    }
    // Set before instantiate, because views register through claimViewId while the tree is being
    // made and need to learn which ids are meant for them.
    creating_ = Creation{c.firstView, c.viewCount, c.group, c.templateName + "(Clone)"};
    GameObject* o = scenes.instantiate(TemplateRef(c.templateName), c.position, c.rotation);
    // Covers a tree in which no view registered itself during instantiate.
    if (o && !creating_->claimed) claimFor(*o);
    bool failed = creating_->failed;
    // Cleared before any return, so that views made later are not taken for part of this creation.
    creating_.reset();
    if (!o) {
        why = Drop::UnknownTemplate;
        return nullptr;
    }
    if (failed) {
        // Destroyed at once, so that a tree without valid ids is not left in the world.
        world_.destroyImmediate(o);
        why = Drop::BadCreate;
        return nullptr;
    }
    return o;
}

GameObject* Network::instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation, int group) {
    auto refuse = [&](const std::string& e) -> GameObject* {
        log::error("Cannot create \"" + t.name + "\" over the network: " + e);
        return nullptr;
    };
    Scenes& scenes = world_.scenes();
    if (!scenes.hasTemplate(t.name)) return refuse("no template of that name");
    if (!finiteVec(position) || std::abs(position.x) > kMaxCoordinate || std::abs(position.y) > kMaxCoordinate ||
        std::abs(position.z) > kMaxCoordinate)
        return refuse("the position is not finite or beyond the world's bounds");
    if (group < 0 || group >= kMaxGroups) return refuse("group " + std::to_string(group) + " is out of range");
    GameObject* proto = scenes.templatePrototype(t);
    int count = proto ? int(proto->getComponentsInChildren<NetworkView>(true).size()) : 0;
    // Offline, a template without views is made like any other. In a game it is refused, since the
    // other peers would have no id to address the object by.
    if (count == 0) {
        if (online()) return refuse("the template has no NetworkView");
        return scenes.instantiate(t, position, rotation);
    }
    if (count > kMaxViewsPerCreate) return refuse("the template has more than 64 network views");
    if (role_ == PeerType::Connecting) return refuse("the connection is not made yet");
    // A rotation too short to normalize, such as all zeros, would give a division by almost
    // nothing, so it becomes the identity.
    Quat rot = glm::length(rotation) > 1e-3f ? glm::normalize(rotation) : identity();
    // Offline creations carry an owner no player ever has, so they never collide with ids
    // that arrive once a game is joined.
    PlayerHandle owner = online() ? local_ : kOfflineOwner;
    CreateMsg c{ViewId::make(owner, nextSerial_), uint16_t(count), uint8_t(group), t.name, position, rot};
    // The whole range is reserved before create() runs: with 3 views and a next serial of 7, ids 7
    // to 9 are used and the next is 10. Code run during the creation can then allocate ids without
    // hitting these. The serials stay spent if a later step refuses.
    nextSerial_ += uint64_t(count);
    Message m{header(Kind::Create), c};
    std::vector<uint8_t> bytes;
    std::string e;
    // Encoding and the room in the buffer are tested before the object exists, so a refusal does
    // not leave an object that only this peer knows.
    if (online() && !encode(m, bytes, &e)) return refuse(e);
    if (isServer() && !bufferHasRoom(local_)) return refuse("the buffer of creations is full");
    Drop why = Drop::BadCreate;
    GameObject* o = create(c, owner, why);
    if (!o) return refuse(name(why));
    if (isClient()) {
        send(serverPeer_, Channel::Reliable, bytes);
    } else if (isServer()) {
        sendToClients(Channel::Reliable, bytes);
        buffer(local_, c.firstView, c.firstView, group, bytes);
    }
    return o;
}

// Ids are unregistered at once and not when the object finally goes, so a message handled later in
// the same frame finds no view. The server also drops what it had buffered, or a later player
// would be sent a creation already undone.
void Network::destroyLocal(NetworkView& v) {
    ViewId id = v.id_;
    if (isServer()) removeBuffered(id);
    GameObject& o = v.gameObject();
    for (NetworkView* child : o.getComponentsInChildren<NetworkView>(true)) unregisterView(*child);
    unregisterView(v);
    world_.destroy(&o);
}

void Network::destroy(ViewId id) {
    NetworkView* v = findView(id);
    if (!v) {
        log::warning("Cannot destroy network view " + idText(id) + ": there is no such view");
        return;
    }
    if (!online()) {
        destroyLocal(*v);
        return;
    }
    // The server may destroy any view, a client only its own. handleDestroy applies the same rule
    // on arrival.
    if (!(isServer() || id.owner() == local_)) {
        log::error("Cannot destroy network view " + idText(id) + ": it belongs to player " +
                   std::to_string(id.owner().id));
        return;
    }
    Message m{header(Kind::Destroy), DestroyMsg{id}};
    std::vector<uint8_t> bytes;
    encode(m, bytes, nullptr);
    destroyLocal(*v);
    if (isClient()) send(serverPeer_, Channel::Reliable, bytes);
    else sendToClients(Channel::Reliable, bytes);
}

void Network::destroy(GameObject* o) {
    if (!o) return;
    // The id of the object's view decides ownership and is what travels. An object without a view
    // can only be destroyed this way outside a game, as no other peer could tell which one is
    // meant.
    if (auto* v = o->getComponent<NetworkView>()) {
        destroy(v->viewId());
    } else if (!online()) {
        world_.destroy(o);
    } else {
        log::error(o->transform().path() + " has no network view to be destroyed through");
    }
}

void Network::destroyPlayerObjects(PlayerHandle player) {
    // Ids are gathered first because destroy changes views_. Only views whose id equals their
    // creation are taken, one per creation, so a tree of three views is destroyed once. Level
    // views are left alone.
    std::vector<ViewId> roots;
    for (auto& [k, r] : views_)
        if (NetworkView* v = r.get(); v && !v->id_.isScene() && v->id_.owner() == player && v->creation_ == v->id_)
            roots.push_back(v->id_);
    for (ViewId id : roots)
        if (findView(id)) destroy(id);
}

// ---- receiving --------------------------------------------------------------------------

void Network::beginFrame() {
    // The list is moved out before the calls, so events deferred by a callback wait for the next
    // frame and do not grow the vector being walked.
    if (!deferred_.empty()) {
        auto events = std::move(deferred_);
        deferred_.clear();
        for (auto& f : events) notify(f);
    }
    if (!transport_) return;
    transport_->update(now());
    TransportEvent e;
    // transport_ is tested on every round because a callback may replace or remove it.
    while (transport_ && transport_->poll(e)) {
        switch (e.type) {
            case TransportEvent::Type::Connected: onConnected(e.peer); break;
            case TransportEvent::Type::Disconnected: onDisconnected(e); break;
            case TransportEvent::Type::Received: onReceived(e); break;
        }
    }
    // Runs after the events have been drained, so an answer that arrived in this frame is seen
    // before the attempt is given up.
    checkTimeouts();
    processQueue();
}

void Network::onConnected(PeerId id) {
    if (isServer()) {
        Peer p;
        p.id = id;
        p.address = transport_->address(id);
        p.connectedAt = p.refilledAt = now();
        // Both allowances start full, at two seconds' worth: with a limit of 100 messages a
        // second, a peer may send 200 in one burst.
        p.tokens = 2 * limits_.messagesPerSecond;
        p.byteTokens = 2 * limits_.bytesPerSecond;
        peers_[id] = p;
        return;
    }
    // Only the first connection while connecting is taken as the server; any other falls through
    // and is disconnected.
    if (role_ == PeerType::Connecting && serverPeer_ == 0) {
        serverPeer_ = id;
        Peer p;
        p.id = id;
        p.handle = PlayerHandle::server();
        peers_[id] = p;
        // Only now: reliable data sent before the transport's handshake completes wastes its retries.
        Message m{header(Kind::Hello), HelloMsg{}};
        std::vector<uint8_t> bytes;
        encode(m, bytes, nullptr);
        send(id, Channel::Control, bytes);
        return;
    }
    transport_->disconnect(id);
}

void Network::onDisconnected(const TransportEvent& e) {
    if (isServer()) {
        removePeer(e.peer, true);
        return;
    }
    // While serverPeer_ is 0 no Connected event has come, so a disconnect then means that the
    // attempt itself failed, as when Loopback finds no listener. Events for other peers are
    // ignored.
    if (!isConnected() || (serverPeer_ != 0 && e.peer != serverPeer_)) return;
    PeerType was = role_;
    // Saved here because reset clears both the role and the reason, and the report below needs
    // them.
    std::optional<RejectReason> why = rejected_;
    if (transport_) transport_->close();
    reset(PeerType::Disconnected);
    if (was == PeerType::Connecting) {
        ConnectError err = !why                           ? ConnectError::ConnectionFailed
                           : *why == RejectReason::Version ? ConnectError::VersionMismatch
                           : *why == RejectReason::Full    ? ConnectError::ServerFull
                                                           : ConnectError::Banned;
        notify([err](NetworkCallbacks& c) { c.onFailedToConnect(err); });
    } else {
        // The transport tells a close by the server from silence, and the game sees the difference
        // as Closed or LostConnection.
        DisconnectReason r = e.closedByPeer ? DisconnectReason::Closed : DisconnectReason::LostConnection;
        notify([r](NetworkCallbacks& c) { c.onDisconnectedFromServer(r); });
    }
}

void Network::onReceived(TransportEvent& e) {
    // Data from a peer already removed, for instance after a kick, is ignored without counting as
    // a drop.
    Peer* p = peerById(e.peer);
    if (!p) return;
    ++stats_.messagesReceived;
    stats_.bytesReceived += e.data.size();
    PlayerHandle from = p->handle;
    if (isServer()) {
        double t = now();
        // The allowance refills with elapsed time up to twice the limit. At 100 a second, a peer
        // with 50 left that was quiet for 0.3 seconds has 80 before this message is charged. A
        // dropped message costs nothing, and the refill time moves on regardless.
        p->tokens = std::min(2 * limits_.messagesPerSecond, p->tokens + (t - p->refilledAt) * limits_.messagesPerSecond);
        p->byteTokens = std::min(2 * limits_.bytesPerSecond, p->byteTokens + (t - p->refilledAt) * limits_.bytesPerSecond);
        p->refilledAt = t;
        if (p->tokens < 1 || p->byteTokens < double(e.data.size()))
            return dropMessage(Drop::Flood, from, "over " + std::to_string(int(limits_.messagesPerSecond)) + " messages a second");
        p->tokens -= 1;
        p->byteTokens -= double(e.data.size());
        // The version is read from the first raw byte, because a message of another version might
        // not decode at all and its sender should still hear the reason. reject erases the peer,
        // so p must not be used after it.
        if (!p->welcomed && !e.data.empty() && e.data[0] != kWireVersion) {
            ++stats_.dropped[size_t(Drop::WrongVersion)];
            return reject(*p, RejectReason::Version);
        }
    }
    Message m;
    std::string error;
    Drop why = Drop::Malformed;
    if (!decodeMessage(e.data, m, error, &why)) return dropMessage(why, from, error);
    Kind k = m.header.kind;
    // Relies on the order of Kind: everything up to Pong is control traffic, and game messages
    // come after it.
    bool control = k <= Kind::Pong;
    // State may use either data channel, according to the view's mode. Calls, creations and
    // destructions must be reliable, because a lost or overtaken one would leave the peers with
    // different objects.
    bool channelFits = control ? e.channel == Channel::Control
                               : k == Kind::State ? e.channel != Channel::Control : e.channel == Channel::Reliable;
    if (!channelFits) return dropMessage(Drop::Unexpected, from, "a message on the wrong channel");
    if (control) return handleControl(p, m, e.data);
    if (isServer()) {
        if (!p->welcomed) return dropMessage(Drop::Unexpected, from, "a message before the greeting");
        if (m.header.sender != p->handle)
            return dropMessage(Drop::ForgedSender, from, "claims to be player " + std::to_string(m.header.sender.id));
        // The server's clock bounds what a client claims, so no stamp comes from the future.
        double t = time();
        // With a server time of 100 and a maximum age of 2, a claimed 105 becomes 100 and a
        // claimed 90 becomes 98.
        double stamp = std::clamp(m.header.timestamp, t - limits_.maxTimestampAge, t);
        m.header.timestamp = stamp;
        uint64_t bits = std::bit_cast<uint64_t>(stamp);
        // The raw bytes are corrected too, because relay and buffer pass them on without encoding
        // the message again. The order is least significant byte first and has to match the
        // encoding.
        for (size_t i = 0; i < 8; ++i) e.data[kTimestampOffset + i] = uint8_t(bits >> (8 * i));
    } else {
        // Everything reaches a client through the server, so the connection does not tell who sent
        // it; the header does.
        if (!m.header.sender.valid()) return dropMessage(Drop::Malformed, from, "a message without a sender");
        from = m.header.sender;
    }
    if (queue_.size() >= limits_.maxQueued) return dropMessage(Drop::BufferFull, from, "too many messages waiting");
    queue_.push_back({from, e.channel, std::move(m), std::move(e.data)});
}

void Network::reject(Peer& p, RejectReason r) {
    Message m{header(Kind::Reject), RejectMsg{r}};
    std::vector<uint8_t> bytes;
    encode(m, bytes, nullptr);
    send(p.id, Channel::Control, bytes);
    // p lives in peers_ and is gone after the erase, so what is needed later is copied. Callers
    // must return without touching it. The peer was never welcomed, so the game hears of a refused
    // connection and not of a player leaving.
    PeerId id = p.id;
    PeerAddress from = p.address;
    transport_->disconnect(id);
    peers_.erase(id);
    notify([&](NetworkCallbacks& c) { c.onConnectionRefused(from, r); });
}

void Network::handleControl(Peer* p, Message& m, const std::vector<uint8_t>& bytes) {
    Kind k = m.header.kind;
    if (isServer()) {
        if (k == Kind::Hello && !p->welcomed) return serverHello(*p, bytes);
        if (k == Kind::Ping && p->welcomed) {
            // The client's own time goes back unchanged, so the client can measure the round trip
            // without the server keeping anything per ping.
            Message pong{header(Kind::Pong), PongMsg{std::get<PingMsg>(m.body).clientTime, time()}};
            std::vector<uint8_t> out;
            encode(pong, out, nullptr);
            return send(p->id, Channel::Control, out);
        }
        return dropMessage(Drop::Unexpected, p->handle, "a control message out of turn");
    }
    if (k == Kind::Welcome && role_ == PeerType::Connecting) {
        // Role and handle are set before the notification, so a callback can already make calls
        // and create objects as this player.
        auto& w = std::get<WelcomeMsg>(m.body);
        role_ = PeerType::Client;
        local_ = w.you;
        p->welcomed = true;
        // A first estimate that ignores travel time and so lags by the one-way delay. A ping is
        // made due at once to refine it.
        clockOffset_ = w.serverTime - now();
        sendRate_ = w.sendRate;
        nextPing_ = now();
        notify([](NetworkCallbacks& c) { c.onConnectedToServer(); });
        return;
    }
    if (k == Kind::Reject && role_ == PeerType::Connecting) {
        // The server closes the connection next; the failure is reported then.
        rejected_ = std::get<RejectMsg>(m.body).reason;
        return;
    }
    if (k == Kind::Pong && role_ == PeerType::Client) {
        auto& pong = std::get<PongMsg>(m.body);
        double rtt = now() - pong.clientTime;
        // Only a round trip at least as short as the best so far is used, as less delay leaves
        // less room for error. Sent at 10.0, back at 10.1 and stamped 50.05, a pong gives a round
        // trip of 0.1 and an offset of 50.05 + 0.05 - 10.1 = 40.
        if (rtt >= 0 && rtt < 60 && rtt <= bestRtt_) {
            bestRtt_ = rtt;
            clockOffset_ = pong.serverTime + rtt / 2 - now();
        }
        return;
    }
    dropMessage(Drop::Unexpected, p->handle, "a control message out of turn");
}

void Network::serverHello(Peer& p, const std::vector<uint8_t>&) {
    if (banned_.count(p.address.host)) return reject(p, RejectReason::Banned);
    // The newcomer is in peers_ but not yet welcomed, so it does not count against the limit
    // itself.
    int welcomed = 0;
    for (auto& [id, q] : peers_) welcomed += q.welcomed ? 1 : 0;
    if (welcomed >= maxClients_) return reject(p, RejectReason::Full);
    // Player numbers are not reused while their old holder may still be named in traffic.
    auto inUse = [&](int32_t h) {
        for (auto& [id, q] : peers_)
            if (q.welcomed && q.handle.id == h) return true;
        return false;
    };
    // Numbers run from 1 up to one below the offline owner and then start again at 1, so no player
    // ever receives the offline owner's number.
    auto next = [](int32_t h) { return h >= kOfflineOwner.id - 1 ? 1 : h + 1; };
    while (inUse(nextHandle_)) nextHandle_ = next(nextHandle_);
    p.handle = PlayerHandle{nextHandle_};
    nextHandle_ = next(nextHandle_);
    p.welcomed = true;
    Message m{header(Kind::Welcome), WelcomeMsg{p.handle, time(), sendRate_}};
    std::vector<uint8_t> bytes;
    encode(m, bytes, nullptr);
    send(p.id, Channel::Control, bytes);
    // Replayed in stored order, creations before the calls on them. These travel on another
    // channel than the welcome; if they overtake it, the client keeps them queued until it is
    // welcomed.
    for (auto& b : buffer_) send(p.id, Channel::Reliable, b.bytes);
    PlayerHandle h = p.handle;
    notify([h](NetworkCallbacks& c) { c.onPlayerConnected(h); });
}

void Network::checkTimeouts() {
    double t = now();
    if (isServer()) {
        // Collected first, because erasing inside the loop would invalidate its iterator. These
        // peers never became players, so the game is not told.
        std::vector<PeerId> silent;
        for (auto& [id, p] : peers_)
            if (!p.welcomed && t - p.connectedAt > limits_.helloTimeout) silent.push_back(id);
        for (PeerId id : silent) {
            transport_->disconnect(id);
            peers_.erase(id);
        }
    } else if (role_ == PeerType::Connecting && t - connectStarted_ > limits_.handshakeTimeout) {
        // Closing and resetting come before the notification, so a callback may start a new
        // attempt right away.
        transport_->close();
        reset(PeerType::Disconnected);
        notify([](NetworkCallbacks& c) { c.onFailedToConnect(ConnectError::ConnectionFailed); });
    } else if (role_ == PeerType::Client && t >= nextPing_) {
        nextPing_ = t + limits_.pingInterval;
        Message m{header(Kind::Ping), PingMsg{t}};
        std::vector<uint8_t> bytes;
        encode(m, bytes, nullptr);
        send(serverPeer_, Channel::Control, bytes);
    }
}

void Network::dropMessage(Drop why, PlayerHandle from, std::string_view detail) {
    ++stats_.dropped[size_t(why)];
    // Late state and messages from an earlier level are normal on a working connection, so they
    // are counted but not logged.
    if (why == Drop::OutOfOrder || why == Drop::StalePrefix) return;
    // One line per sender and reason: a hostile peer cannot flood the log.
    if (logged_.size() < 4096 && logged_.insert({from.id, int(why)}).second)
        log::warning("Dropped a network message from player " + std::to_string(from.id) + " (" + name(why) +
                     "): " + std::string(detail));
}

void Network::processQueue() {
    if (role_ == PeerType::Connecting) return;  // until welcomed
    // Every condition is tested again for each message, since handling one may pause the queue or
    // end the game.
    while (queueRunning_ && !queue_.empty() && online()) {
        // Taken out before it is handled: a handler that disconnects clears the queue, and the
        // message in use must survive that.
        Incoming in = std::move(queue_.front());
        queue_.pop_front();
        handle(in);
    }
}

void Network::handle(Incoming& in) {
    if (isServer() && !peerOf(in.from)) return dropMessage(Drop::UnknownPlayer, in.from, "the sender has left");
    // Only lower prefixes are stale. A message for the present level or a later one goes through.
    if (in.message.header.levelPrefix < levelPrefix_) return dropMessage(Drop::StalePrefix, in.from, "");
    std::visit(
        [&](auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, CallMsg>) handleCall(in, b);
            else if constexpr (std::is_same_v<B, CreateMsg>) handleCreate(in, b);
            else if constexpr (std::is_same_v<B, DestroyMsg>) handleDestroy(in, b);
            else if constexpr (std::is_same_v<B, StateMsg>) handleState(in, b);
        },
        in.message.body);
}

void Network::relay(Incoming& in, PlayerHandle to) {
    ++stats_.relayed;
    // A valid player receives the message alone; otherwise it goes to every welcomed client but
    // its sender. The bytes are those received, with the stamp already corrected by onReceived.
    if (to.valid()) {
        if (Peer* p = peerOf(to)) send(p->id, in.channel, in.bytes);
        return;
    }
    sendToClients(in.channel, in.bytes, in.from);
}

void Network::handleCall(Incoming& in, CallMsg& c) {
    NetworkView* v = findView(c.view);
    if (!v || v->gameObject().destroyRequested())
        return dropMessage(Drop::UnknownView, in.from, "call " + c.name + " for view " + idText(c.view));
    PlayerHandle sender = in.message.header.sender;
    bool runHere = true;
    if (isServer()) {
        if (c.target == Target::Player && !c.to.isServer() && !peerOf(c.to))
            return dropMessage(Drop::UnknownPlayer, in.from, "call " + c.name + " for player " + std::to_string(c.to.id));
        // The server runs every call except one for another player. It counts among the others
        // when a client calls Others.
        runHere = c.target != Target::Player || c.to.isServer();
    } else if (c.target == Target::Server || (c.target == Target::Player && c.to != local_)) {
        return dropMessage(Drop::Unexpected, in.from, "call " + c.name + " meant for another peer");
    }
    Drop why = Drop::UnknownName;
    MessageSource src{sender, in.message.header.timestamp, v->id_, true};
    auto hs = handlersFor(*v, c.name, c.args, src, why);
    // On the server this also guards everyone else: a call that no handler on its own copy of the
    // object accepts is not relayed, even when it is meant for a single other player.
    if (hs.empty()) return dropMessage(why, in.from, "call " + c.name + " on " + v->gameObject().name);
    if (isServer()) {
        // Without room the call is dropped whole, neither relayed nor run, so present and later
        // players do not end up with different histories.
        if (isBuffered(c.target) && !buffer(sender, v->id_, v->creation_, v->group, in.bytes))
            return dropMessage(Drop::BufferFull, in.from, "call " + c.name);
        if (c.target == Target::Player) {
            if (!c.to.isServer()) relay(in, c.to);
        } else if (c.target != Target::Server) {
            relay(in);
        }
    }
    // Runs last, so calls made by the handlers follow the relayed one. v must not be used after
    // this, as a handler may have destroyed it.
    if (runHere) execute(hs, src);
}

void Network::handleCreate(Incoming& in, CreateMsg& c) {
    PlayerHandle sender = in.message.header.sender;
    // The ids are formed by adding to the first one, so the range has to stay within the serial
    // bits; a carry would change the owner.
    if (c.firstView.owner() != sender || c.firstView.serial() + c.viewCount > ViewId::kSerialMask)
        return dropMessage(Drop::BadCreate, in.from, "creation of " + c.templateName + " with ids not the sender's");
    // Tested before the object is made, so the server does not hold one that later players would
    // never hear of.
    if (isServer() && !bufferHasRoom(sender))
        return dropMessage(Drop::BufferFull, in.from, "creation of " + c.templateName);
    Drop why = Drop::BadCreate;
    if (!create(c, sender, why)) return dropMessage(why, in.from, "creation of " + c.templateName);
    if (isServer()) {
        buffer(sender, c.firstView, c.firstView, c.group, in.bytes);
        relay(in);
    }
}

void Network::handleDestroy(Incoming& in, DestroyMsg& d) {
    NetworkView* v = findView(d.view);
    if (!v) return dropMessage(Drop::UnknownView, in.from, "destruction of view " + idText(d.view));
    PlayerHandle sender = in.message.header.sender;
    // Only the server or the player named in the id may destroy a view.
    if (!sender.isServer() && sender != d.view.owner())
        return dropMessage(Drop::ForeignView, in.from, "destruction of view " + idText(d.view));
    destroyLocal(*v);
    if (isServer()) relay(in);
}

void Network::handleState(Incoming& in, StateMsg& s) {
    NetworkView* v = findView(s.view);
    if (!v || v->gameObject().destroyRequested())
        return dropMessage(Drop::UnknownView, in.from, "state for view " + idText(s.view));
    PlayerHandle sender = in.message.header.sender;
    // Stricter than for calls: state is taken from the owner alone, and even the server may not
    // send it for a player's view.
    if (sender != s.view.owner()) return dropMessage(Drop::ForeignView, in.from, "state for view " + idText(s.view));
    if (v->stateSynchronization == SyncMode::Off)
        return dropMessage(Drop::Unexpected, in.from, "state for a view that does not stream");
    // Unreliable state may arrive late or twice. After 7, both 5 and another 7 are dropped, while
    // 9 is applied although 8 never came. The flag lets the first state through whatever its
    // number.
    if (v->received_ && s.sequence <= v->receivedSequence_) return dropMessage(Drop::OutOfOrder, in.from, "");
    if (auto* cb = dynamic_cast<NetworkCallbacks*>(v->observed_.get())) {
        StateStream stream(std::move(s.values));
        cb->onSerializeState(stream, MessageSource{sender, in.message.header.timestamp, s.view, true});
        // The sequence is not advanced and nothing is relayed, so values this reader could not
        // take go no further.
        if (stream.failed())
            return dropMessage(Drop::BadState, in.from, "state for " + v->gameObject().name + " does not fit its reader");
        ++stats_.statesApplied;
    }
    if (!findView(s.view)) return;  // the reader destroyed it
    v->received_ = true;
    v->receivedSequence_ = s.sequence;
    if (isServer()) relay(in);
}

// ---- state streams ----------------------------------------------------------------------

void Network::networkPass() {
    // The tiny allowance keeps rounding in the summed periods from pushing a pass that is due now
    // into the next frame.
    if (online() && now() + 1e-9 >= nextStatePass_) {
        double period = 1.0 / sendRate_;
        // The schedule moves by whole periods, which holds the average rate. At 20 a second, a
        // pass due at 1.00 but run at 1.01 is followed by one at 1.05. After a stall until 1.30
        // the next is set to 1.35, so missed passes are not made up in a burst.
        nextStatePass_ += period;
        if (nextStatePass_ < now()) nextStatePass_ = now() + period;
        statePass();
    }
    // Flushed on every call and not just after a state pass, so that calls and creations do not
    // wait for the next one.
    if (transport_) transport_->flush();
}

void Network::statePass() {
    ++statePasses_;
    // Refs are copied out first, since a serializer may create or destroy views while the list is
    // walked. Dead entries are removed from the map on the way.
    std::vector<Ref<NetworkView>> views;
    for (auto it = views_.begin(); it != views_.end();) {
        if (!it->second) {
            it = views_.erase(it);
            continue;
        }
        views.push_back(it->second);
        ++it;
    }
    for (auto& r : views) {
        NetworkView* v = r.get();
        // Only the owner streams a view, and only while its object is active and its group may
        // send.
        if (!v || v->destroyRequested() || v->stateSynchronization == SyncMode::Off ||
            !v->gameObject().activeInHierarchy() || v->id_.owner() != local_ || !sendingEnabled(v->group))
            continue;
        auto* cb = dynamic_cast<NetworkCallbacks*>(v->observed_.get());
        if (!cb) continue;
        StateStream stream;
        // The same callback writes here and reads in handleState; the last field of the source,
        // false here and true there, tells the two apart.
        cb->onSerializeState(stream, MessageSource{local_, time(), v->id_, false});
        // A callback that wrote nothing sends nothing and uses up no sequence number.
        if (stream.count() == 0) continue;
        Message m{header(Kind::State), StateMsg{v->id_, ++v->sendSequence_, stream.values()}};
        std::vector<uint8_t> bytes;
        std::string e;
        if (!encode(m, bytes, &e)) {
            if (loggedLocal_.size() < 256 && loggedLocal_.insert("state|" + e).second)
                log::error("State of " + v->gameObject().name + " cannot be sent: " + e);
            continue;
        }
        Channel ch = v->stateSynchronization == SyncMode::Reliable ? Channel::Reliable : Channel::Unreliable;
        // A client sends its state to the server alone, which relays it to the other clients once
        // it has been applied there.
        if (isClient()) send(serverPeer_, ch, bytes);
        else sendToClients(ch, bytes);
        ++stats_.statesSent;
    }
}

}  // namespace pf::net
