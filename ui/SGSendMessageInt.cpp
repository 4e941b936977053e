/*
 * The "OnClick" message registered in describe() leads to OnClick(), which passes the fields as
 * they are at that moment to sendToTarget(), with valueToSend as the message's argument.
 */
#include "ui/SGSendMessageInt.h"

#include "platform/ClassInfo.h"
#include "ui/SendToTarget.h"

namespace ui {

void SGSendMessageInt::OnClick() { sendToTarget(*this, target, includeChildren, functionName, valueToSend); }

void SGSendMessageInt::describe(pf::ClassBuilder<SGSendMessageInt>& c) {
    c.field("target", &SGSendMessageInt::target);
    c.field("functionName", &SGSendMessageInt::functionName);
    c.field("includeChildren", &SGSendMessageInt::includeChildren);
    c.field("valueToSend", &SGSendMessageInt::valueToSend);
    c.message("OnClick", &SGSendMessageInt::OnClick);
}

}  // namespace ui
