#pragma once
// Pins its object where it started: the world position and rotation taken at start are put back
// after every frame's updates, each only if its flag is set.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class ResetTransform : public pf::Component {
public:
    bool position = true;
    bool rotation = true;

    pf::Transform* mTrans = nullptr;
    pf::Vec3 mPos{0, 0, 0};
    pf::Quat mRot = pf::identity();

    void start() override;
    void lateUpdate() override;

    static void describe(pf::ClassBuilder<ResetTransform>& c);
};

}  // namespace space
