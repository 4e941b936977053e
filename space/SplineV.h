#pragma once
// A keyframe spline over positions: held, linear, or a cubic Hermite curve whose tangents
// come from the neighbouring keys (zero at the two ends).
#include "platform/Math.h"
#include "space/Interpolation.h"
#include "space/SplineKeys.h"

namespace space {

struct SplineVCtrlPoint {
    float mTime = 0;
    pf::Vec3 mVal{0, 0, 0};  // the key's position
    pf::Vec3 mTan{0, 0, 0};  // its tangent
};

class SplineV : public detail::SplineKeys<SplineVCtrlPoint> {
public:
    using CtrlPoint = SplineVCtrlPoint;
    using SampleType = space::SampleType;

    // Keys may come in any time order; they are kept sorted.
    void AddKey(float time, const pf::Vec3& pos);
    // Zero without keys; the first or last value outside the keys' times.
    pf::Vec3 Sample(float time, SampleType type);
    pf::Vec3 Sample(float time, bool smooth) { return Sample(time, smooth ? SampleType::Spline : SampleType::Linear); }

    pf::Vec3 start() const { return mCp.empty() ? pf::vec::zero : mCp.front().mVal; }
    pf::Vec3 end() const { return mCp.empty() ? pf::vec::zero : mCp.back().mVal; }
    // Length of the polyline through the keys.
    float GetMagnitude() const;

private:
    void smooth();
};

}  // namespace space
