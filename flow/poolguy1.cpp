/*
 * Shows guyactive at start and hides it on entry; nothing here shows it again, and an unset
 * reference makes both steps do nothing.
 */
#include "flow/poolguy1.h"

#include "platform/Collider.h"

namespace flow {

bool poolguy1::ready() { return missing_.check(*this, {{"guyactive", bool(guyactive)}}); }

void poolguy1::start() {
    if (!ready()) return;
    setVisible(guyactive, Visibility::On);
}

void poolguy1::onTriggerEnter(pf::Collider&) {
    if (!ready()) return;
    setVisible(guyactive, Visibility::Off);
}

void poolguy1::describe(pf::ClassBuilder<poolguy1>& c) {
    c.field("guyactive", &poolguy1::guyactive);
}

}  // namespace flow
