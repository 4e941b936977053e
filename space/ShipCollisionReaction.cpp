/*
 * Applies each hit's effects as the collision message arrives, while update separately feeds the
 * ship's navigation value to the chase camera every frame. Both touch the shared camera state only
 * when this ship is the player's current one.
 */
#include "space/ShipCollisionReaction.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/World.h"
#include "space/ChaseCameraShared.h"
#include "space/GameUnit.h"
#include "space/Networking.h"
#include "space/Player.h"
#include "space/Spaceship.h"

namespace space {

void ShipCollisionReaction::start() {
    if (!networking::isMine(this)) {
        world().destroy(this);
        return;
    }
    mSc = getComponent<Spaceship>();
}

void ShipCollisionReaction::OnSpaceshipCollision(std::shared_ptr<const pf::Collision> collision) {
    Spaceship* ship = mSc.get();
    if (!enabled() || !collision || !ship) return;
    const float impact = pf::magnitude(collision->relativeVelocity);
    // An impact of 25 gives (25 - 15) * 0.1 = 1 second; the max keeps hits below 15 from passing a
    // negative outage.
    ship->DamageNavigation(std::max(0.f, (impact - 15) * 0.1f));
    // The unit is optional; without one the other effects still apply.
    if (auto* unit = getComponent<GameUnit>()) unit->ApplyDamage(impact * 2);
    // Added rather than assigned, so successive hits build up; an impact of 25 adds 0.5.
    if (Player::of(world()).ship.get() == ship) ChaseCameraShared::of(world()).rumble += impact / 50;
}

void ShipCollisionReaction::update() {
    Spaceship* ship = mSc.get();
    if (ship && Player::of(world()).ship.get() == ship) ChaseCameraShared::of(world()).followFactor = ship->navigation();
}

void ShipCollisionReaction::describe(pf::ClassBuilder<ShipCollisionReaction>& c) {
    c.message("OnSpaceshipCollision", &ShipCollisionReaction::OnSpaceshipCollision);
}

}  // namespace space
