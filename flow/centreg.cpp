/*
 * Switches two objects off on each stay callback and back on at an exit, doing neither unless both
 * references are set.
 */
#include "flow/centreg.h"

#include "platform/Collider.h"

namespace flow {

bool centreg::ready() { return missing_.check(*this, {{"cpgone", bool(cpgone)}, {"elgone", bool(elgone)}}); }

void centreg::onTriggerStay(pf::Collider&) {
    if (!ready()) return;
    setVisible(cpgone, Visibility::Off);
    setVisible(elgone, Visibility::Off);
}

void centreg::onTriggerExit(pf::Collider&) {
    if (!ready()) return;
    // Occupants are not counted: another collider still inside hides both again at its next stay.
    setVisible(cpgone, Visibility::On);
    setVisible(elgone, Visibility::On);
}

void centreg::describe(pf::ClassBuilder<centreg>& c) {
    c.field("cpgone", &centreg::cpgone);
    c.field("elgone", &centreg::elgone);
}

}  // namespace flow
