/*
 * Takes the generator's fill as the bar's length in OnUpdate(); the base class calls OnChange() to
 * recolour the sprite only when that length changes, so a change of effectiveness alone leaves the
 * colour as it was.
 */
#include "ui/SGPowerBar.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/DamageShield.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "ui/SGHealthBar.h"
#include "ui/SGSprite.h"

namespace ui {

void SGPowerBar::OnUpdate() {
    // Tried again each frame until the player has a shield with a generator.
    if (!generator) {
        if (space::DamageShield* shield = space::Player::of(world()).shield.get()) generator = shield->generator;
    }
    const space::PowerGenerator* g = generator.get();
    factor = g ? g->powerPercent() : 0.f;
}

void SGPowerBar::OnChange() {
    const space::PowerGenerator* g = generator.get();
    if (!g) return;
    const float e = g->effectiveness();
    // Effectiveness 0.4 and fill 0.8 give 0.66.
    tintSprite(mSprite.get(), colors, e + 0.65f * (factor - e));
}

void SGPowerBar::describe(pf::ClassBuilder<SGPowerBar>& c) {
    c.field("generator", &SGPowerBar::generator);
    c.field("colors", &SGPowerBar::colors);
}

}  // namespace ui
