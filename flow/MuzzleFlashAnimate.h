#pragma once
// A muzzle flash that flickers: a new random size and twist every frame.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class MuzzleFlashAnimate : public pf::Component {
public:
    void update() override;
};

}  // namespace flow
