/*
 * Connects a marker object to the unit it stands for. HealthBar does this when its marker is
 * created, and HUDTargets calls the same wireMarker for its own copies.
 */
#include "ui/HealthBar.h"

#include "platform/ClassInfo.h"
#include "space/GameUnit.h"
#include "space/PowerGenerator.h"
#include "space/core/Tools.h"
#include "ui/SGHealthBar.h"
#include "ui/SGPowerBar.h"
#include "ui/SGTarget.h"

namespace ui {

bool aimMarker(pf::GameObject& marker, pf::GameObject& target, const pf::Vec2& range) {
    auto* t = marker.getComponent<SGTarget>();
    if (!t) return false;
    t->target = &target;
    t->range = range;
    return true;
}

void wireMarker(pf::GameObject& marker, pf::GameObject& target, const pf::Vec2& range) {
    // Each part is optional: a marker without a health bar, power bar or SGTarget still gets the
    // others wired, and aimMarker's result is ignored.
    if (auto* bar = marker.getComponentInChildren<SGHealthBar>(true))
        bar->unit = space::Tools::FindInParents<space::GameUnit>(&target.transform());
    if (auto* bar = marker.getComponentInChildren<SGPowerBar>(true))
        bar->generator = space::Tools::FindInParents<space::PowerGenerator>(&target.transform());
    aimMarker(marker, target, range);
}

void HealthBar::OnInstantiated(pf::GameObject* go) {
    if (go) wireMarker(*go, gameObject(), range);
}

void HealthBar::describe(pf::ClassBuilder<HealthBar>& c) { c.field("range", &HealthBar::range); }

}  // namespace ui
