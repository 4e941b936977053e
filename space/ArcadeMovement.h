#pragma once
// Moves and tilts an object inside a small box by where the pointer is on the screen: the
// object follows the pointer (responsiveness) and leans by how far it lags behind
// (turnSensitivity). A simpler controller than a flight model, for rail-style ships and
// drones' hulls.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class ArcadeMovement : public pf::Component {
public:
    float screenArea = 0.4f;        // share of the screen size that is a full deflection
    float responsiveness = 10;      // how fast the position follows
    float turnSensitivity = 10;     // how fast the tilt follows
    pf::Vec2 movementDistance{1, 1};  // local offset at full deflection
    pf::Vec3 turnDegrees{30, 30, 30};  // tilt at full turn

    pf::Vec2 mInput{0, 0};
    pf::Vec2 mTurn{0, 0};

    void update() override;
    static void describe(pf::ClassBuilder<ArcadeMovement>& c);
};

}  // namespace space
