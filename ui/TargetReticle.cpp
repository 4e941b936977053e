/*
 * Passes the newly created marker, this object and `range` to aimMarker; a null marker is skipped.
 */
#include "ui/TargetReticle.h"

#include "platform/ClassInfo.h"
#include "ui/HealthBar.h"

namespace ui {

void TargetReticle::OnInstantiated(pf::GameObject* go) {
    if (go) aimMarker(*go, gameObject(), range);
}

void TargetReticle::describe(pf::ClassBuilder<TargetReticle>& c) { c.field("range", &TargetReticle::range); }

}  // namespace ui
