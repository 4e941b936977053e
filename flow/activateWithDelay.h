#pragma once
// Switches an object and everything under it on once a delay has passed, and keeps it on.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class activateWithDelay : public pf::Component {
public:
    pf::Ref<pf::GameObject> activateThis;
    float delay = 2;       // seconds
    float delayTime = 0;   // seconds elapsed

    void update() override;
    static void describe(pf::ClassBuilder<activateWithDelay>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
