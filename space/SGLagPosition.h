#pragma once
// A child that trails its parent's movement: after the frame updates it eases from where it was
// toward its place under the parent at `speed`, instead of moving rigidly with it.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SGLagPosition : public pf::Component {
public:
    float speed = 5;

    pf::Transform* mTrans = nullptr;
    pf::Vec3 mRelative{0, 0, 0};  // local position at start
    pf::Vec3 mAbsolute{0, 0, 0};  // current world position

    void start() override;
    void lateUpdate() override;

    static void describe(pf::ClassBuilder<SGLagPosition>& c);
};

}  // namespace space
