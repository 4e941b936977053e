/*
 * Sets the normal time scale once, in start(), and nothing else.
 */
#include "flow/time.h"

#include "flow/FlowTypes.h"
#include "platform/World.h"

namespace flow {

void time::start() { world().setTimeScale(kNormalTimeScale); }

}  // namespace flow
