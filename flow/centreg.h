#pragma once
// A zone that hides two objects while something stands in it.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class centreg : public pf::Component {
public:
    pf::Ref<pf::GameObject> cpgone;
    pf::Ref<pf::GameObject> elgone;

    void onTriggerStay(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<centreg>& c);

private:
    // Every object this component switches, present or logged once.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
