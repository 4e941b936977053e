#pragma once
// Plays its attack clip while the L key is held.
#include "platform/Animation.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class Fighter : public pf::Component {
public:
    pf::AnimationClipPtr attack;

    void update() override;
    static void describe(pf::ClassBuilder<Fighter>& c) { c.field("attack", &Fighter::attack); }
};

}  // namespace flow
