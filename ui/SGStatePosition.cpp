/*
 * Each frame covers the approach() share of the distance left: from 0 towards 10 at 0.2, it
 * reaches 2, then 3.6.
 */
#include "ui/SGStatePosition.h"

#include "platform/ClassInfo.h"

namespace ui {

void SGStatePosition::update() {
    pf::Transform& t = transform();
    t.setLocalPosition(pf::lerp(t.localPosition(), isActiveState() ? activePos : inactivePos, approach()));
}

void SGStatePosition::describe(pf::ClassBuilder<SGStatePosition>& c) {
    describeState(c);
    c.field("activePos", &SGStatePosition::activePos);
    c.field("inactivePos", &SGStatePosition::inactivePos);
}

}  // namespace ui
