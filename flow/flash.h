#pragma once
// A sink: replaces whatever stays in it by a sink effect.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Scenes.h"

namespace flow {

class flash : public pf::Component {
public:
    pf::TemplateRef sink;  // spawned at this object's position and rotation

    void onTriggerStay(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<flash>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
