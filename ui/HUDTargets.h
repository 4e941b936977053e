#pragma once
// Finds the units to mark by itself, so the ships and drones need nothing of the head-up
// display: every `interval` seconds each live unit other than the local player's own that has
// no marker yet gets a copy of `marker` (an inactive prototype, usually a child of the head-up
// display) under `parent`, wired like a HealthBar's marker: its SGTarget follows the unit within
// `range`, its bars read the unit's health and power. Markers go with their units.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace ui {

class HUDTargets : public pf::Component {
public:
    pf::Ref<pf::GameObject> marker;  // the prototype, kept inactive
    pf::Ref<pf::GameObject> parent;  // none: this object
    pf::Vec2 range{35, 300};
    float interval = 0.25f;  // seconds between looks

    struct Marked {
        pf::Ref<pf::GameObject> unit;
        pf::Ref<pf::GameObject> marker;
    };
    std::vector<Marked> mMarked;
    double mNextLook = 0;

    void update() override;
    static void describe(pf::ClassBuilder<HUDTargets>& c);
};

}  // namespace ui
