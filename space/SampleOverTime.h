#pragma once
// Moves its object through a row of marker objects over time, along a smooth position spline
// and a squad rotation spline built from the markers' poses.
#include <vector>

#include "platform/Component.h"
#include "space/SplineQ.h"
#include "space/SplineV.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SampleOverTime : public pf::Component {
public:
    float timePerPoint = 1;                            // seconds from one marker to the next
    std::vector<pf::Ref<pf::GameObject>> controlPoints;  // the markers, in order

    SplineV mPos;
    SplineQ mRot;
    pf::Transform* mTrans = nullptr;  // this object's transform

    void start() override;
    // R rebuilds the splines from now.
    void update() override;
    // Builds the splines from the markers' poses, the first marker now (a path flown again).
    void build();

    static void describe(pf::ClassBuilder<SampleOverTime>& c);
};

}  // namespace space
