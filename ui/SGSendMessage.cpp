/*
 * The "OnClick" message registered in describe() leads to OnClick(), which passes the fields as
 * they are at that moment to sendToTarget(), without a value.
 */
#include "ui/SGSendMessage.h"

#include "platform/ClassInfo.h"
#include "ui/SendToTarget.h"

namespace ui {

void SGSendMessage::OnClick() { sendToTarget(*this, target, includeChildren, functionName); }

void SGSendMessage::describe(pf::ClassBuilder<SGSendMessage>& c) {
    c.field("target", &SGSendMessage::target);
    c.field("functionName", &SGSendMessage::functionName);
    c.field("includeChildren", &SGSendMessage::includeChildren);
    c.message("OnClick", &SGSendMessage::OnClick);
}

}  // namespace ui
