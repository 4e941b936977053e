/*
 * Keeps rotation keys sorted and interpolates between two neighbours; adding a key marks the
 * tangents stale, and the next sample inside the key range rebuilds them.
 */
#include "space/SplineQ.h"

namespace space {

void SplineQ::AddKey(float time, const pf::Quat& rot) {
    size_t at = placeFor(time);
    pf::Quat q = rot;
    // q and -q are the same rotation; a negative dot with the preceding key means the long way
    // round.
    if (at > 0 && glm::dot(mCp[at - 1].mVal, q) < 0) q = -q;
    insertAt(at, CtrlPoint{time, q, 0, q});
}

void SplineQ::smooth() {
    // The end keys keep tangent 0 and their own rotation as control.
    for (size_t i = 1; i + 1 < mCp.size(); ++i) {
        const CtrlPoint &a = mCp[i - 1], &b = mCp[i + 1];
        CtrlPoint& k = mCp[i];
        k.mTan = Interpolation::GetHermiteTangent(glm::dot(k.mVal, a.mVal), glm::dot(k.mVal, b.mVal), k.mTime - a.mTime,
                                                  b.mTime - k.mTime);
        k.mCtrl = Interpolation::GetSquadControlRotation(a.mVal, k.mVal, b.mVal);
    }
    mIsSmooth = true;
}

pf::Quat SplineQ::Sample(float time, SampleType type) {
    if (mCp.empty()) return pf::identity();
    if (time <= mCp.front().mTime) return mCp.front().mVal;
    if (time >= mCp.back().mTime) return mCp.back().mVal;
    if (!mIsSmooth) smooth();
    size_t i = segmentFor(time);
    const CtrlPoint &a = mCp[i], &b = mCp[i + 1];
    if (type == SampleType::Floor) return a.mVal;
    // segmentFor returns a segment that ends after time, so duration is above zero even with
    // duplicate key times.
    float duration = b.mTime - a.mTime;
    float f = (time - a.mTime) / duration;
    if (type == SampleType::Spline)
        return Interpolation::Squad(a.mVal, b.mVal, a.mCtrl, b.mCtrl, Interpolation::Hermite(a.mTan, b.mTan, f, duration));
    return pf::slerp(a.mVal, b.mVal, f);
}

}  // namespace space
