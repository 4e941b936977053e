#pragma once
// A progress bar of a power generator's reserve (the generator of the local player's shield
// when none is set). Its colour follows `colors` at a point between the generator's
// effectiveness and its fill: effectiveness + 0.65 * (fill - effectiveness).
#include <vector>

#include "platform/Math.h"
#include "ui/SGProgressBar.h"

namespace space {
class PowerGenerator;
}

namespace ui {

class SGPowerBar : public SGProgressBar {
public:
    pf::Ref<space::PowerGenerator> generator;
    std::vector<pf::Color> colors;

    void OnUpdate() override;
    void OnChange() override;
    static void describe(pf::ClassBuilder<SGPowerBar>& c);
};

}  // namespace ui
