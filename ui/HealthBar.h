#pragma once
// Puts a health marker over its unit once the local player exists: the created marker's first
// health bar gets the nearest unit at or above this component, its first power bar the nearest
// generator, and its SGTarget this object as target, with `range`.
#include "net/ConditionalInstantiate.h"
#include "platform/Math.h"

namespace ui {

class HealthBar : public net::ConditionalInstantiate {
public:
    pf::Vec2 range{35, 300};

    void OnInstantiated(pf::GameObject* go) override;
    static void describe(pf::ClassBuilder<HealthBar>& c);
};

// The marker's own SGTarget follows `target` within `range`; false when it has none.
bool aimMarker(pf::GameObject& marker, pf::GameObject& target, const pf::Vec2& range);
// aimMarker, and the marker's first health and power bars read the nearest unit and generator
// at or above `target`.
void wireMarker(pf::GameObject& marker, pf::GameObject& target, const pf::Vec2& range);

}  // namespace ui
