/*
 * Checks the quality level once at start, so later changes to the setting do not affect the
 * object.
 */
#include "space/QualityRequirement.h"

#include "platform/ClassInfo.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace space {

void QualityRequirement::start() {
    // A level equal to the minimum passes: with 3, level 2 removes the object and 3 keeps it.
    if (world().rendering().qualityLevel() < minimumQuality) world().destroy(&gameObject());
}

void QualityRequirement::describe(pf::ClassBuilder<QualityRequirement>& c) {
    c.field("minimumQuality", &QualityRequirement::minimumQuality);
}

}  // namespace space
