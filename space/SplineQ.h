#pragma once
// A keyframe spline over rotations: held, slerped, or squad through control rotations from
// the neighbouring keys, timed by a Hermite curve. Consecutive keys are kept in one
// hemisphere so that no segment goes the long way round.
#include "platform/Math.h"
#include "space/Interpolation.h"
#include "space/SplineKeys.h"

namespace space {

struct SplineQCtrlPoint {
    float mTime = 0;
    pf::Quat mVal{1, 0, 0, 0};   // the key's rotation
    float mTan = 0;              // tangent of the timing curve
    pf::Quat mCtrl{1, 0, 0, 0};  // squad control rotation
};

class SplineQ : public detail::SplineKeys<SplineQCtrlPoint> {
public:
    using CtrlPoint = SplineQCtrlPoint;
    using SampleType = space::SampleType;

    // Keys may come in any time order; they are kept sorted.
    void AddKey(float time, const pf::Quat& rot);
    // Identity without keys; the first or last value outside the keys' times.
    pf::Quat Sample(float time, SampleType type);
    pf::Quat Sample(float time, bool smooth) { return Sample(time, smooth ? SampleType::Spline : SampleType::Linear); }

    pf::Quat start() const { return mCp.empty() ? pf::identity() : mCp.front().mVal; }
    pf::Quat end() const { return mCp.empty() ? pf::identity() : mCp.back().mVal; }

private:
    void smooth();
};

}  // namespace space
