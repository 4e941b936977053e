/*
 * Describes the one setting shared by protection layers, their order.
 */
#include "space/DamageReduction.h"

#include "platform/ClassInfo.h"

namespace space {

void DamageReduction::describe(pf::ClassBuilder<DamageReduction>& c) { c.field("layer", &DamageReduction::layer); }

}  // namespace space
