/*
 * Ties a widget to the batch of its material, layer and group. Registration records the values the
 * batch will be compared against, then joins it; from there ScreenUpdate compares the live fields
 * with those records each frame and either moves the widget or asks for a rebuild. The component's
 * own update only retries registration and serves the one-shot requests.
 */
#include "ui/SGWidget.h"

#include "platform/ClassInfo.h"
#include "platform/Material.h"
#include "platform/World.h"
#include "ui/SGScreen.h"

namespace ui {

void SGWidget::OnCopyFrom(SGWidget& other) { color = other.color; }

// Compares the recorded depth, not the configured one, so the order changes only once ScreenUpdate
// or registration has taken the new value.
int SGWidget::CompareFunc(const SGWidget& left, const SGWidget& right) {
    if (left.mDepth > right.mDepth) return 1;
    if (left.mDepth < right.mDepth) return -1;
    return 0;
}

pf::Vec2 SGWidget::textureSize() const {
    const pf::TexturePtr tex = material ? material->mainTexture() : nullptr;
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return {0, 0};
    return {float(tex->width()), float(tex->height())};
}

void SGWidget::recordPose() {
    const pf::Transform& t = transform();
    mPos = t.position();
    mRot = t.rotation();
    mScale = t.lossyScale();
    mPoseVersion = t.version();
}

void SGWidget::registerWidget() {
    // Enabling, start and update all come here, so a widget already in a batch must not be added
    // twice.
    if (mScreen || !material) return;
    mColor = color;
    mTrans = &transform();
    recordPose();
    mDepth = depth;
    mMat = material;
    mLayer = gameObject().layer();
    mGroup = group;
    SGScreen* screen = SGScreen::GetScreen(world(), material, mLayer, group, true);
    mScreen = screen;
    OnStart();
    screen->AddWidget(this);
}

void SGWidget::unregister() {
    // A widget whose material was cleared is still in its batch until the batch notices; take
    // it out in either case so a disabled widget never lingers in a mesh.
    if (SGScreen* s = mScreen.get()) s->RemoveWidget(this);
    mScreen.reset();
}

void SGWidget::onEnable() { registerWidget(); }
void SGWidget::start() { registerWidget(); }

void SGWidget::update() {
    if (!mScreen) registerWidget();
    if (sizeMatchesScale) {
        OnMatchScale(transform().localScale());
        sizeMatchesScale = false;
    }
    if (copyFrom) {
        if (SGWidget* source = copyFrom.get()) OnCopyFrom(*source);
    }
    // Cleared even when the source is gone, so the request is not repeated. A copied colour
    // reaches the batch through the comparison in ScreenUpdate.
    copyFrom.reset();
}

void SGWidget::onDisable() { unregister(); }
void SGWidget::onDestroy() { unregister(); }

bool SGWidget::ScreenUpdate() {
    // Called before any early return, so the widget records its own changes even in a frame where
    // it also changes batch.
    const bool changed = OnUpdate();
    const int layer = gameObject().layer();
    if (material != mMat || group != mGroup || layer != mLayer || color != mColor) {
        if (mMat)
            if (SGScreen* old = mScreen.get()) old->RemoveWidget(this);
        mMat = material;
        mColor = color;
        recordPose();
        mLayer = layer;
        mDepth = depth;
        mGroup = group;
        if (mMat) {
            SGScreen* screen = SGScreen::GetScreen(world(), mMat, mLayer, mGroup, true);
            mScreen = screen;
            screen->AddWidget(this);
        } else {
            // In no batch now: registration takes over once a material is set again.
            mScreen.reset();
        }
        return true;
    }
    if (!mMat) return changed;
    const pf::Transform& t = transform();
    // The version spares reading the pose of a widget that has not moved. When it differs, the
    // values are still compared, because a transform written with the same pose needs no rebuild.
    if (depth == mDepth && t.version() == mPoseVersion) return changed;
    const pf::Vec3 pos = t.position();
    const pf::Quat rot = t.rotation();
    const pf::Vec3 scale = t.lossyScale();
    mPoseVersion = t.version();
    if (depth == mDepth && pos == mPos && rot == mRot && scale == mScale) return changed;
    mPos = pos;
    mRot = rot;
    mScale = scale;
    mDepth = depth;
    return true;
}

void SGWidget::describe(pf::ClassBuilder<SGWidget>& c) {
    c.field("copyFrom", &SGWidget::copyFrom);
    c.field("sizeMatchesScale", &SGWidget::sizeMatchesScale);
    c.field("material", &SGWidget::material);
    c.field("color", &SGWidget::color);
    c.field("depth", &SGWidget::depth);
    c.field("group", &SGWidget::group);
}

}  // namespace ui
