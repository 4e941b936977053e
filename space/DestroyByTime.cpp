/*
 * Schedules the whole object's removal once, at start, so changing lifetime afterwards has no
 * effect.
 */
#include "space/DestroyByTime.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

void DestroyByTime::start() { world().destroy(&gameObject(), lifetime); }

void DestroyByTime::describe(pf::ClassBuilder<DestroyByTime>& c) { c.field("lifetime", &DestroyByTime::lifetime); }

}  // namespace space
