#pragma once
// A creature that chases the player like sharpanimation and attacks once within range.
#include "flow/sharpanimation.h"

namespace flow {

class Mob : public sharpanimation {
public:
    pf::AnimationClipPtr Attack_01;
    static void describe(pf::ClassBuilder<Mob>& c);

protected:
    void inRange() override;
};

}  // namespace flow
