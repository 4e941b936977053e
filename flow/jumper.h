#pragma once
// An animated prop that jumps while the on-screen "Jump" button is held.
#include "flow/FlowTypes.h"
#include "platform/Animator.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class jumper : public pf::Component {
public:
    pf::Ref<pf::Animator> anim;  // found at start: the first animator on the object or below

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<jumper>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
