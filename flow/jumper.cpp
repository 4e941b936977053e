#include "flow/jumper.h"

#include "platform/TouchControls.h"
#include "platform/World.h"

namespace flow {

void jumper::start() { anim = getComponentInChildren<pf::Animator>(); }

void jumper::update() {
    pf::Animator* a = anim.get();
    if (!missing_.check(*this, "anim", a != nullptr)) return;
    // Set once and never cleared: the prop's animation takes it from there.
    if (pf::touchControls(world()).isHeld(kJumpButton)) a->setInteger(kJumpParameter, 1);
}

void jumper::describe(pf::ClassBuilder<jumper>& c) { c.field("anim", &jumper::anim); }

}  // namespace flow
