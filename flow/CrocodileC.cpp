/*
 * Swaps crocop and entp as bodies stay in or leave the trigger. Each handler goes through ready()
 * first, so if either reference is unset neither object is switched.
 */
#include "flow/CrocodileC.h"

#include "platform/Collider.h"

namespace flow {

bool CrocodileC::ready() { return missing_.check(*this, {{"crocop", bool(crocop)}, {"entp", bool(entp)}}); }

void CrocodileC::start() {
    if (!ready()) return;
    setVisible(crocop, Visibility::Off);
}

// Acting on stay rather than entry lets a body still inside undo the swap made when another one
// leaves.
void CrocodileC::onTriggerStay(pf::Collider&) {
    if (!ready()) return;
    setVisible(crocop, Visibility::On);
    setVisible(entp, Visibility::Off);
}

void CrocodileC::onTriggerExit(pf::Collider&) {
    if (!ready()) return;
    setVisible(crocop, Visibility::Off);
    setVisible(entp, Visibility::On);
}

void CrocodileC::describe(pf::ClassBuilder<CrocodileC>& c) {
    c.field("crocop", &CrocodileC::crocop);
    c.field("entp", &CrocodileC::entp);
}

}  // namespace flow
