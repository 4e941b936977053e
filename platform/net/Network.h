#pragma once
// The engine's networking, one per world: client-server, where clients talk only to the
// server and the server relays. It carries remote calls by name through network views,
// creates and destroys objects on every peer, keeps calls buffered for peers that join
// later, and streams each view's state at the send rate. Offline, every operation works
// locally. Transports: ENet (platform/enet), the loopback and the fault injector.
//
//   auto& net = pf::net::Network::of(world);
//   net.useTransport(pf::net::makeEnetTransport());
//   net.host(32, 7777);                              // or net.connect("10.0.0.2", 7777)
//   GameObject* ship = net.instantiate("Ship", pos, rot, 0);   // on every peer, owned here
//   view->rpc("SetHealthRPC", pf::net::Target::Others, health, maxHealth);
//   net.destroy(view->viewId());
//
// Every message is parsed whole and checked (sender, view ownership, argument kinds and
// count, finite numbers, bounds, string lengths, registered names) before it acts; what fails
// is dropped and counted in stats(), with one log line per sender and reason.
#include <array>
#include <bitset>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Scenes.h"
#include "platform/ValueCodec.h"
#include "platform/World.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkCallbacks.h"
#include "platform/net/StateStream.h"
#include "platform/net/Transport.h"
#include "platform/net/Wire.h"

namespace pf::net {

class NetworkView;

struct NetStats {
    uint64_t messagesSent = 0, messagesReceived = 0, bytesSent = 0, bytesReceived = 0;
    uint64_t relayed = 0, statesSent = 0, statesApplied = 0, callsExecuted = 0;
    std::array<uint64_t, kDropCount> dropped{};
    uint64_t droppedFor(Drop d) const { return dropped[size_t(d)]; }
    uint64_t droppedTotal() const;
};

// Bounds on what one peer may cost the server.
struct NetLimits {
    double helloTimeout = 10;            // a connection that does not greet is closed
    double handshakeTimeout = 20;        // a client that is not welcomed gives up
    double messagesPerSecond = 1000;     // per client, with a burst of twice as many
    double bytesPerSecond = 256 * 1024;  // per client, likewise
    size_t maxBuffered = 8192;           // buffered calls and creations in all
    size_t maxBufferedPerPlayer = 1024;
    size_t maxQueued = 20000;            // messages held while the queue is paused
    double pingInterval = 1;             // clock samples
    double maxTimestampAge = 10;         // the server bounds relayed timestamps to [now - this, now]
};

constexpr int kMaxClients = 32;
// The owner of views made while offline; no player is ever given this number.
constexpr PlayerHandle kOfflineOwner{0xFFFF};
constexpr float kDefaultSendRate = 15;

class Network : public WorldSystem, private ObjectIds {
public:
    explicit Network(World& w);
    ~Network() override;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The world's network, made on first use.
    static Network& of(World& w);
    static Network* find(const World& w);
    World& world() const { return world_; }

    // ---- connections ----
    void useTransport(std::unique_ptr<Transport> t);
    Transport* transport() const { return transport_.get(); }
    // A server for up to maxClients (at most 32) clients; the server-initialised event
    // follows in the next frame. False (and *error) when refused.
    bool host(int maxClients, uint16_t port, std::string* error = nullptr);
    // The connected or failed event follows.
    bool connect(std::string_view address, uint16_t port, std::string* error = nullptr);
    // Leaves the game (a server closes it for everyone); the disconnected event follows.
    void disconnect();
    // Server: closes a player's connection; ban also refuses its address from then on.
    void kick(PlayerHandle player);
    void ban(PlayerHandle player);

    PeerType peerType() const { return role_; }
    bool isServer() const { return role_ == PeerType::Server; }
    bool isClient() const { return role_ == PeerType::Client; }
    // Server, client or still connecting.
    bool isConnected() const { return role_ != PeerType::Disconnected; }
    // This peer (the server is player 0; offline, too).
    PlayerHandle localPlayer() const { return local_; }
    // Server: every welcomed client; client: the server.
    std::vector<PlayerHandle> connections() const;
    int maxConnections() const { return maxClients_; }
    // Server only: where a player connects from, for the server's log.
    PeerAddress playerAddress(PlayerHandle player) const;
    // Seconds of the server's clock (unscaled): the server's own, estimated on clients.
    double time() const;

    // ---- views ----
    NetworkView* findView(ViewId id) const;
    // A fresh id owned by this peer, for a view made in code before it wakes.
    ViewId allocateViewId();
    bool isMine(const NetworkView& v) const;
    size_t viewCount() const;

    // ---- remote calls ----
    // By handler name through a view; to is the player for Target::Player. False (and
    // logged) when the call cannot be sent at all.
    bool call(NetworkView& view, std::string_view name, Target target, std::span<const Value> args,
              PlayerHandle to = {});

    // ---- creation and destruction ----
    // The template on every peer at the pose, owned by this peer, in the group; buffered for
    // later peers. Its views get their ids and owner before any of its components wakes.
    // Offline: a local clone. Null when the template is unknown or has no network view.
    GameObject* instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation, int group = 0);
    // The view's object on every peer; only by the owner or the server.
    void destroy(ViewId id);
    void destroy(GameObject* o);  // through the object's own view
    // Every object the player created over the network, on every peer.
    void destroyPlayerObjects(PlayerHandle player);

    // ---- buffered messages (kept by the server; no-ops on clients) ----
    void removeBuffered(PlayerHandle sender);
    void removeBuffered(ViewId view);
    void removeBufferedInGroup(int group);
    size_t bufferedCount() const { return buffer_.size(); }

    // ---- groups, queue, level prefix, send rate ----
    void setSendingEnabled(int group, bool enabled);
    bool sendingEnabled(int group) const;
    // Paused, received calls, creations, destructions and state wait (connection events do not).
    void setMessageQueueRunning(bool running) { queueRunning_ = running; }
    bool messageQueueRunning() const { return queueRunning_; }
    size_t queuedCount() const { return queue_.size(); }
    // Stamped on every message and new view; messages of an older prefix are dropped.
    void setLevelPrefix(int prefix) { levelPrefix_ = prefix; }
    int levelPrefix() const { return levelPrefix_; }
    // State passes per second (default 15).
    void setSendRate(float hz);
    float sendRate() const { return sendRate_; }

    // State passes made so far (one per send period while online), for components that act
    // after a pass without owning a view that streams.
    uint64_t statePassCount() const { return statePasses_; }

    const NetStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }
    NetLimits& limits() { return limits_; }

    // ---- frame hooks ----
    void beginFrame() override;   // receive and dispatch
    void networkPass() override;  // state at the send rate, then flush

    // ---- for NetworkView ----
    void claimViewId(NetworkView& v);
    void unregisterView(NetworkView& v);

private:
    struct Peer {
        PeerId id = 0;
        PlayerHandle handle;
        PeerAddress address;
        bool welcomed = false;
        double connectedAt = 0;
        double tokens = 0, byteTokens = 0, refilledAt = 0;
    };
    struct Incoming {
        PlayerHandle from;
        Channel channel;
        Message message;
        std::vector<uint8_t> bytes;
    };
    struct Buffered {
        PlayerHandle sender;
        ViewId view;
        ViewId creation;
        int group = 0;
        std::vector<uint8_t> bytes;
    };
    struct Creation {
        ViewId first;
        int count = 0;
        int group = 0;
        std::string rootName;
        bool claimed = false;
        bool failed = false;
    };
    struct Handler {
        Ref<Component> target;
        const MessageInfo* info;
        std::vector<Value> args;
    };

    double now() const;
    void reset(PeerType role);
    void deferEvent(std::function<void(NetworkCallbacks&)> f);
    void notify(const std::function<void(NetworkCallbacks&)>& f);
    Peer* peerOf(PlayerHandle h);
    Peer* peerById(PeerId id);
    void send(PeerId peer, Channel ch, std::span<const uint8_t> bytes);
    void sendToClients(Channel ch, std::span<const uint8_t> bytes, PlayerHandle except = {});
    bool encode(Message& m, std::vector<uint8_t>& out, std::string* error);
    Header header(Kind k) const;

    void onConnected(PeerId id);
    void onDisconnected(const TransportEvent& e);
    void onReceived(TransportEvent& e);
    void handleControl(Peer* from, Message& m, const std::vector<uint8_t>& bytes);
    void serverHello(Peer& p, const std::vector<uint8_t>& bytes);
    void reject(Peer& p, RejectReason r);
    void removePeer(PeerId id, bool notifyGame);
    void processQueue();
    void handle(Incoming& in);
    void handleCall(Incoming& in, CallMsg& c);
    void handleCreate(Incoming& in, CreateMsg& c);
    void handleDestroy(Incoming& in, DestroyMsg& d);
    void handleState(Incoming& in, StateMsg& s);
    void relay(Incoming& in, PlayerHandle to = {});
    bool buffer(PlayerHandle sender, ViewId view, ViewId creation, int group, const std::vector<uint8_t>& bytes);
    void dropMessage(Drop why, PlayerHandle from, std::string_view detail);
    bool allowed(const MessageInfo& m, PlayerHandle sender, const NetworkView& v) const;
    std::vector<Handler> handlersFor(NetworkView& v, std::string_view name, std::span<const Value> args,
                                     const MessageSource& src, Drop& why);
    void execute(std::vector<Handler>& hs, const MessageSource& src);
    GameObject* create(const CreateMsg& c, PlayerHandle owner, Drop& why);
    void claimFor(GameObject& root);
    void destroyLocal(NetworkView& v);
    void statePass();
    void checkTimeouts();
    bool online() const { return role_ == PeerType::Server || role_ == PeerType::Client; }
    bool bufferHasRoom(PlayerHandle sender) const;

    // ObjectIds
    ViewId idOf(const GameObject& o) const override;
    GameObject* objectOf(ViewId id) const override;

    World& world_;
    std::unique_ptr<Transport> transport_;
    PeerType role_ = PeerType::Disconnected;
    PlayerHandle local_ = PlayerHandle::server();
    int maxClients_ = 0;
    std::map<PeerId, Peer> peers_;
    PeerId serverPeer_ = 0;
    int32_t nextHandle_ = 1;
    std::set<std::string> banned_;
    double connectStarted_ = 0;
    double clockOffset_ = 0, bestRtt_ = 1e9, nextPing_ = 0;
    std::optional<RejectReason> rejected_;

    std::map<uint64_t, Ref<NetworkView>> views_;
    uint64_t nextSerial_ = 1;
    std::optional<Creation> creating_;
    std::deque<Buffered> buffer_;
    std::deque<Incoming> queue_;
    bool queueRunning_ = true;
    std::bitset<kMaxGroups> sendingDisabled_;
    int levelPrefix_ = 0;
    float sendRate_ = kDefaultSendRate;
    double nextStatePass_ = 0;
    uint64_t statePasses_ = 0;
    std::vector<std::function<void(NetworkCallbacks&)>> deferred_;
    std::set<std::pair<int32_t, int>> logged_;
    std::set<std::string> loggedLocal_;
    NetStats stats_;
    NetLimits limits_;
};

}  // namespace pf::net
