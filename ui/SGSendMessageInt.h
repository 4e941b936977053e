#pragma once
// A button that sends the message `functionName` with `valueToSend` to its target when clicked.
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGSendMessageInt : public pf::Component {
public:
    pf::Ref<pf::GameObject> target;  // none: the own object
    std::string functionName = "OnSendMessage";
    bool includeChildren = false;    // every active object of the target's hierarchy
    int valueToSend = 0;

    void OnClick();
    static void describe(pf::ClassBuilder<SGSendMessageInt>& c);
};

}  // namespace ui
