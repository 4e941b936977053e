#pragma once
// A cloud drifting along its own axes, wrapping round at +-1000 units of local z.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace flow {

class MoveCloud : public pf::Component {
public:
    static constexpr float kWrap = 1000;

    pf::Vec3 moveDir{0, 0, 0};  // units per second, own axes
    float random = 0;           // up to this much extra z speed, drawn once at start

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<MoveCloud>& c);
};

}  // namespace flow
