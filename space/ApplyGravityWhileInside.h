#pragma once
// A gravity well: pulls every body inside its volume along `gravity` (in the volume's own
// axes, so turning the volume turns the pull), scaled by mass. Two-sided, the pull follows how
// upright each body is relative to the volume.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "space/ProximityManager.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class ApplyGravityWhileInside : public pf::Component {
public:
    pf::Vec3 gravity{0, -9.81f, 0};
    bool twoSidedGravity = false;

    void start() override;
    bool pull(const std::vector<ProximityManager::Entry>& inside);
    static void describe(pf::ClassBuilder<ApplyGravityWhileInside>& c);
};

}  // namespace space
