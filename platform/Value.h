#pragma once
// The values a message by name can carry (zero, one or several of them), and the two
// network identities that travel as values: a network view's identifier and a player.
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {

class GameObject;
class Component;
struct Collision;

// A peer of a network game. Opaque: only the number travels; 0 is the server, -1 none.
struct PlayerHandle {
    int32_t id = -1;
    static constexpr PlayerHandle server() { return {0}; }
    constexpr bool valid() const { return id >= 0; }
    constexpr bool isServer() const { return id == 0; }
    auto operator<=>(const PlayerHandle&) const = default;
};

// A network view's identifier: the owner's player number in the top 16 bits, a flag for
// views that belong to a scene file (owned by the server, numbered alike on every peer) and a
// serial. 0 is none.
struct ViewId {
    uint64_t value = 0;
    static constexpr int kOwnerShift = 48;
    static constexpr uint64_t kSceneBit = uint64_t(1) << 47;
    static constexpr uint64_t kSerialMask = kSceneBit - 1;
    static constexpr ViewId make(PlayerHandle owner, uint64_t serial, bool scene = false) {
        return {(uint64_t(uint16_t(owner.id)) << kOwnerShift) | (scene ? kSceneBit : 0) | (serial & kSerialMask)};
    }
    constexpr PlayerHandle owner() const { return {int32_t(value >> kOwnerShift)}; }
    constexpr bool isScene() const { return (value & kSceneBit) != 0; }
    constexpr uint64_t serial() const { return value & kSerialMask; }
    constexpr explicit operator bool() const { return value != 0; }
    auto operator<=>(const ViewId&) const = default;
};

// Where a message came from: local sends leave it default; a remote call carries the sending
// player (stamped by the server), the sender's network time and the view it came through.
struct MessageSource {
    PlayerHandle sender;
    double timestamp = 0;
    ViewId view;
    bool remote = false;
};

using Value = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Quat, Color,
                           Ref<GameObject>, Ref<Component>, std::shared_ptr<const Collision>, ViewId,
                           PlayerHandle>;

// The kind of a value, as messages declare their arguments and the binary codec tags them.
// The numbers are the codec's tags: never renumber.
enum class ValueType : uint8_t {
    None = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    String = 4,
    Vec2 = 5,
    Vec3 = 6,
    Quat = 7,
    Color = 8,
    Object = 9,     // a scene object; travels as the view id of its nearest network view
    ViewId = 10,
    Player = 11,
    Component = 12, // local messages only
    Collision = 13, // local messages only
    Any = 14,       // a handler that takes any value; never on the wire
};

ValueType typeOf(const Value& v);
const char* valueTypeName(ValueType t);
const char* valueTypeName(const Value& v);

}  // namespace pf
