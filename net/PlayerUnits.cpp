/*
 * Tells whether an object belongs to the local player's unit, through callbacks kept per world.
 */
#include "net/PlayerUnits.h"

#include "platform/World.h"

namespace net {

PlayerUnits& PlayerUnits::of(pf::World& w) { return w.shared<PlayerUnits>(); }

bool PlayerUnits::isLocalPlayers(pf::Transform& t) const {
    pf::Component* mine = local();
    pf::Component* u = unitAt ? unitAt(t) : nullptr;
    // Two nulls must not count as a match.
    return mine && u == mine;
}

}  // namespace net
