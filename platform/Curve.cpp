/*
 * Keeps a curve as keys with finite, strictly increasing times and blends the two keys around a
 * given time with cubic Hermite weights. The constructor establishes that order and addKey
 * preserves it by inserting at the sorted place, which is what lets evaluate use a binary search
 * and divide by the gap between keys. Adding, moving or removing a key leaves its neighbours'
 * tangents alone, so a caller who wants them refitted calls smoothTangents on them.
 */
#include "platform/Curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pf {

namespace {

bool byTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

float slope(const Keyframe& a, const Keyframe& b) {
    const float dt = b.time - a.time;
    return dt != 0.f ? (b.value - a.value) / dt : 0.f;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // A key without a finite time has no place in the order.
    std::erase_if(keys_, [](const Keyframe& k) { return !std::isfinite(k.time); });
    // NaN times must be gone by now, as they would break the ordering the sort relies on.
    // Stability keeps equal times in the order given, so unique retains the first of them.
    std::stable_sort(keys_.begin(), keys_.end(), byTime);
    keys_.erase(std::unique(keys_.begin(), keys_.end(),
                            [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
                keys_.end());
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0, 0.f, 0.f}});
    // With both tangents equal to the chord's slope the cubic becomes a straight line. From (0, 0)
    // to (2, 10) m is 5, and halfway the terms are 1.25 + 5 - 1.25 = 5.
    const float m = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, m, m}, Keyframe{t1, v1, m, m}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0, 0.f, 0.f}});
    return AnimationCurve({Keyframe{t0, v0, 0.f, 0.f}, Keyframe{t1, v1, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float value) {
    return linear(t0, value, t1, value);
}

float AnimationCurve::evaluate(float t) const {
    if (keys_.empty()) return 0.f;
    // NaN fails both range checks below, and upper_bound would then return end().
    if (std::isnan(t)) return keys_.front().value;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;

    // Here t lies strictly between the first and last key, so right has a key before it and is not
    // end().
    const auto right = std::upper_bound(keys_.begin(), keys_.end(), t,
                                        [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& k1 = *right;
    const Keyframe& k0 = *(right - 1);
    // An infinite tangent means a step: hold the left value until the next key.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt on both.
    const float dt = k1.time - k0.time;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * k0.outTangent * dt + h01 * k1.value + h11 * k1.inTangent * dt;
}

int AnimationCurve::addKey(const Keyframe& key) {
    if (!std::isfinite(key.time)) return -1;
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, byTime);
    if (at != keys_.end() && at->time == key.time) return -1;
    // begin() only after the insert: it may reallocate.
    const auto it = keys_.insert(at, key);
    return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::addKey(float time, float value) {
    // The key goes in first because its tangents depend on the neighbours it lands between.
    const int i = addKey(Keyframe{time, value, 0.f, 0.f});
    if (i >= 0) smoothTangents(i);
    return i;
}

int AnimationCurve::moveKey(int index, const Keyframe& key) {
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return -1;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (i != static_cast<size_t>(index) && keys_[i].time == key.time) return -1;
    }
    keys_.erase(keys_.begin() + index);
    return addKey(key);
}

void AnimationCurve::removeKey(int index) {
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return;
    keys_.erase(keys_.begin() + index);
}

void AnimationCurve::smoothTangents(int index, float weight) {
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return;
    Keyframe& k = keys_[static_cast<size_t>(index)];
    if (index == 0 || static_cast<size_t>(index) + 1 == keys_.size()) {
        k.inTangent = k.outTangent = 0.f;
        return;
    }
    const float m1 = slope(keys_[static_cast<size_t>(index) - 1], k);
    const float m2 = slope(k, keys_[static_cast<size_t>(index) + 1]);
    // Slopes 2 and 6 with weight 0.5 give 0.75 * 2 + 0.25 * 6 = 3.
    k.inTangent = k.outTangent = (1.f + weight) * 0.5f * m1 + (1.f - weight) * 0.5f * m2;
}

}  // namespace pf
