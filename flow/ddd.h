#pragma once
// Removes whatever stays in it.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class ddd : public pf::Component {
public:
    void onTriggerStay(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<ddd>& c);
};

}  // namespace flow
