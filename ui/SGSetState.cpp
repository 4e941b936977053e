/*
 * The "OnClick" message registered in describe() leads to OnClick(), which sends the fixed message
 * name "OnState" through sendToTarget() with state as its argument.
 */
#include "ui/SGSetState.h"

#include "platform/ClassInfo.h"
#include "ui/SendToTarget.h"

namespace ui {

void SGSetState::OnClick() { sendToTarget(*this, target, includeChildren, "OnState", state); }

void SGSetState::describe(pf::ClassBuilder<SGSetState>& c) {
    c.field("target", &SGSetState::target);
    c.field("includeChildren", &SGSetState::includeChildren);
    c.field("state", &SGSetState::state);
    c.message("OnClick", &SGSetState::OnClick);
}

}  // namespace ui
