#pragma once
// Puts a target marker over its object once the local player exists: the created marker's
// SGTarget follows this object within `range`.
#include "net/ConditionalInstantiate.h"
#include "platform/Math.h"

namespace ui {

class TargetReticle : public net::ConditionalInstantiate {
public:
    pf::Vec2 range{35, 300};

    void OnInstantiated(pf::GameObject* go) override;
    static void describe(pf::ClassBuilder<TargetReticle>& c);
};

}  // namespace ui
