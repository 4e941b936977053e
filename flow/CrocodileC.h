#pragma once
// Shows the crocodile and hides the entry point while something stands in the zone.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class CrocodileC : public pf::Component {
public:
    pf::Ref<pf::GameObject> crocop;
    pf::Ref<pf::GameObject> entp;

    void start() override;
    void onTriggerStay(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<CrocodileC>& c);

private:
    // Every object this component switches, present or logged once.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
