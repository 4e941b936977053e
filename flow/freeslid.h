#pragma once
// A slide end for sliding props only (tag "only"): replaces them by an effect.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Scenes.h"

namespace flow {

class freeslid : public pf::Component {
public:
    pf::TemplateRef explosion;  // spawned at this object's position and rotation

    void onTriggerEnter(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<freeslid>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
