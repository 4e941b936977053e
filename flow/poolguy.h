#pragma once
// Brings the pool crowd in when something enters the zone.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class poolguy : public pf::Component {
public:
    pf::Ref<pf::GameObject> guyactive;
    pf::Ref<pf::GameObject> pooldis;
    pf::Ref<pf::GameObject> newkid3;

    void start() override;
    void onTriggerEnter(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<poolguy>& c);

private:
    // Every object this component switches, present or logged once.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
