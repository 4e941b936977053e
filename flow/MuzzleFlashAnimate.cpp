/*
 * Replaces the object's scale with a random uniform 0.5 to 1.5 and its z angle with 0 to 90
 * degrees on each update.
 */
#include "flow/MuzzleFlashAnimate.h"

#include "platform/World.h"

namespace flow {

void MuzzleFlashAnimate::update() {
    pf::Random& r = world().random();
    pf::Transform& t = transform();
    const float s = r.range(0.5f, 1.5f);
    t.setLocalScale({s, s, s});
    pf::Vec3 e = t.localEulerAngles();
    e.z = r.range(0.f, 90.f);
    t.setLocalEulerAngles(e);
}

}  // namespace flow
