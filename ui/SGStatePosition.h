#pragma once
// Moves its object's local position towards `activePos` while the last state received is
// `activeState`, towards `inactivePos` otherwise.
#include "platform/Math.h"
#include "ui/SGStateBase.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGStatePosition : public SGStateBase {
public:
    pf::Vec3 activePos{0, 0, 0};
    pf::Vec3 inactivePos{0, 0, 0};

    void update() override;
    static void describe(pf::ClassBuilder<SGStatePosition>& c);
};

}  // namespace ui
