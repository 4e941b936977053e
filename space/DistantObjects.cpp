/*
 * Shifts the backdrop along with the camera, from an origin and offset taken once. The world's
 * shared slot holds the active instance, and the static calls go through it. The late-update
 * callback places it for the main camera each frame, so an assumed position lasts no longer than
 * the next such callback.
 */
#include "space/DistantObjects.h"

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "space/core/SGUpdateManager.h"

namespace space {

namespace {
struct Registered {
    pf::Ref<DistantObjects> instance;
};
}  // namespace

DistantObjects* DistantObjects::instance(pf::World& world) { return world.shared<Registered>().instance.get(); }

void DistantObjects::AssumeCameraPosition(pf::World& world, const pf::Vec3& pos) {
    if (DistantObjects* d = instance(world)) d->place(pos);
}

void DistantObjects::RestoreCameraPosition(pf::World& world) {
    if (DistantObjects* d = instance(world))
        if (pf::GameObject* cam = d->camera()) d->place(cam->transform().position());
}

void DistantObjects::awake() {
    Registered& r = world().shared<Registered>();
    // An instance already marked for destruction doesn't block its successor.
    if (DistantObjects* other = r.instance.get(); other && other != this && !other->destroyRequested()) {
        pf::log::warning("Can only have one DistantObjects script in the scene!");
        world().destroy(this);
        return;
    }
    r.instance = this;
    mTrans = &transform();
    // The camera may join the scene after the backdrop; its start position is then taken at
    // the first placement.
    if (pf::GameObject* cam = camera()) {
        mCameraOrigin = cam->transform().position();
        mInitialOffset = mCameraOrigin - mTrans->position();
        mHasOrigin = true;
    }
    SGUpdateManager::AddLateUpdate(kLevel, this, &DistantObjects::restore);
}

void DistantObjects::onDestroy() {
    Registered& r = world().shared<Registered>();
    // A rejected duplicate must not clear the slot held by the real instance.
    if (r.instance.get() == this) r.instance = nullptr;
}

bool DistantObjects::restore() {
    RestoreCameraPosition(world());
    return true;
}

pf::GameObject* DistantObjects::camera() {
    // Cached while the object lives, so switching the main camera isn't followed until the old one
    // is gone.
    if (!mCamTrans)
        if (pf::Camera* main = pf::Camera::main(world())) mCamTrans = &main->gameObject();
    return mCamTrans.get();
}

void DistantObjects::place(const pf::Vec3& c) {
    if (!mTrans) return;
    if (!mHasOrigin) {
        mCameraOrigin = c;
        mInitialOffset = c - mTrans->position();
        mHasOrigin = true;
    }
    // With the origin at 0, the backdrop at (0, 0, 500) and scale 0.001, a camera at (1000, 0, 0)
    // places it at (999, 0, 500): it trails by 1 unit.
    const pf::Vec3 p = c - (mInitialOffset + (c - mCameraOrigin) * scale);
    if (p != mTrans->position()) mTrans->setPosition(p);
}

void DistantObjects::describe(pf::ClassBuilder<DistantObjects>& c) { c.field("scale", &DistantObjects::scale); }

}  // namespace space
