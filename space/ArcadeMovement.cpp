/*
 * Each update turns the pointer's place on the screen into a deflection, eases mInput towards it,
 * and eases mTurn towards the distance still left. Position comes from mInput and tilt from mTurn,
 * so the object levels out once it catches up with a resting pointer.
 */
#include "space/ArcadeMovement.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace space {

void ArcadeMovement::update() {
    const pf::Input& in = world().input();
    const float W = float(in.screenWidth()), H = float(in.screenHeight());
    const pf::Vec3 p = in.mousePosition();
    const float ax = W * screenArea, ay = H * screenArea;
    // On a screen 1000 wide with screenArea 0.4, a pointer at x = 700 gives (700 - 500) / 400 =
    // 0.5. A zero extent yields 0 instead of dividing by it.
    pf::Vec2 target{ax != 0 ? std::clamp((p.x - W / 2) / ax, -1.f, 1.f) : 0.f,
                    ay != 0 ? std::clamp((p.y - H / 2) / ay, -1.f, 1.f) : 0.f};
    if (glm::length(target) > 1) target = pf::normalize(target);
    const float dt = world().time.dt();
    // The clamp keeps a long frame from overshooting: at responsiveness 10, any dt from 0.1 up
    // lands on the target.
    mInput = pf::lerp(mInput, target, pf::clamp01(dt * responsiveness));
    mTurn = pf::lerp(mTurn, target - mInput, pf::clamp01(dt * turnSensitivity));
    transform().setLocalPosition({mInput.x * movementDistance.x, mInput.y * movementDistance.y, 0});
    transform().setLocalEulerAngles(
        {-mTurn.y * turnDegrees.x, mTurn.x * turnDegrees.y, -mTurn.x * turnDegrees.z});
}

void ArcadeMovement::describe(pf::ClassBuilder<ArcadeMovement>& c) {
    c.field("screenArea", &ArcadeMovement::screenArea);
    c.field("responsiveness", &ArcadeMovement::responsiveness);
    c.field("turnSensitivity", &ArcadeMovement::turnSensitivity);
    c.field("movementDistance", &ArcadeMovement::movementDistance);
    c.field("turnDegrees", &ArcadeMovement::turnDegrees);
}

}  // namespace space
