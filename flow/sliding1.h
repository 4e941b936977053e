#pragma once
// A slide end that spawns an effect and removes itself when something stays in it.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Scenes.h"

namespace flow {

class sliding1 : public pf::Component {
public:
    pf::TemplateRef explosion;  // spawned at this object's position and rotation

    void onTriggerStay(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<sliding1>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
