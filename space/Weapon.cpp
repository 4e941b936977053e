/*
 * Resolves the template's FiredObject on demand and keeps the reference, so cool-down, cost and
 * speed can be read before a shot exists.
 */
#include "space/Weapon.h"

#include "platform/Log.h"
#include "platform/World.h"
#include "space/FiredObject.h"

namespace space {

FiredObject* Weapon::firedObject() {
    // A reference that has gone null falls through to a fresh lookup.
    if (FiredObject* fo = mFo.get()) return fo;
    pf::GameObject* proto = prefab ? world().scenes().templatePrototype(prefab) : nullptr;
    FiredObject* fo = proto ? proto->getComponent<FiredObject>() : nullptr;
    if (!fo) {
        pf::log::error("Weapon's prefab must have a FiredObject script attached to it");
        return nullptr;
    }
    mFo = fo;
    return fo;
}

void Weapon::describe(pf::ClassBuilder<Weapon>& c) {
    c.field("prefab", &Weapon::prefab);
    c.field("group", &Weapon::group);
}

}  // namespace space
