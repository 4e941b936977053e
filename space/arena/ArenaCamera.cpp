/*
 * Registers place() as a late update, which eases the camera towards a point behind the player's
 * ship and then adds the shared rumble on top. The base rotation is written first because the
 * shake multiplies whatever rotation the camera holds.
 */
#include "space/arena/ArenaCamera.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/ChaseCameraShared.h"
#include "space/Player.h"
#include "space/core/SGUpdateManager.h"

namespace space::arena {

void ArenaCamera::start() { SGUpdateManager::AddLateUpdate(0, this, &ArenaCamera::place); }

bool ArenaCamera::place() {
    pf::Transform& cam = transform();
    const float dt = world().time.dt();
    if (pf::Transform* ship = Player::of(world()).transform()) {
        const pf::Vec3 want = ship->position() - ship->forward() * distance + ship->up() * height;
        const pf::Vec3 look = ship->position() + ship->forward() * lookAhead;
        // The first placement uses 1 and jumps straight to the ship. After that a follow of 6 at
        // dt 0.02 covers 12% of the gap, and the clamp keeps a long frame from overshooting.
        const float k = mPlaced ? pf::clamp01(dt * follow) : 1.f;
        cam.setPosition(pf::lerp(cam.position(), want, k));
        mLook = pf::lerp(mLook, look, k);
        cam.setRotation(pf::lookRotation(mLook - cam.position(), ship->up()));
        mPlaced = true;
    }
    auto& shared = ChaseCameraShared::of(world());
    if (shared.rumble > 0.001f) {
        // The swing grows with rumble up to a cap: 0.1 gives 2.5, while 0.2 and above give 5. As
        // rumble drains by one per second, 0.5 shakes at full strength for 0.3 seconds and then
        // fades.
        const float a = std::min(0.2f, shared.rumble) * 25;
        const float t = float(world().time.time) * 40;
        shared.rumbleRotation = pf::euler(std::sin(t) * a, std::cos(t * 1.3f) * a, 0);
        cam.setRotation(cam.rotation() * shared.rumbleRotation);
        shared.rumble = std::max(0.f, shared.rumble - dt);
    } else {
        shared.rumbleRotation = pf::identity();
    }
    return true;
}

void ArenaCamera::describe(pf::ClassBuilder<ArenaCamera>& c) {
    c.field("distance", &ArenaCamera::distance);
    c.field("height", &ArenaCamera::height);
    c.field("lookAhead", &ArenaCamera::lookAhead);
    c.field("follow", &ArenaCamera::follow);
}

}  // namespace space::arena
