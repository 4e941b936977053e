/*
 * Schedules the object's removal on enable, so lifeTime must be set before then.
 */
#include "flow/TimeKiller.h"

#include "platform/World.h"

namespace flow {

void TimeKiller::onEnable() { world().destroy(&gameObject(), lifeTime); }

void TimeKiller::describe(pf::ClassBuilder<TimeKiller>& c) { c.field("lifeTime", &TimeKiller::lifeTime); }

}  // namespace flow
