#pragma once
// Fades the widget on the same object towards `activeColor` while the last state received is
// `activeState`, towards `inactiveColor` otherwise.
#include "platform/Math.h"
#include "ui/SGStateBase.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGStateColor : public SGStateBase {
public:
    pf::Color activeColor{1, 1, 1, 1};
    pf::Color inactiveColor{1, 1, 1, 1};

    void update() override;
    static void describe(pf::ClassBuilder<SGStateColor>& c);
};

}  // namespace ui
