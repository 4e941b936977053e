/*
 * Turns the arena's running tally, together with a look at the units present in the world, into a
 * plain summary, then prints that as text. The counts are copied from the shared tally, while the
 * drones left and the player's fate are worked out at the moment of the call.
 */
#include "game/src/ArenaReport.h"

#include <iomanip>
#include <ostream>

#include "platform/World.h"
#include "space/GameUnit.h"
#include "space/Player.h"
#include "space/arena/ArenaScore.h"
#include "space/Spaceship.h"

namespace game {

std::optional<ArenaSummary> arenaSummary(const pf::World& w) {
    const space::arena::ArenaTally* t = space::arena::ArenaTally::find(w);
    if (!t) return std::nullopt;
    ArenaSummary a;
    a.shotsFired = t->shotsFired;
    a.hits = t->hits;
    a.damageDealt = t->damageDealt;
    a.damageTaken = t->damageTaken;
    a.healed = t->healed;
    a.powerUsed = t->powerUsed;
    a.kills = t->kills;
    const space::Player::Record* me = w.findShared<space::Player::Record>();
    const space::GameUnit* mine = me ? me->unit.get() : nullptr;
    a.playerAlive = mine && mine->alive();
    // Drones: flying units of the other side (their pilots run only where the level is owned).
    const int ours = mine ? mine->factionID : 0;
    for (auto* u : w.findComponents<space::GameUnit>())
        if (u->alive() && u->factionID != ours && u->getComponent<space::Spaceship>()) ++a.dronesLeft;
    return a;
}

// Fixed notation with no decimals shows 12.6 damage as 13, and the stream keeps that format
// afterwards.
void printArenaSummary(std::ostream& out, const ArenaSummary& a) {
    out << std::fixed << std::setprecision(0) << "Fight:        " << a.shotsFired << " shots fired, " << a.hits
        << (a.hits == 1 ? " hit, " : " hits, ") << a.damageDealt << " damage dealt, " << a.damageTaken
        << " damage taken, " << a.healed << " healed\n"
        << "              " << a.powerUsed << " power used, " << a.kills << (a.kills == 1 ? " kill" : " kills") << "; "
        << a.dronesLeft << (a.dronesLeft == 1 ? " drone" : " drones") << " left, your ship "
        << (a.playerAlive ? "still flying" : "lost") << "\n";
}

}  // namespace game
