#pragma once
// A creature that runs at the player through its character controller until it is within
// range; the Mob variant then attacks.
#include "flow/FlowTypes.h"
#include "platform/Animation.h"
#include "platform/CharacterController.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class sharpanimation : public pf::Component {
public:
    float speed = 0;  // units per second
    float range = 0;
    pf::Ref<pf::CharacterController> controller;
    pf::AnimationClipPtr run;
    pf::Ref<pf::GameObject> player;

    void update() override;
    static void describe(pf::ClassBuilder<sharpanimation>& c);

protected:
    // What the creature does within range of the player.
    virtual void inRange() {}
    MissingRefs missing_;
};

}  // namespace flow
