#pragma once
// A child that trails its parent's turns: after the frame updates it eases from its last
// rotation toward its rotation under the parent at `speed`.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SGLagRotation : public pf::Component {
public:
    float speed = 5;

    pf::Transform* mTrans = nullptr;
    pf::Quat mRelative = pf::identity();  // local rotation at start
    pf::Quat mAbsolute = pf::identity();  // current world rotation

    void start() override;
    void lateUpdate() override;

    static void describe(pf::ClassBuilder<SGLagRotation>& c);
};

}  // namespace space
