/*
 * Swaps objects on entry: guyactive, hidden at start, appears while the other two disappear.
 * Nothing here reverses the swap, so later entries set the same states again.
 */
#include "flow/poolguy.h"

#include "platform/Collider.h"

namespace flow {

// One unset reference stops the whole swap, not just its own part.
bool poolguy::ready() { return missing_.check(*this, {{"guyactive", bool(guyactive)}, {"pooldis", bool(pooldis)}, {"newkid3", bool(newkid3)}}); }

void poolguy::start() {
    if (!ready()) return;
    setVisible(guyactive, Visibility::Off);
}

void poolguy::onTriggerEnter(pf::Collider&) {
    if (!ready()) return;
    setVisible(guyactive, Visibility::On);
    setVisible(pooldis, Visibility::Off);
    setVisible(newkid3, Visibility::Off);
}

void poolguy::describe(pf::ClassBuilder<poolguy>& c) {
    c.field("guyactive", &poolguy::guyactive);
    c.field("pooldis", &poolguy::pooldis);
    c.field("newkid3", &poolguy::newkid3);
}

}  // namespace flow
