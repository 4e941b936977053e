/*
 * Polls the marker above it each frame and turns only a change of its player-target flag into a
 * new rotation goal, while scale and rotation ease toward their goals by a frame-time fraction.
 * start must run first, since it takes the resting scale and angle that update measures from.
 */
#include "ui/SGTargetLock.h"

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "space/core/Tools.h"
#include "ui/SGTarget.h"

namespace ui {

void SGTargetLock::start() {
    mBaseScale = transform().localScale();
    mTarget = space::Tools::FindInParents<SGTarget>(&transform());
    if (!mTarget) pf::log::warning(space::Tools::GetHierarchy(&gameObject()) + " needs a SGTarget to work with");
    mOffset = transform().localEulerAngles().z;
}

void SGTargetLock::update() {
    pf::Transform& t = transform();
    if (const SGTarget* marker = mTarget.get()) {
        if (marker->isPlayerTarget() != mLocked) {
            mLocked = marker->isPlayerTarget();
            if (mLocked) {
                // The goal is fixed once, at the moment of locking. With mOffset 0 and z at 0 it
                // is 360 degrees, or -180 in reverse; with z at 200 it is 540, or 0.
                const pf::Vec3 e = t.localEulerAngles();
                const bool firstHalf = e.z - mOffset < 180;
                const float turn = reverseRotation ? (firstHalf ? -180.f : 0.f) : (firstHalf ? 360.f : 540.f);
                mTargetRot = pf::euler(e.x, e.y, mOffset + turn);
            }
        }
    } else {
        mLocked = false;
    }
    const float k = float(world().time.deltaTime) * animationSpeed;
    if (mLocked) t.setLocalRotation(pf::slerp(t.localRotation(), mTargetRot, k));
    t.setLocalScale(pf::lerp(t.localScale(), mLocked ? mBaseScale * scaleChange : mBaseScale, k));
}

void SGTargetLock::describe(pf::ClassBuilder<SGTargetLock>& c) {
    c.field("scaleChange", &SGTargetLock::scaleChange);
    c.field("reverseRotation", &SGTargetLock::reverseRotation);
    c.field("animationSpeed", &SGTargetLock::animationSpeed);
}

}  // namespace ui
