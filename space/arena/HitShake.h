#pragma once
// Shakes the chase camera when the player's ship is hit: every blow that reaches the player's
// unit adds to the shared rumble in proportion to its damage (ship collisions add their own).
// Listens to the fight's events once per world, from the first one made.
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space::arena {

class HitShake : public pf::Component {
public:
    float rumblePerDamage = 0.012f;  // a bolt of 10 shakes by about 3 degrees for a tenth of a second
    float mostPerHit = 0.3f;         // no single blow adds more

    void awake() override;
    static void describe(pf::ClassBuilder<HitShake>& c);
};

}  // namespace space::arena
