#pragma once
// A button that sends "OnState" with `state` to its target when clicked; SGStateColor,
// SGStatePosition and SGStateRotation answer it.
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGSetState : public pf::Component {
public:
    pf::Ref<pf::GameObject> target;  // none: the own object
    bool includeChildren = false;    // every active object of the target's hierarchy
    int state = 0;

    void OnClick();
    static void describe(pf::ClassBuilder<SGSetState>& c);
};

}  // namespace ui
