#pragma once
// Turns a ship's collisions into hull damage (twice the impact speed), navigation outages
// (0.1 s per m/s above 15) and, for the player's ship, camera shake. Kept only on the peer
// that flies the ship.
#include <memory>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
struct Collision;
}  // namespace pf

namespace space {

class Spaceship;

class ShipCollisionReaction : public pf::Component {
public:
    pf::Ref<Spaceship> mSc;

    void OnSpaceshipCollision(std::shared_ptr<const pf::Collision> collision);

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<ShipCollisionReaction>& c);
};

}  // namespace space
