/*
 * Waits in a routine, then loads the named scene.
 */
#include "flow/level.h"

#include "platform/World.h"

namespace flow {

void level::start() {
    // Set before the routine starts: its wait counts game time, which a leftover slow time scale
    // would stretch.
    world().setTimeScale(kNormalTimeScale);
    startRoutine(change());
}

pf::Routine level::change() {
    co_await pf::wait(startWait);
    loadScene(*this, missing_, levelSelect, "levelSelect");
}

void level::describe(pf::ClassBuilder<level>& c) {
    c.field("levelSelect", &level::levelSelect);
    c.field("startWait", &level::startWait);
}

}  // namespace flow
