#pragma once
// Keyframed float curves: cubic Hermite between keys, held at the end values outside them.
#include <cstddef>
#include <vector>

namespace pf {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; of several keys at one time the first is kept, keys without a
    // finite time are dropped.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);  // flat tangents
    static AnimationCurve constant(float t0, float t1, float value);

    float evaluate(float t) const;

    // Inserts in time order and returns the index, or -1 when a key already sits at that time or
    // the time is not finite (the curve is left unchanged).
    int addKey(const Keyframe& key);
    // As above, with smooth tangents computed for the new key.
    int addKey(float time, float value);
    // Replaces key i (re-sorting); returns its new index, or -1 if i is out of range or another
    // key already sits at the new time.
    int moveKey(int index, const Keyframe& key);
    void removeKey(int index);
    void clear() { keys_.clear(); }

    // Smooth tangents for key i: an inner key gets the weighted mean of the slopes to its
    // neighbours ((1+w)/2 of the left one, (1-w)/2 of the right one); end keys lie flat.
    void smoothTangents(int index, float weight = 0.f);

    const std::vector<Keyframe>& keys() const { return keys_; }
    const Keyframe& operator[](size_t i) const { return keys_[i]; }
    size_t length() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    float startTime() const { return keys_.empty() ? 0.f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.f : keys_.back().time; }
    float duration() const { return endTime() - startTime(); }

    bool operator==(const AnimationCurve&) const = default;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace pf
