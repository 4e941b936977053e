/*
 * Each frame either calls inRange() or turns to the player, moves and fades to the run clip, never
 * both.
 */
#include "flow/sharpanimation.h"

#include "flow/PropTypes.h"
#include "platform/World.h"

namespace flow {

void sharpanimation::update() {
    if (!missing_.check(*this, {{"player", bool(player)}, {"controller", bool(controller)}})) return;
    pf::Transform& t = transform();
    const pf::Vec3 target = player->transform().position();
    // Strictly less than: with range 0 this never holds and the creature keeps running.
    if (pf::distance(t.position(), target) < range) {
        inRange();
        return;
    }
    // Upright: the creature turns about the vertical only.
    t.lookAt({target.x, t.position().y, target.z});
    // Follows the turn because forward() comes from it; speed is passed per second, without frame
    // time.
    controller->simpleMove(t.forward() * speed);
    crossFadeClip(clipPlayerOf(*this), run);
}

void sharpanimation::describe(pf::ClassBuilder<sharpanimation>& c) {
    c.field("speed", &sharpanimation::speed);
    c.field("range", &sharpanimation::range);
    c.field("controller", &sharpanimation::controller);
    c.field("run", &sharpanimation::run);
    c.field("player", &sharpanimation::player);
}

}  // namespace flow
