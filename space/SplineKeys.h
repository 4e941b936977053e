#pragma once
// What the position and rotation splines share: keys kept in ascending time and the search
// for the segment holding a time, which remembers where the last sample was.
#include <cstdint>
#include <vector>

namespace space::detail {

template <class CtrlPoint>
class SplineKeys {
public:
    bool mIsSmooth = false;          // tangents are up to date
    std::vector<CtrlPoint> mCp;      // keys in ascending time
    int32_t mLastIndex = 0;          // segment found by the previous sample
    float mLastSample = 0;           // time of the previous sample

    // Removes every key. The search restarts too: a remembered segment may be past the end
    // of the next, shorter, key set.
    void Clear() {
        mCp.clear();
        mIsSmooth = false;
        mLastIndex = 0;
        mLastSample = 0;
    }

    float startTime() const { return mCp.empty() ? 0.f : mCp.front().mTime; }
    float endTime() const { return mCp.empty() ? 0.f : mCp.back().mTime; }
    float length() const { return endTime() - startTime(); }
    bool isValid() const { return !mCp.empty(); }
    const std::vector<CtrlPoint>& list() const { return mCp; }

protected:
    // Where a key of this time goes: after the last key with a smaller time, so it comes
    // before keys of an equal time.
    size_t placeFor(float time) const {
        size_t i = mCp.size();
        while (i > 0 && !(mCp[i - 1].mTime < time)) --i;
        return i;
    }
    void insertAt(size_t i, CtrlPoint cp) {
        mIsSmooth = false;
        if (i == mCp.size()) {
            mCp.push_back(cp);
            return;
        }
        mCp.insert(mCp.begin() + long(i), cp);
        mLastIndex = 0;
        mLastSample = 0;
    }
    // The segment (key i to key i + 1) holding t, for a t strictly inside the key range.
    // Forward samples carry on from the previous segment; earlier ones search from the start.
    size_t segmentFor(float t) {
        size_t last = mCp.size() - 2;
        size_t i = t >= mLastSample && mLastIndex >= 0 ? size_t(mLastIndex) : 0;
        if (i > last) i = 0;  // keys were taken away behind the search's back
        mLastSample = t;
        while (i < last && !(t < mCp[i + 1].mTime)) ++i;
        mLastIndex = int32_t(i);
        return i;
    }
};

}  // namespace space::detail
