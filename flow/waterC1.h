#pragma once
// Shows the water object while something is in the zone.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class waterC1 : public pf::Component {
public:
    pf::Ref<pf::GameObject> waterp;

    void onTriggerStay(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<waterC1>& c);

private:
    // Every object this component switches, present or logged once.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
