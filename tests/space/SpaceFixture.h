#pragma once
// Ships and volumes built in code for the space kit's tests.
#include <string>

#include "net/NetworkRigidbody.h"
#include "platform/Collider.h"
#include "platform/Layers.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/DamageShield.h"
#include "space/GameUnit.h"
#include "space/PowerGenerator.h"
#include "space/Spaceship.h"
#include "support/TestWorld.h"

namespace spacetest {

inline constexpr int kProjectileLayer = pf::layers::kProjectile;
inline constexpr int kNoCollisionsLayer = pf::layers::kNoCollisions;

struct Ship {
    pf::GameObject* object = nullptr;
    pf::Rigidbody* body = nullptr;
    space::Spaceship* ship = nullptr;
    space::GameUnit* unit = nullptr;
    space::PowerGenerator* generator = nullptr;
    space::DamageShield* shield = nullptr;
};

struct ShipParts {
    bool unit = true;
    bool generator = true;
    bool shield = true;
    float mass = 1;
};

// A ship in free space (no gravity, no drag): a 2 x 1 x 4 box with flight model, unit,
// generator and shield, as the arena's ships are made.
inline Ship makeShip(wpt::TestWorld& w, const std::string& name = "Ship", pf::Vec3 at = {0, 0, 0},
                     ShipParts parts = {}) {
    Ship s;
    s.object = w.object(name);
    s.object->transform().setPosition(at);
    s.body = s.object->addComponent<pf::Rigidbody>();
    s.body->useGravity = false;
    s.body->mass = parts.mass;
    s.body->angularDrag = 0;
    s.object->addComponent<net::NetworkRigidbody>();  // hits and blasts push it
    s.object->addComponent<pf::BoxCollider>()->size = {2, 1, 4};
    if (parts.generator) s.generator = s.object->addComponent<space::PowerGenerator>();
    if (parts.unit) s.unit = s.object->addComponent<space::GameUnit>();
    if (parts.shield) s.shield = w.object("Shield", s.object)->addComponent<space::DamageShield>();
    s.ship = s.object->addComponent<space::Spaceship>();
    return s;
}

}  // namespace spacetest
