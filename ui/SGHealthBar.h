#pragma once
// A progress bar of a unit's health (the local player's unit when none is set), coloured
// along `colors` from empty to full. Without a unit it reads empty.
#include <vector>

#include "platform/Math.h"
#include "ui/SGProgressBar.h"

namespace space {
class GameUnit;
}

namespace ui {

class SGHealthBar : public SGProgressBar {
public:
    pf::Ref<space::GameUnit> unit;
    std::vector<pf::Color> colors;

    void OnUpdate() override;
    void OnChange() override;
    static void describe(pf::ClassBuilder<SGHealthBar>& c);
};

// Sets the sprite's red, green and blue from the gradient at g; alpha stays.
void tintSprite(SGSprite* sprite, const std::vector<pf::Color>& colors, float g);

}  // namespace ui
