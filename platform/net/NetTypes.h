#pragma once
// The small vocabulary of the network: roles, send modes, sync modes, errors and the reasons
// a message is dropped.
#include <cstddef>
#include <cstdint>

namespace pf::net {

enum class PeerType : uint8_t { Disconnected, Connecting, Server, Client };

// Who receives a remote call.
enum class Target : uint8_t {
    Others = 0,          // every other peer
    All = 1,             // every peer, this one too (at once)
    AllBuffered = 2,     // as All, and the server replays it to peers that join later
    OthersBuffered = 3,  // as Others, and replayed to later peers
    Player = 4,          // one player
    Server = 5,          // the server only
};
constexpr uint8_t kTargetCount = 6;
inline bool isBuffered(Target t) { return t == Target::AllBuffered || t == Target::OthersBuffered; }
inline bool includesSelf(Target t) { return t == Target::All || t == Target::AllBuffered; }

// How a network view keeps its observed component in step.
enum class SyncMode : uint8_t { Off, Reliable, Unreliable };

enum class ConnectError : uint8_t {
    NoError,
    NoTransport,        // nothing to connect through
    AlreadyConnected,
    CreateFailed,       // the transport refused (bad address, port in use)
    ConnectionFailed,   // no answer, or lost during the handshake
    VersionMismatch,    // the server speaks another version
    ServerFull,
    Banned,
};
const char* name(ConnectError e);

enum class DisconnectReason : uint8_t {
    Disconnected,    // this peer left
    LostConnection,  // the other side stopped answering
    Closed,          // the server closed the connection
};
const char* name(DisconnectReason r);

enum class RejectReason : uint8_t { Version = 1, Full = 2, Banned = 3 };

// Why a received message was dropped; each has a counter.
enum class Drop : uint8_t {
    Malformed,        // truncated, unknown kind or tag, trailing bytes, broken string
    Oversized,
    WrongVersion,
    Unexpected,       // a kind this side never accepts, or before the handshake
    ForgedSender,
    UnknownPlayer,
    StalePrefix,      // for an older level
    UnknownView,
    ForeignView,      // state or destruction for a view the sender does not own
    UnknownName,      // no remote handler of that name on the view's object
    NotAllowed,       // the handler's caller rule refuses the sender
    BadArguments,     // count or kinds do not fit the handler
    UnknownTemplate,
    BadCreate,        // identifiers not the sender's or in use, pose out of bounds
    BadState,         // the observed component could not read the values
    OutOfOrder,       // older state than already applied (not hostile)
    Flood,            // over the sender's rate
    BufferFull,       // buffered or paused messages over their bound
    Count
};
constexpr size_t kDropCount = size_t(Drop::Count);
const char* name(Drop d);

}  // namespace pf::net
