#pragma once
// The lock-on bracket inside a marker (the nearest SGTarget at or above it): while the marker's
// object is the player's target the bracket turns once round (the other way with
// `reverseRotation`) and shrinks to `scaleChange` of its size; otherwise it grows back.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace ui {

class SGTarget;

class SGTargetLock : public pf::Component {
public:
    float scaleChange = 0.7f;
    bool reverseRotation = false;
    float animationSpeed = 8;

    pf::Vec3 mBaseScale{1, 1, 1};
    pf::Ref<SGTarget> mTarget;
    pf::Quat mTargetRot{1, 0, 0, 0};
    bool mLocked = false;
    float mOffset = 0;  // degrees

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<SGTargetLock>& c);
};

}  // namespace ui
