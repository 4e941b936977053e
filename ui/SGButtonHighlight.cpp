/*
 * Eases the widget's colour towards a target chosen on each update from the flags that OnHover and
 * OnPress set.
 */
#include "ui/SGButtonHighlight.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "ui/SGWidget.h"

namespace ui {

void SGButtonHighlight::start() {
    mWidget = getComponent<SGWidget>();
    // Read once, so a colour set later by other code fades back to this one.
    if (SGWidget* w = mWidget.get()) mNormal = w->color;
}

void SGButtonHighlight::update() {
    SGWidget* w = mWidget.get();
    if (!w) return;
    const pf::Color target = mPressed ? pressed : mHover ? highlighted : mNormal;
    // A deltaTime of 0.02 covers a tenth of the remaining distance; from 0.2 up the clamp lands
    // exactly on the target.
    w->color = pf::lerp(w->color, target, std::clamp(float(world().time.deltaTime) * 5, 0.f, 1.f));
}

void SGButtonHighlight::describe(pf::ClassBuilder<SGButtonHighlight>& c) {
    c.field("highlighted", &SGButtonHighlight::highlighted);
    c.field("pressed", &SGButtonHighlight::pressed);
    c.message("OnHover", &SGButtonHighlight::OnHover);
    c.message("OnPress", &SGButtonHighlight::OnPress);
}

}  // namespace ui
