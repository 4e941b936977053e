#pragma once
// Turns its object's local rotation towards the Euler angles `activeRot` (degrees) while the
// last state received is `activeState`, towards `inactiveRot` otherwise.
#include "platform/Math.h"
#include "ui/SGStateBase.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGStateRotation : public SGStateBase {
public:
    pf::Vec3 activeRot{0, 0, 0};
    pf::Vec3 inactiveRot{0, 0, 0};
    pf::Quat mTargetRot{1, 0, 0, 0};  // the local rotation at start, then the current target

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<SGStateRotation>& c);
};

}  // namespace ui
