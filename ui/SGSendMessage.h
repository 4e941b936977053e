#pragma once
// A button that sends the message `functionName` without argument to its target when clicked.
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGSendMessage : public pf::Component {
public:
    pf::Ref<pf::GameObject> target;  // none: the own object
    std::string functionName = "OnSendMessage";
    bool includeChildren = false;    // every active object of the target's hierarchy

    void OnClick();
    static void describe(pf::ClassBuilder<SGSendMessage>& c);
};

}  // namespace ui
