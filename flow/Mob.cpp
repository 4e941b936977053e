/*
 * Cross-fades the creature's clip player to Attack_01 when inRange() is called.
 */
#include "flow/Mob.h"

#include "flow/PropTypes.h"

namespace flow {

void Mob::inRange() { crossFadeClip(clipPlayerOf(*this), Attack_01); }

void Mob::describe(pf::ClassBuilder<Mob>& c) { c.field("Attack_01", &Mob::Attack_01); }

}  // namespace flow
