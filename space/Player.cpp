/*
 * Fills the world's shared record with the parts of the ship this peer owns, and switches
 * interface mode from key presses. The record holds references, so its accessors look the object
 * up on each call and give null once it is gone.
 */
#include "space/Player.h"

#include "net/PlayerUnits.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/World.h"
#include "space/ControlScheme.h"
#include "space/DamageShield.h"
#include "space/GameUnit.h"
#include "space/Networking.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"

namespace space {

pf::Transform* Player::Record::transform() const {
    pf::GameObject* o = trans.get();
    return o ? &o->transform() : nullptr;
}

pf::Transform* Player::Record::targetTransform() const {
    pf::GameObject* o = target.get();
    return o ? &o->transform() : nullptr;
}

Player::Record& Player::of(pf::World& w) { return w.shared<Record>(); }

void Player::awake() {
    // A disabled or foreign ship leaves before touching the record, which would otherwise describe
    // the wrong ship.
    if (!enabled() || !networking::isMine(this)) {
        world().destroy(this);
        return;
    }
    Record& r = of(world());
    // The ownership helpers beneath the kit learn what a unit is and whose it is from here.
    pf::World* w = &world();
    net::PlayerUnits& units = net::PlayerUnits::of(*w);
    // Captures the world rather than this component and reads the record on each call, so it stays
    // valid after the component is gone and follows a later ship.
    units.localUnit = [w]() -> pf::Component* { return of(*w).unit.get(); };
    units.unitAt = [](pf::Transform& t) -> pf::Component* { return Tools::FindInParents<GameUnit>(&t); };
    r.trans = &gameObject();
    r.unit = getComponent<GameUnit>();
    r.ship = getComponent<Spaceship>();
    r.shield = gameObject().getComponentInChildren<DamageShield>();
    gameObject().name = "Player";
}

void Player::update() {
    const pf::Input& in = world().input();
    // Escape is tested first, so the press that opens interface mode is not also taken as one that
    // leaves it.
    if (in.getKeyDown(pf::Key::Escape)) ControlScheme::setUIMode(world(), true);
    else if (in.anyKeyDown()) ControlScheme::setUIMode(world(), false);
}

}  // namespace space
