#pragma once
// A creature that turns towards a near player, runs at it, attacks at close quarters and idles
// when the player is far.
#include "flow/FlowTypes.h"
#include "platform/Animation.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class EnemyAI : public pf::Component {
public:
    static constexpr float kNoticeDistance = 25;  // turns towards the player inside this
    static constexpr float kChaseDistance = 22;   // runs at the player inside this
    static constexpr float kAttackDistance = 3;   // attacks inside this

    pf::Ref<pf::GameObject> player;
    float playerDistance = 0;
    float rotationDamping = 0;  // fraction of the turn per second
    float moveSpeed = 0;        // units per second
    pf::AnimationClipPtr run;
    pf::AnimationClipPtr Attack_01;
    pf::AnimationClipPtr Idle;

    void update() override;
    static void describe(pf::ClassBuilder<EnemyAI>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
