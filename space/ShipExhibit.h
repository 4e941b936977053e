#pragma once
// A gentle display sway for a ship on show: slow sines on pitch (0.75 degrees) and roll
// (1.5 degrees), from random phases.
#include "platform/Component.h"
#include "platform/Math.h"

namespace space {

class ShipExhibit : public pf::Component {
public:
    pf::Transform* mTrans = nullptr;
    pf::Vec2 mOffset{0, 0};  // random phases, 0..10
    pf::Vec2 mTime{0, 0};

    void start() override;
    void update() override;
};

}  // namespace space
