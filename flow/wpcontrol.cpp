/*
 * Keeps one instantiated weapon under the hand and swaps it when the mapped choice differs from
 * heldIndex_. start() and update() both go through hold(), which checks everything before it
 * removes the old weapon.
 */
#include "flow/wpcontrol.h"

#include "flow/ButtonInterface.h"
#include "flow/ShowcaseTypes.h"
#include "flow/wpgroup.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace flow {

void wpcontrol::hold(int index) {
    if (!missing_.check(*this, {{"weaponGroup", bool(weaponGroup)}, {"weaponHand", bool(weaponHand)}})) return;
    const auto& weapons = weaponGroup->weapons;
    // Tested before the old weapon goes, so a bad index leaves the hand as it was. A negative
    // index becomes a huge size_t and fails the bounds test.
    if (size_t(index) >= weapons.size() || !world().scenes().hasTemplate(weapons[size_t(index)].name)) {
        missing_.once(*this, "weapon:" + std::to_string(index),
                      "weaponGroup has no weapon template " + std::to_string(index) + "; the hand stays as it is");
        return;
    }
    if (pf::GameObject* old = currentweapon.get()) {
        // Detached first, so the hand loses this child without depending on when destroy()
        // completes.
        old->transform().setParent(nullptr);
        world().destroy(old);
    }
    pf::Transform& hand = weaponHand->transform();
    currentweapon = world().scenes().instantiate(weapons[size_t(index)], hand.position(), hand.rotation(),
                                                 weaponHand.get());
    // A failed copy records -1, and update() tries weapon 0 again.
    heldIndex_ = currentweapon ? index : -1;
}

void wpcontrol::start() { hold(0); }

// An empty hand gets weapon 0 whatever the choice; with choice 2, the next update sees 2 against 0
// and swaps.
void wpcontrol::update() {
    if (!missing_.check(*this, "buttonInterface", bool(buttonInterface))) return;
    // Replaced only when the choice changes: every frame would look the same and churn objects.
    if (!currentweapon) hold(0);
    else if (const int wanted = weaponIndex(buttonInterface->wpIndex); wanted != heldIndex_) hold(wanted);
}

void wpcontrol::describe(pf::ClassBuilder<wpcontrol>& c) {
    c.field("buttonInterface", &wpcontrol::buttonInterface);
    c.field("weaponGroup", &wpcontrol::weaponGroup);
    c.field("weaponHand", &wpcontrol::weaponHand);
    c.field("currentweapon", &wpcontrol::currentweapon);
}

}  // namespace flow
