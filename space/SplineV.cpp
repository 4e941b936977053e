/*
 * Keeps position keys sorted and interpolates between two neighbours, rebuilding stale tangents on
 * the next sample inside the key range.
 */
#include "space/SplineV.h"

namespace space {

void SplineV::AddKey(float time, const pf::Vec3& pos) { insertAt(placeFor(time), CtrlPoint{time, pos, pf::vec::zero}); }

void SplineV::smooth() {
    // Fewer than three keys leave nothing to do; i + 1 avoids unsigned underflow on an empty list.
    for (size_t i = 1; i + 1 < mCp.size(); ++i) {
        const CtrlPoint &a = mCp[i - 1], &b = mCp[i + 1];
        mCp[i].mTan = Interpolation::GetHermiteTangent(mCp[i].mVal - a.mVal, b.mVal - mCp[i].mVal,
                                                       mCp[i].mTime - a.mTime, b.mTime - mCp[i].mTime);
    }
    mIsSmooth = true;
}

pf::Vec3 SplineV::Sample(float time, SampleType type) {
    if (mCp.empty()) return pf::vec::zero;
    // These two returns also cover a single key, so segmentFor gets the two keys it needs.
    if (time <= mCp.front().mTime) return mCp.front().mVal;
    if (time >= mCp.back().mTime) return mCp.back().mVal;
    if (!mIsSmooth) smooth();
    size_t i = segmentFor(time);
    const CtrlPoint &a = mCp[i], &b = mCp[i + 1];
    if (type == SampleType::Floor) return a.mVal;
    float duration = b.mTime - a.mTime;
    // Keys at 2 and 6 sampled at 3 give f = 0.25.
    float f = (time - a.mTime) / duration;
    if (type == SampleType::Spline) return Interpolation::Hermite(a.mVal, b.mVal, a.mTan, b.mTan, f, duration);
    return Interpolation::Linear(a.mVal, b.mVal, f);
}

float SplineV::GetMagnitude() const {
    float sum = 0;
    for (size_t i = 1; i < mCp.size(); ++i) sum += pf::distance(mCp[i - 1].mVal, mCp[i].mVal);
    return sum;
}

}  // namespace space
