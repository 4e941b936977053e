#include "space/FaceCamera.h"

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/core/SGUpdateManager.h"

namespace space {

void FaceCamera::start() {
    mMyTrans = &transform();
    SGUpdateManager::AddLateUpdate(kLevel, this, &FaceCamera::face);
}

bool FaceCamera::face() {
    // The camera is taken each time: a level may switch its main camera.
    pf::Camera* cam = cameraToFace.get();
    if (!cam) cam = pf::Camera::main(world());
    mCamTrans = cam ? &cam->gameObject() : nullptr;
    if (!cam) return true;
    const pf::Quat r = cam->transform().rotation();
    if (r != mMyTrans->rotation()) mMyTrans->setRotation(r);
    return true;
}

void FaceCamera::describe(pf::ClassBuilder<FaceCamera>& c) { c.field("cameraToFace", &FaceCamera::cameraToFace); }

}  // namespace space
