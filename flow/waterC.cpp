/*
 * Hides four objects on each stay and shows them on an exit; waterp is switched off at start and
 * left alone by the trigger callbacks.
 */
#include "flow/waterC.h"

#include "platform/Collider.h"

namespace flow {

// Covers waterp too, so leaving it unset also stops the callbacks from switching the other four.
bool waterC::ready() { return missing_.check(*this, {{"cp", bool(cp)}, {"ep", bool(ep)}, {"entryp", bool(entryp)}, {"Centrep", bool(Centrep)}, {"waterp", bool(waterp)}}); }

void waterC::start() {
    if (!ready()) return;
    setVisible(waterp, Visibility::Off);
}

void waterC::onTriggerStay(pf::Collider&) {
    if (!ready()) return;
    setVisible(cp, Visibility::Off);
    setVisible(ep, Visibility::Off);
    setVisible(entryp, Visibility::Off);
    setVisible(Centrep, Visibility::Off);
}

// One collider leaving shows the four even if another remains, whose next stay hides them again.
void waterC::onTriggerExit(pf::Collider&) {
    if (!ready()) return;
    setVisible(cp, Visibility::On);
    setVisible(ep, Visibility::On);
    setVisible(entryp, Visibility::On);
    setVisible(Centrep, Visibility::On);
}

void waterC::describe(pf::ClassBuilder<waterC>& c) {
    c.field("cp", &waterC::cp);
    c.field("ep", &waterC::ep);
    c.field("entryp", &waterC::entryp);
    c.field("Centrep", &waterC::Centrep);
    c.field("waterp", &waterC::waterp);
}

}  // namespace flow
