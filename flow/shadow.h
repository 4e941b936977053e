#pragma once
// A blob shadow under a target: it stays on the ground below the target and shrinks and fades
// as the target rises above the height it started at.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class shadow : public pf::Component {
public:
    // Heights below this count as this (a target on or under the ground has no ratio).
    static constexpr float kLowestHeight = 0.01f;

    float shadowHeight = 0.01f;
    float shadowOpacity = 0.6f;
    float shadowSize = 1;
    pf::Ref<pf::GameObject> shadowPosition;  // the target
    float initHeight = 0;
    float currentHeight = 0;

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<shadow>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
