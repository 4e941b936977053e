/*
 * Turns the pointer's position into a deflection from the screen centre, eases toward it, and
 * applies the result on top of the starting rotation.
 */
#include "space/SGTiltCamera.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace space {

namespace {
constexpr float kFollowRate = 5;  // per second, toward the pointer's deflection
}

void SGTiltCamera::start() {
    mTrans = &transform();
    mStart = mTrans->localRotation();
}

void SGTiltCamera::update() {
    pf::World& w = world();
    const pf::Vec3 p = w.input().mousePosition();
    const float halfW = float(w.rendering().screenWidth()) * 0.5f;
    const float halfH = float(w.rendering().screenHeight()) * 0.5f;
    // On a 1920 pixel wide screen, x = 1440 gives (1440 - 960) / 960 = 0.5. The clamp limits the
    // tilt when the pointer is outside the screen.
    const pf::Vec2 goal{std::clamp((p.x - halfW) / halfW, -1.f, 1.f), std::clamp((p.y - halfH) / halfH, -1.f, 1.f)};
    mRot = pf::lerp(mRot, goal, w.time.dt() * kFollowRate);
    // Built from mStart each frame, so tilts do not accumulate.
    mTrans->setLocalRotation(mStart * pf::euler(-mRot.y * range.y, mRot.x * range.x, 0));
}

void SGTiltCamera::describe(pf::ClassBuilder<SGTiltCamera>& c) { c.field("range", &SGTiltCamera::range); }

}  // namespace space
