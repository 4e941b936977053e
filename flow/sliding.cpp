/*
 * Takes any staying collider, with no tag check; its object is destroyed only after spawnHere
 * succeeds, otherwise it remains.
 */
#include "flow/sliding.h"

#include "platform/Collider.h"
#include "platform/World.h"

namespace flow {

void sliding::onTriggerStay(pf::Collider& other) {
    if (!spawnHere(*this, missing_, explosion, "explosion")) return;
    world().destroy(&other.gameObject());
}

void sliding::describe(pf::ClassBuilder<sliding>& c) {
    c.field("explosion", &sliding::explosion);
}

}  // namespace flow
