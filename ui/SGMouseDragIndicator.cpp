/*
 * Stretches a sprite along a drag of the left mouse button. The press records the start point,
 * held frames sum the mouse axes into mDelta, and a long enough drag places, turns and scales the
 * sprite. Its alpha eases towards a value from the drag's length, or 0 once the button is up.
 */
#include "ui/SGMouseDragIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "ui/SGSprite.h"

namespace ui {

void SGMouseDragIndicator::start() {
    mTrans = &transform();
    mSprite = getComponent<SGSprite>();
}

void SGMouseDragIndicator::update() {
    if (!mTrans) start();
    const pf::Input& in = world().input();
    const float W = float(world().rendering().screenWidth()), H = float(world().rendering().screenHeight());
    if (W <= 0 || H <= 0) return;
    if (in.getMouseButtonDown(0)) {
        mMouseClick = in.mousePosition();
        // Pixels from the screen centre become units with orthoSize as half the height: on 800 x
        // 600 with orthoSize 300, a click at (600, 450) gives (200, 150).
        mStart = {(mMouseClick.x - W / 2) / W * (W / H * 2 * orthoSize), (mMouseClick.y - H / 2) / H * 2 * orthoSize,
                  mTrans->localPosition().z};
        mDelta = {0, 0, 0};
    }
    float a = 0;
    if (in.getMouseButton(0)) {
        mDelta += pf::Vec3(in.getAxis("Mouse X"), in.getAxis("Mouse Y"), 0);
        const pf::Vec3 v{mDelta.x / (W / 2) * W / H * orthoSize, mDelta.y / (H / 2) * orthoSize, 0};
        const float m = pf::magnitude(v);
        // Lengths up to 50 stay invisible, 75 gives 0.075, and 100 or more gives 0.15.
        a = pf::lerp(0.f, 0.15f, std::clamp(std::max(0.f, m - 50) / 50, 0.f, 1.f));
        if (a > 0) {
            mTrans->setLocalPosition(mStart + v * 0.5f);
            const pf::Vec3 n = pf::normalize(v);
            const float angle = std::asin(std::clamp(n.x, -1.f, 1.f)) * 57.29578f;
            // asin covers just -90 to 90 degrees, so the sign of n.y picks the half: a drag up
            // gives 360, right 270, down 180.
            mTrans->setLocalRotation(pf::angleAxis((n.y < 0 ? angle : 180 - angle) + 180, pf::vec::forward));
            pf::Vec3 s = mTrans->localScale();
            s.y = m;
            mTrans->setLocalScale(s);
        }
    }
    if (SGSprite* sprite = mSprite.get()) {
        pf::Color c = sprite->color;
        c.a = pf::lerp(c.a, a, world().time.dt() * 10);
        sprite->color = c;
        sprite->setEnabled(c.a > 0.01f);
    }
}

void SGMouseDragIndicator::describe(pf::ClassBuilder<SGMouseDragIndicator>& c) {
    c.field("orthoSize", &SGMouseDragIndicator::orthoSize);
}

}  // namespace ui
