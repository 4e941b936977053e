/*
 * Adds up frame time and, past the delay, activates the target on every update, not just once.
 */
#include "flow/activateWithDelay.h"

#include "platform/World.h"

namespace flow {

void activateWithDelay::update() {
    delayTime += world().time.dt();
    // Strictly greater: with delay 2, a total of exactly 2 still waits.
    if (delayTime <= delay) return;
    if (!missing_.check(*this, "activateThis", bool(activateThis))) return;
    activateThis->setActiveRecursively(true);
}

void activateWithDelay::describe(pf::ClassBuilder<activateWithDelay>& c) {
    c.field("activateThis", &activateWithDelay::activateThis);
    c.field("delay", &activateWithDelay::delay);
    c.field("delayTime", &activateWithDelay::delayTime);
}

}  // namespace flow
