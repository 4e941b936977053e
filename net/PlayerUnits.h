#pragma once
// What the ownership helpers need to know about units, which the space kit (a room above this
// one) defines: the local player's unit, and the nearest unit at or above an object. The kit
// fills these in per world; until it does, the local player has no unit.
//
//   net::PlayerUnits::of(world).localUnit = [&world] { return Player::of(world).unit(); };
//   net::PlayerUnits::of(world).unitAt = [](pf::Transform& t) { return Tools::FindInParents<GameUnit>(&t); };
#include <functional>

namespace pf {
class Component;
class Transform;
class World;
}  // namespace pf

namespace net {

struct PlayerUnits {
    // The local player's unit, or null while the local player has no ship yet.
    std::function<pf::Component*()> localUnit;
    // The nearest unit on the object or its ancestors, or null.
    std::function<pf::Component*(pf::Transform&)> unitAt;

    static PlayerUnits& of(pf::World& w);
    // Null when the local player has no unit (or nothing answers).
    pf::Component* local() const { return localUnit ? localUnit() : nullptr; }
    // Whether the nearest unit at or above t is the local player's unit.
    bool isLocalPlayers(pf::Transform& t) const;
};

}  // namespace net
