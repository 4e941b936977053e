#pragma once
// The arena's camera: rides behind and above the player's ship, looking past it, and shakes
// with the chase camera's shared rumble (which ship collisions raise). When the ship is gone
// it stays where it was, looking at where the ship died.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space::arena {

class ArenaCamera : public pf::Component {
public:
    float distance = 14;  // m behind the ship
    float height = 4;     // m above it
    float lookAhead = 25; // m past it
    float follow = 6;     // how fast position and view catch up (per second)

    void start() override;
    bool place();
    static void describe(pf::ClassBuilder<ArenaCamera>& c);

private:
    pf::Vec3 mLook{0, 0, 0};
    bool mPlaced = false;
};

}  // namespace space::arena
