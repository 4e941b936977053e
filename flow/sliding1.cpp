/*
 * Destroys its own object, not the one that triggered it, and only once spawnHere succeeds; until
 * then each stay retries.
 */
#include "flow/sliding1.h"

#include "platform/Collider.h"
#include "platform/World.h"

namespace flow {

void sliding1::onTriggerStay(pf::Collider&) {
    if (!spawnHere(*this, missing_, explosion, "explosion")) return;
    world().destroy(&gameObject());
}

void sliding1::describe(pf::ClassBuilder<sliding1>& c) {
    c.field("explosion", &sliding1::explosion);
}

}  // namespace flow
