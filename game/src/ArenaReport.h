#pragma once
// What the player did in the space arena, for the closing summary.
#include <iosfwd>
#include <optional>

namespace pf {
class World;
}

namespace game {

struct ArenaSummary {
    int shotsFired = 0;
    int hits = 0;
    float damageDealt = 0;
    float damageTaken = 0;
    float healed = 0;
    float powerUsed = 0;
    int kills = 0;
    int dronesLeft = 0;
    bool playerAlive = false;
};

// Nothing outside the arena.
std::optional<ArenaSummary> arenaSummary(const pf::World& w);
void printArenaSummary(std::ostream& out, const ArenaSummary& a);

}  // namespace game
