#include "space/HUDCamera.h"

#include "platform/Camera.h"
#include "platform/World.h"
#include "space/ChaseCamera.h"
#include "space/core/SGUpdateManager.h"

namespace space {

namespace {
struct Published {
    pf::Ref<pf::Camera> cam;
};
}  // namespace

pf::Camera* HUDCamera::cam(pf::World& world) { return world.shared<Published>().cam.get(); }

void HUDCamera::awake() {
    // The first one keeps the place while its camera lives; a later level's camera takes it
    // once that one is gone.
    Published& p = world().shared<Published>();
    if (!p.cam) p.cam = getComponent<pf::Camera>();
}

void HUDCamera::start() {
    mTrans = &transform();
    SGUpdateManager::AddLateUpdate(kLevel, this, &HUDCamera::shake);
}

bool HUDCamera::shake() {
    mTrans->setLocalRotation(ChaseCamera::rumbleRotation(world()));
    return true;
}

}  // namespace space
