/*
 * Measures the distance to the player once a frame and uses it twice: to decide whether to turn,
 * and to pick between running, attacking and idling. Without a player the whole update is skipped.
 */
#include "flow/EnemyAI.h"

#include "flow/PropTypes.h"
#include "platform/World.h"

namespace flow {

void EnemyAI::update() {
    if (!missing_.check(*this, "player", bool(player))) return;
    pf::Transform& t = transform();
    const float dt = world().time.dt();
    const pf::Vec3 target = player->transform().position();
    const float d = pf::distance(t.position(), target);
    playerDistance = d;
    // This range is wider than the chase range, so at 23 units the creature turns to face the
    // player while still idling.
    if (d < kNoticeDistance)
        t.setRotation(pf::slerp(t.rotation(), pf::lookRotation(target - t.position()), dt * rotationDamping));
    pf::ClipPlayer* clips = clipPlayerOf(*this);
    if (d < kChaseDistance && d > kAttackDistance) {
        // Moves along its own forward direction, not straight at the player, so its path bends as
        // the turn catches up.
        t.translate(pf::vec::forward * (moveSpeed * dt), pf::Space::Self);
        crossFadeClip(clips, run);
    } else if (d < kAttackDistance) {
        crossFadeClip(clips, Attack_01);
    } else if (d >= kChaseDistance) {
        crossFadeClip(clips, Idle);
    }
}

void EnemyAI::describe(pf::ClassBuilder<EnemyAI>& c) {
    c.field("player", &EnemyAI::player);
    c.field("playerDistance", &EnemyAI::playerDistance);
    c.field("rotationDamping", &EnemyAI::rotationDamping);
    c.field("moveSpeed", &EnemyAI::moveSpeed);
    c.field("run", &EnemyAI::run);
    c.field("Attack_01", &EnemyAI::Attack_01);
    c.field("Idle", &EnemyAI::Idle);
}

}  // namespace flow
