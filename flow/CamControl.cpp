/*
 * start() builds two height curves from the band, and update() samples them at the camera's
 * present height. A held drag adds to the spin and the vertical speed, both of which decay before
 * the camera is moved and aimed. A drag begins only while the buttons allow it, and
 * disableOtherClicks then holds the buttons off until release.
 */
#include "flow/CamControl.h"

#include <algorithm>
#include <cmath>

#include "flow/ButtonInterface.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace flow {

void CamControl::start() {
    // With the default band of 0.5 to 3 this is 1.75, so crvHeight starts falling at 1.25 and
    // crvLower stops rising at 2.25.
    heightRate = (maxHeight + minHeight) / 2;
    crvHeight = pf::AnimationCurve();
    crvHeight.addKey(minHeight, 1);
    crvHeight.addKey(maxHeight - heightRate, 1);
    crvHeight.addKey(maxHeight, 0);
    crvLower = pf::AnimationCurve();
    crvLower.addKey(minHeight, 0);
    crvLower.addKey(minHeight + heightRate, 1);
    crvLower.addKey(maxHeight, 1);
}

void CamControl::update() {
    pf::Transform& t = transform();
    const float dt = world().time.dt();
    const float y = t.position().y;
    const float a = crvHeight.evaluate(y), b = crvLower.evaluate(y);

    const pf::Input& in = world().input();
    bool held = in.getMouseButton(0);
    pf::Vec2 drag{in.getAxis("Mouse X"), in.getAxis("Mouse Y")};
    if (in.touchCount() > 0) {
        held = true;
        drag = in.touch(0).deltaPosition;
    }
    if (!held) {
        disableOtherClicks = false;
    } else if (!buttonInterface || buttonInterface->CanIClick()) {
        disableOtherClicks = true;
        // The camera moves against the drag. A positive drag lowers it, scaled by b, which reaches
        // 0 at the bottom; a negative one raises it, scaled by a, which reaches 0 at the top.
        posMove.y -= (drag.y >= 0 ? b : a) * drag.y;
        angleSpeed += std::fabs(drag.x) * pf::sign(drag.x) * kSpinPerPixel;
    }

    // At a dt of 0.02 the factor is 0.1, so a tenth of the spin goes each frame.
    angleSpeed = pf::lerp(angleSpeed, 0.f, kSettleRate * dt);
    angle += angleSpeed * dt;
    // As a falls from 1 to 0, the default orbit shrinks from 3 to 1.5.
    const float r = pf::lerp(0.5f * radius, radius, a);
    pf::Vec3 p{r * std::cos(angle * pf::kDeg2Rad), y, r * std::sin(angle * pf::kDeg2Rad)};

    posMove = pf::lerp(posMove, pf::Vec3(0), kSettleRate * dt);
    // Brakes only upward motion, harder as a falls; at the very top the factor is 1 and the speed
    // becomes zero.
    if (posMove.y > 0 && y > maxHeight - heightRate) posMove.y = pf::lerp(posMove.y, 0.f, 1 - a);
    p += posMove * dt;
    p.y = std::min(std::max(p.y, minHeight), maxHeight);  // defined even for a band set upside down
    t.setPosition(p);
    t.lookAt(center);
}

void CamControl::describe(pf::ClassBuilder<CamControl>& c) {
    c.field("buttonInterface", &CamControl::buttonInterface);
    c.field("center", &CamControl::center);
    c.field("radius", &CamControl::radius);
    c.field("angle", &CamControl::angle);
    c.field("angleSpeed", &CamControl::angleSpeed);
    c.field("maxHeight", &CamControl::maxHeight);
    c.field("minHeight", &CamControl::minHeight);
    c.field("heightRate", &CamControl::heightRate);
    c.field("crvHeight", &CamControl::crvHeight);
    c.field("crvLower", &CamControl::crvLower);
    c.field("posMove", &CamControl::posMove);
    c.field("disableOtherClicks", &CamControl::disableOtherClicks);
}

}  // namespace flow
