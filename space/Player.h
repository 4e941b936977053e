#pragma once
// Marks the local player's ship and publishes its parts for the rest of the kit: weapons (is
// this the player's unit?), the collision reaction, the head-up indicators and the ownership
// helpers read them. One record per world; on a peer that does not own the ship the
// component removes itself, so the record always describes this peer's own ship.
//
//   const space::Player::Record& me = space::Player::of(world);
//   if (me.unit.get() == unit) ...;              // the player's own unit
//   if (pf::Transform* t = me.targetTransform()) reticle.follow(*t);   // the missile lock
//
// Every frame escape enters interface mode (flight input is ignored) and any other key or
// button leaves it.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class GameUnit;
class Spaceship;
class DamageShield;

class Player : public pf::Component {
public:
    struct Record {
        pf::Ref<pf::GameObject> trans;     // the player ship's object (its transform)
        pf::Ref<GameUnit> unit;
        pf::Ref<Spaceship> ship;
        pf::Ref<DamageShield> shield;      // the first shield on or under it
        pf::Ref<pf::GameObject> target;    // the heat source locked by the missile launcher

        pf::Transform* transform() const;
        pf::Transform* targetTransform() const;
    };

    // The world's record; every field reads none until a player ship has started.
    static Record& of(pf::World& w);

    void awake() override;
    void update() override;
};

}  // namespace space
