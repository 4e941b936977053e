/*
 * Projects a point ahead of the local player's ship through the main camera and puts the mark at
 * the same viewport place in the HUD camera. start() finds the cameras and the widget, and asks
 * for the component's removal when there is no HUD camera or it is the main one. It also records
 * the mark's depth and alpha once; lateUpdate() builds on those values every frame.
 */
#include "ui/SGPlayerAim.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "space/HUDCamera.h"
#include "space/Player.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"
#include "ui/SGWidget.h"

namespace ui {

void SGPlayerAim::start() {
    pf::World& w = world();
    mTrans = &transform();
    mMain = pf::Camera::main(w);
    mWidget = getComponent<SGWidget>();
    // Kept as the factor for the fade, because lateUpdate() overwrites the widget's alpha each
    // frame.
    if (const SGWidget* wd = mWidget.get()) mAlpha = wd->color.a;
    if (!hudCamera) hudCamera = space::HUDCamera::cam(w);
    if (!hudCamera) hudCamera = getComponentInParent<pf::Camera>();
    pf::Camera* hud = hudCamera.get();
    if (!hud) {
        pf::log::error(space::Tools::GetHierarchy(&gameObject()) + " needs a camera to work with");
        w.destroy(this);
        return;
    }
    if (hud == mMain.get()) {
        pf::log::warning("HUD camera and main cameras are the same. This script will do nothing.");
        w.destroy(this);
        return;
    }
    mDist = hud->worldToViewportPoint(mTrans->position()).z;
}

void SGPlayerAim::lateUpdate() {
    SGWidget* wd = mWidget.get();
    pf::Camera* hud = hudCamera.get();
    if (!mMain) mMain = pf::Camera::main(world());
    pf::Camera* main = mMain.get();
    // Stays 0 without a ship or camera, or with the point behind the camera; the mark then keeps
    // its last position.
    float alpha = 0;
    const space::Player::Record& me = space::Player::of(world());
    if (pf::Transform* ship = me.transform(); ship && main && hud) {
        const pf::Vec3 aim = ship->position() + ship->rotation() * pf::Vec3(0, 0, kAimDistance);
        const pf::Vec3 v = main->worldToViewportPoint(aim);
        if (v.z >= 0) {
            const space::Spaceship* s = me.ship.get();
            alpha = (s ? s->navigation() : 0.f) * mAlpha;
            // The offset is added before clamping, so y 0.95 with offset 0.1 ends at 1, on the
            // edge.
            mTrans->setPosition(hud->viewportToWorldPoint(
                {std::clamp(v.x, 0.f, 1.f), std::clamp(v.y + verticalOffset, 0.f, 1.f), mDist}));
        }
    }
    if (wd) wd->color.a = alpha;
}

void SGPlayerAim::describe(pf::ClassBuilder<SGPlayerAim>& c) {
    c.field("hudCamera", &SGPlayerAim::hudCamera);
    c.field("verticalOffset", &SGPlayerAim::verticalOffset);
}

}  // namespace ui
