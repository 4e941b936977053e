#pragma once
// An interface camera that tilts a little toward the pointer: full deflection at the screen's
// edges turns it by `range` degrees (x about the vertical axis, y about the horizontal one).
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SGTiltCamera : public pf::Component {
public:
    pf::Vec2 range{5, 3};  // degrees at full deflection

    pf::Transform* mTrans = nullptr;
    pf::Quat mStart = pf::identity();  // local rotation at start
    pf::Vec2 mRot{0, 0};                // smoothed deflection, -1..1 per axis

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<SGTiltCamera>& c);
};

}  // namespace space
