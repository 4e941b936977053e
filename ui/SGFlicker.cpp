#include "ui/SGFlicker.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "ui/SGWidget.h"

namespace ui {

void SGFlicker::start() {
    mWidget = getComponent<SGWidget>();
    startRoutine(flicker());
}

pf::Routine SGFlicker::flicker() {
    for (;;) {
        if (enabled())
            if (SGWidget* w = mWidget.get())
                w->color.a = world().random().range(std::min(alphaRange.x, alphaRange.y), std::max(alphaRange.x, alphaRange.y));
        // A zero interval still waits a frame, so the loop never spins within one.
        if (interval > 0) co_await pf::wait(interval);
        else co_await pf::nextFrame();
    }
}

void SGFlicker::describe(pf::ClassBuilder<SGFlicker>& c) {
    c.field("interval", &SGFlicker::interval);
    c.field("alphaRange", &SGFlicker::alphaRange);
}

}  // namespace ui
