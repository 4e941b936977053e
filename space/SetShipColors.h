#pragma once
// Colours a ship's thrusters at start: every particle animator on or under the object (inactive
// ones too) takes `thrusters` as its colour animation, and every light there takes `lightColor`
// and `intensity`.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SetShipColors : public pf::Component {
public:
    std::vector<pf::Color> thrusters = std::vector<pf::Color>(5, pf::Color(0, 0, 0, 0));
    pf::Color lightColor = pf::Color::white();
    float intensity = 1;

    void start() override;

    static void describe(pf::ClassBuilder<SetShipColors>& c);
};

}  // namespace space
