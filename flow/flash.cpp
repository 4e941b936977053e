/*
 * Spawns the effect first and destroys the staying object only if spawnHere succeeds, so a failed
 * spawn removes nothing.
 */
#include "flow/flash.h"

#include "platform/Collider.h"
#include "platform/World.h"

namespace flow {

void flash::onTriggerStay(pf::Collider& other) {
    if (!spawnHere(*this, missing_, sink, "sink")) return;
    world().destroy(&other.gameObject());
}

void flash::describe(pf::ClassBuilder<flash>& c) {
    c.field("sink", &flash::sink);
}

}  // namespace flow
