#pragma once
// The end of a slide: replaces whatever stays in it by an effect.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Scenes.h"

namespace flow {

class sliding : public pf::Component {
public:
    pf::TemplateRef explosion;  // spawned at this object's position and rotation

    void onTriggerStay(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<sliding>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
