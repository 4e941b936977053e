#pragma once
// Small scene pieces the space tests share.
#include "platform/Camera.h"
#include "support/TestWorld.h"

namespace wpt {

// A camera tagged as the main one, at a place.
inline pf::GameObject* mainCamera(TestWorld& w, const pf::Vec3& at = {0, 0, 0}) {
    pf::GameObject* cam = w.object("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<pf::Camera>();
    cam->transform().setPosition(at);
    return cam;
}

}  // namespace wpt
