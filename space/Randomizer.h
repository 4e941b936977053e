#pragma once
// Twists the spline-lofted mesh on its object back and forth: every frame the loft angle is
// sin(time since level load) x 180 degrees and the mesh is lofted again.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class SplineMesh;
}  // namespace pf

namespace space {

class Randomizer : public pf::Component {
public:
    pf::Ref<pf::SplineMesh> mSpline;  // the spline mesh on the same object

    void start() override;
    void update() override;
};

}  // namespace space
