/*
 * Feeds a unit's health into the bar's factor in OnUpdate, and colours the bar's sprite from that
 * factor in OnChange.
 */
#include "ui/SGHealthBar.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/GameUnit.h"
#include "space/Player.h"
#include "ui/SGSprite.h"

namespace ui {

void tintSprite(SGSprite* sprite, const std::vector<pf::Color>& colors, float g) {
    // With no colours given the sprite keeps its own.
    if (!sprite || colors.empty()) return;
    const pf::Color c = gradientColor(colors, g);
    sprite->color = {c.r, c.g, c.b, sprite->color.a};
}

void SGHealthBar::OnUpdate() {
    // Tried again on each update while the reference is empty, so the player's unit may appear
    // after the bar.
    if (!unit) {
        if (space::GameUnit* mine = space::Player::of(world()).unit.get()) unit = mine;
    }
    const space::GameUnit* u = unit.get();
    factor = u ? u->healthPercent() : 0.f;
}

void SGHealthBar::OnChange() { tintSprite(mSprite.get(), colors, factor); }

void SGHealthBar::describe(pf::ClassBuilder<SGHealthBar>& c) {
    c.field("unit", &SGHealthBar::unit);
    c.field("colors", &SGHealthBar::colors);
}

}  // namespace ui
