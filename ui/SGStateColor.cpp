/*
 * Each frame blends the widget's present colour, alpha included, by approach() towards the colour
 * chosen by the state, so the steps shrink near the goal.
 */
#include "ui/SGStateColor.h"

#include "platform/ClassInfo.h"
#include "ui/SGWidget.h"

namespace ui {

void SGStateColor::update() {
    SGWidget* w = getComponent<SGWidget>();
    if (!w) return;
    w->color = pf::lerp(w->color, isActiveState() ? activeColor : inactiveColor, approach());
}

void SGStateColor::describe(pf::ClassBuilder<SGStateColor>& c) {
    describeState(c);
    c.field("activeColor", &SGStateColor::activeColor);
    c.field("inactiveColor", &SGStateColor::inactiveColor);
}

}  // namespace ui
