/*
 * Recomputes the size from the viewport every frame, so a resized window is picked up without any
 * notification.
 */
#include "space/SGOrthoCamera.h"

#include "platform/Camera.h"
#include "platform/ClassInfo.h"

namespace space {

void SGOrthoCamera::start() {
    mCam = getComponent<pf::Camera>();
    if (pf::Camera* cam = mCam.get()) cam->orthographic = true;
}

void SGOrthoCamera::update() {
    pf::Camera* cam = mCam.get();
    if (!cam) return;
    const pf::Rect r = cam->pixelRect();
    // Orthographic size is half the visible height: a viewport 1080 pixels high gives 540 at scale
    // 1.
    const float size = scale * (r.yMax() - r.yMin()) * 0.5f;
    if (!pf::approx(size, cam->orthographicSize)) cam->orthographicSize = size;
}

void SGOrthoCamera::describe(pf::ClassBuilder<SGOrthoCamera>& c) { c.field("scale", &SGOrthoCamera::scale); }

}  // namespace space
