/*
 * Destroys the object of whichever collider stays in the trigger, with no tag check.
 */
#include "flow/ddd.h"

#include "platform/Collider.h"
#include "platform/World.h"

namespace flow {

void ddd::onTriggerStay(pf::Collider& other) {
    world().destroy(&other.gameObject());
}

void ddd::describe(pf::ClassBuilder<ddd>&) {}

}  // namespace flow
