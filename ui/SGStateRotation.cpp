/*
 * Rebuilds the target rotation from the chosen Euler angles each frame, so edits to them count at
 * once, then slerps the current local rotation towards it by approach().
 */
#include "ui/SGStateRotation.h"

#include "platform/ClassInfo.h"

namespace ui {

void SGStateRotation::start() { mTargetRot = transform().localRotation(); }

void SGStateRotation::update() {
    mTargetRot = pf::euler(isActiveState() ? activeRot : inactiveRot);
    pf::Transform& t = transform();
    t.setLocalRotation(pf::slerp(t.localRotation(), mTargetRot, approach()));
}

void SGStateRotation::describe(pf::ClassBuilder<SGStateRotation>& c) {
    describeState(c);
    c.field("activeRot", &SGStateRotation::activeRot);
    c.field("inactiveRot", &SGStateRotation::inactiveRot);
}

}  // namespace ui
