#pragma once
// Hides the pool's entry points while something is in the water zone.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class waterC : public pf::Component {
public:
    pf::Ref<pf::GameObject> cp;
    pf::Ref<pf::GameObject> ep;
    pf::Ref<pf::GameObject> entryp;
    pf::Ref<pf::GameObject> Centrep;
    pf::Ref<pf::GameObject> waterp;

    void start() override;
    void onTriggerStay(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<waterC>& c);

private:
    // Every object this component switches, present or logged once.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
