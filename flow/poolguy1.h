#pragma once
// Sends a pool guest away when something enters the zone.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class poolguy1 : public pf::Component {
public:
    pf::Ref<pf::GameObject> guyactive;

    void start() override;
    void onTriggerEnter(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<poolguy1>& c);

private:
    // Every object this component switches, present or logged once.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
