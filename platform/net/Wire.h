#pragma once
// The wire format: one message per datagram, little-endian, parsed whole (every length and
// value checked, no trailing bytes) before anything acts on it.
//
//   header   u8 version, u8 kind, i32 sender, i32 level prefix, f64 timestamp  (18 bytes)
//   Hello    u32 magic
//   Welcome  i32 your player, f64 server time, f32 send rate
//   Reject   u8 reason (1 version, 2 full, 3 banned)
//   Ping     f64 client time                 Pong  f64 client time, f64 server time
//   Call     u64 view, u8 target, i32 player, str name, values
//   Create   u64 first view, u16 view count, u8 group, str template, 3 f32 position, 4 f32 rotation
//   Destroy  u64 view
//   State    u64 view, u32 sequence, values
//
// str is a u16 length and UTF-8 bytes; values are a u8 count and tagged values
// (platform/ValueCodec.h). A client puts its own player in the header; the server checks it
// and stamps its own clock's bound on the time before it relays.
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/Value.h"
#include "platform/ValueCodec.h"
#include "platform/net/NetTypes.h"

namespace pf::net {

constexpr uint8_t kWireVersion = 1;
constexpr uint32_t kHelloMagic = 0x544E5057;  // "WPNT"
constexpr size_t kHeaderBytes = 18;
constexpr size_t kMaxMessageBytes = 4096;
constexpr size_t kMaxNameBytes = 64;      // remote call names
constexpr size_t kMaxTemplateBytes = 128; // template names
constexpr size_t kMaxCallArgs = 16;
constexpr size_t kMaxStateValues = 64;
constexpr int kMaxGroups = 32;            // groups 0..31
constexpr int kMaxViewsPerCreate = 64;
constexpr float kMaxCoordinate = 1e6f;    // a created object's position, each axis

enum class Kind : uint8_t { Hello = 1, Welcome, Reject, Ping, Pong, Call, Create, Destroy, State };

struct Header {
    uint8_t version = kWireVersion;
    Kind kind = Kind::Hello;
    PlayerHandle sender;
    int32_t levelPrefix = 0;
    double timestamp = 0;
};
// Byte offsets of the header fields the server rewrites when it relays.
constexpr size_t kSenderOffset = 2;
constexpr size_t kTimestampOffset = 10;

struct HelloMsg {
    uint32_t magic = kHelloMagic;
};
struct WelcomeMsg {
    PlayerHandle you;
    double serverTime = 0;
    float sendRate = 15;
};
struct RejectMsg {
    RejectReason reason = RejectReason::Full;
};
struct PingMsg {
    double clientTime = 0;
};
struct PongMsg {
    double clientTime = 0, serverTime = 0;
};
struct CallMsg {
    ViewId view;
    Target target = Target::All;
    PlayerHandle to;
    std::string name;
    std::vector<Value> args;  // object references arrive as view ids
};
struct CreateMsg {
    ViewId firstView;
    uint16_t viewCount = 0;
    uint8_t group = 0;
    std::string templateName;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
};
struct DestroyMsg {
    ViewId view;
};
struct StateMsg {
    ViewId view;
    uint32_t sequence = 0;
    std::vector<Value> values;
};

using Body = std::variant<HelloMsg, WelcomeMsg, RejectMsg, PingMsg, PongMsg, CallMsg, CreateMsg, DestroyMsg, StateMsg>;

struct Message {
    Header header;
    Body body;
};

Kind kindOf(const Body& b);

// The bytes of a message; false (reason in *error) when a value cannot travel or the
// message is over kMaxMessageBytes. ids maps object references to view ids.
bool encodeMessage(const Message& m, std::vector<uint8_t>& out, std::string* error, const ObjectIds* ids = nullptr);
// A whole message or nothing: false with the reason, and the drop counter it belongs to.
bool decodeMessage(std::span<const uint8_t> bytes, Message& out, std::string& error, Drop* why = nullptr);

}  // namespace pf::net
