#pragma once
// Turns its object to look at a target after the frame updates: at once, or easing at `speed`.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class FaceTarget : public pf::Component {
public:
    pf::Ref<pf::GameObject> target;
    float speed = 5;  // 0 or less: turn at once

    pf::Transform* mTrans = nullptr;

    void start() override;
    void lateUpdate() override;

    static void describe(pf::ClassBuilder<FaceTarget>& c);
};

}  // namespace space
