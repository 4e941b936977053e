/*
 * Shows waterp on each stay and hides it on an exit. It sets nothing at start, so waterp keeps its
 * initial state until then.
 */
#include "flow/waterC1.h"

#include "platform/Collider.h"

namespace flow {

bool waterC1::ready() { return missing_.check(*this, {{"waterp", bool(waterp)}}); }

void waterC1::onTriggerStay(pf::Collider&) {
    if (!ready()) return;
    setVisible(waterp, Visibility::On);
}

void waterC1::onTriggerExit(pf::Collider&) {
    if (!ready()) return;
    setVisible(waterp, Visibility::Off);
}

void waterC1::describe(pf::ClassBuilder<waterC1>& c) {
    c.field("waterp", &waterC1::waterp);
}

}  // namespace flow
