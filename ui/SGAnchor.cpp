/*
 * Recomputes the anchor point on each update, so a changed screen size or viewport is followed
 * without any event. ScreenPoint works in pixels, the camera turns that into a world position, and
 * the transform is moved there. Stretching comes after the move because it reads the resulting
 * local position.
 */
#include "ui/SGAnchor.h"

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {
// The names follow the numeric order of Side, 0 to 7, and must be changed together with it.
template <>
inline constexpr std::array enumNames<ui::SGAnchor::Side> = {"BottomLeft", "Left",  "TopLeft",     "Top",
                                                             "TopRight",   "Right", "BottomRight", "Bottom"};
}  // namespace pf

namespace ui {

// The viewport is in fractions of the screen. For a full viewport on 800 x 600, TopRight with
// offset (-10, 20) gives x = -10 + 800 = 790 and y = (600 - 20) * 1 = 580.
pf::Vec3 SGAnchor::ScreenPoint(Side side, const pf::Vec3& offset, const pf::Rect& r, float width, float height) {
    const bool right = side == Side::TopRight || side == Side::Right || side == Side::BottomRight;
    const bool top = side == Side::TopLeft || side == Side::Top || side == Side::TopRight;
    const float fx = right ? r.x + r.width : r.x;
    const float fy = top ? r.y + r.height : r.y;
    return {offset.x + width * fx, (height - offset.y) * fy, offset.z};
}

void SGAnchor::start() {
    mTrans = &transform();
    if (!hudCamera) hudCamera = getComponentInParent<pf::Camera>();
}

void SGAnchor::update() {
    pf::Camera* cam = hudCamera.get();
    if (!cam) return;
    if (!mTrans) mTrans = &transform();
    const pf::Rendering& r = world().rendering();
    const pf::Vec3 screen = ScreenPoint(side, offset, cam->rect, float(r.screenWidth()), float(r.screenHeight()));
    const pf::Vec3 target = cam->screenToWorldPoint(screen);
    // The limit is a squared distance, so shifts under about 0.03 units are left alone.
    if (pf::sqrMagnitude(target - mTrans->position()) > 0.001f) mTrans->setPosition(target);
    if (stretchToFill && side == Side::TopLeft) {
        const pf::Vec3 lp = mTrans->localPosition();
        // A local position of (-400, 300) gives a scale of 800 x 600.
        const pf::Vec3 scale{2 * std::abs(lp.x), 2 * std::abs(lp.y), 1};
        if (pf::sqrMagnitude(scale - mTrans->localScale()) > 0.001f) mTrans->setLocalScale(scale);
    }
}

void SGAnchor::describe(pf::ClassBuilder<SGAnchor>& c) {
    c.field("hudCamera", &SGAnchor::hudCamera);
    c.field("side", &SGAnchor::side);
    c.field("offset", &SGAnchor::offset);
    c.field("stretchToFill", &SGAnchor::stretchToFill);
}

}  // namespace ui
