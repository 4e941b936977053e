/*
 * Keeps a marker over a target object. awake() collects the widgets and bars below the marker and
 * registers lateStep(), which carries the target's place from the main camera to the HUD camera
 * and then fades and tints the widgets. update() caches the target's root, which lateStep()
 * compares with the object the player has locked. mAlpha is the goal the widgets fade towards, not
 * the alpha they show.
 */
#include "ui/SGTarget.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/HUDCamera.h"
#include "space/Player.h"
#include "space/core/SGUpdateManager.h"
#include "space/core/Tools.h"
#include "ui/SGProgressBar.h"
#include "ui/SGWidget.h"

namespace ui {

// Returns the object of the rigidbody that FindInParents() finds from o, else o itself, so
// different parts of one body give the same root. Null gives null.
pf::GameObject* targetedRoot(pf::GameObject* o) {
    if (!o) return nullptr;
    if (auto* body = space::Tools::FindInParents<pf::Rigidbody>(&o->transform())) return &body->gameObject();
    return o;
}

void SGTarget::awake() {
    mTrans = &transform();
    for (SGWidget* w : gameObject().getComponentsInChildren<SGWidget>(true)) {
        mWidgets.emplace_back(w);
        w->color.a = mAlpha * alphaTint;
        w->setEnabled(false);  // drawn again once it fades in
    }
    for (SGProgressBar* b : gameObject().getComponentsInChildren<SGProgressBar>(true)) mBars.emplace_back(b);
    space::SGUpdateManager::AddLateUpdate(kLevel, this, &SGTarget::lateStep);
}

void SGTarget::start() {
    mMainCam = pf::Camera::main(world());
    if (!hudCamera) hudCamera = space::HUDCamera::cam(world());
    if (!hudCamera) {
        pf::log::error("UITarget needs a HUD camera to work with");
        world().destroy(this);
    }
}

void SGTarget::update() {
    // The search for the root runs only when the target changes, not every frame.
    if (target.get() != mLastTarget.get()) {
        mLastTarget = target;
        mTargetedRoot = targetedRoot(target.get());
    }
    if (!target && destroyWithTarget) world().destroy(&gameObject());
}

bool SGTarget::lateStep() {
    pf::World& w = world();
    if (!mMainCam) mMainCam = pf::Camera::main(w);  // a camera made after the marker
    pf::Camera* main = mMainCam.get();
    pf::Camera* hud = hudCamera.get();
    pf::GameObject* t = target.get();
    // The goal stays 0 unless the target is in front of the main camera and strictly inside range;
    // the widgets then fade out.
    mAlpha = 0;
    if (t && main && hud) {
        const pf::Vec3 p = t->transform().position();
        const pf::Vec3 v = main->worldToViewportPoint(p);
        if (v.z >= 0) {
            const float d = glm::length(p - main->transform().position());
            mAlpha = range.x < d && d < range.y ? 1.f : 0.f;
            // The distance from the main camera becomes the depth in the HUD camera; clamping
            // holds off-screen targets at the edge.
            const pf::Vec3 at = hud->viewportToWorldPoint({std::clamp(v.x, 0.f, 1.f), std::clamp(v.y, 0.f, 1.f), d});
            if (at != mTrans->position()) mTrans->setPosition(at);
        }
    }

    const space::Player::Record& me = space::Player::of(w);
    pf::GameObject* locked = me.target.get();
    // A lock on another part of the same body counts too, through its root.
    const bool p = locked && mTargetedRoot && (locked == mTargetedRoot.get() || targetedRoot(locked) == mTargetedRoot.get());

    // alphaTint applies only while the target is not locked and no live bar is below full.
    bool tint = !p;
    for (const auto& b : mBars)
        if (const SGProgressBar* bar = b.get(); bar && bar->factor < 1) tint = false;

    // A 0.02 s frame gives 0.16; from 0.125 s on the step is complete.
    const float k = std::clamp(float(w.time.deltaTime) * 8, 0.f, 1.f);
    const float alpha = mAlpha * (tint ? alphaTint : 1.f);
    for (const auto& r : mWidgets)
        if (SGWidget* wd = r.get()) {
            wd->color.a = pf::lerp(wd->color.a, alpha, k);
            // The fade only creeps towards 0, so a small threshold decides when the widget is
            // switched off.
            const bool on = wd->color.a > 0.01f;
            if (wd->enabled() != on) wd->setEnabled(on);
        }
    // Red, green and blue only: pulling alpha to 1 as well would keep hidden markers half shown.
    const pf::Color tintTo = p ? pf::Color{1, 0, 0, 1} : pf::Color{1, 1, 1, 1};
    for (const auto& r : coloredWidgets)
        if (SGWidget* wd = r.get()) {
            const float a = wd->color.a;
            wd->color = pf::lerp(wd->color, tintTo, k);
            wd->color.a = a;
        }

    // Acts only on a switch, so these components are not forced back every frame.
    if (p != mIsPlayerTarget) {
        mIsPlayerTarget = p;
        for (const auto& c : disableOnPlayerTarget)
            if (pf::Component* cp = c.get()) cp->setEnabled(!p);
        for (const auto& c : enableOnPlayerTarget)
            if (pf::Component* cp = c.get()) cp->setEnabled(p);
    }
    return true;
}

void SGTarget::describe(pf::ClassBuilder<SGTarget>& c) {
    c.field("hudCamera", &SGTarget::hudCamera);
    c.field("target", &SGTarget::target);
    c.field("range", &SGTarget::range);
    c.field("alphaTint", &SGTarget::alphaTint);
    c.field("destroyWithTarget", &SGTarget::destroyWithTarget);
    c.field("coloredWidgets", &SGTarget::coloredWidgets);
    c.field("disableOnPlayerTarget", &SGTarget::disableOnPlayerTarget);
    c.field("enableOnPlayerTarget", &SGTarget::enableOnPlayerTarget);
}

}  // namespace ui
