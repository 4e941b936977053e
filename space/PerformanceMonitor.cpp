/*
 * Compares the engine's quality level with the wanted one every frame and writes only when they
 * differ.
 */
#include "space/PerformanceMonitor.h"

#include "platform/ClassInfo.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace space {

void PerformanceMonitor::update() {
    pf::Rendering& r = world().rendering();
    if (r.qualityLevel() == qualityLevel) return;
    r.setQualityLevel(qualityLevel);
    // Written only along with a level change; level 5 gives 600.
    r.globalMaximumLOD = qualityLevel * 100 + 100;
}

void PerformanceMonitor::describe(pf::ClassBuilder<PerformanceMonitor>& c) {
    c.field("qualityLevel", &PerformanceMonitor::qualityLevel);
}

}  // namespace space
