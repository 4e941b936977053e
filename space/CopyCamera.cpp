/*
 * Copies a source camera's view onto this object once per frame, through a late-update callback
 * registered at start. The source is fixed at that moment, so assigning cameraToCopy later has no
 * effect.
 */
#include "space/CopyCamera.h"

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/core/SGUpdateManager.h"

namespace space {

void CopyCamera::start() {
    if (!cameraToCopy) {
        world().destroy(this);
        return;
    }
    // May be empty: position and rotation are still mirrored then, and only the field of view is
    // skipped.
    mCam = getComponent<pf::Camera>();
    mTrans = &transform();
    mTarget = cameraToCopy;
    SGUpdateManager::AddLateUpdate(kLevel, this, &CopyCamera::copy);
}

bool CopyCamera::copy() {
    pf::Camera* target = mTarget.get();
    if (!target) return true;  // the mirrored camera is gone; keep the last view
    const pf::Transform& from = target->transform();
    if (position) {
        // With positionScale 0.01, a source at (100, 0, 50) puts this object at (1, 0, 0.5).
        // Unchanged values are not written again.
        const pf::Vec3 p = from.position() * positionScale;
        if (p != mTrans->position()) mTrans->setPosition(p);
    }
    if (rotation) {
        const pf::Quat r = from.rotation();
        if (r != mTrans->rotation()) mTrans->setRotation(r);
    }
    if (fieldOfView)
        if (pf::Camera* cam = mCam.get(); cam && cam->fieldOfView != target->fieldOfView)
            cam->fieldOfView = target->fieldOfView;
    return true;
}

void CopyCamera::describe(pf::ClassBuilder<CopyCamera>& c) {
    c.field("cameraToCopy", &CopyCamera::cameraToCopy)
        .field("position", &CopyCamera::position)
        .field("rotation", &CopyCamera::rotation)
        .field("fieldOfView", &CopyCamera::fieldOfView)
        .field("positionScale", &CopyCamera::positionScale);
}

}  // namespace space
