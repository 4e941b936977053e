#pragma once
// A protection layer of a unit: what reaches it of a hit, it may absorb. A unit's layers meet
// damage from the highest `layer` down.
//
//   class Armour : public space::DamageReduction {
//       float OnAbsorbDamage(float damage) override { return damage * 0.5f; }
//   };
#include <cstdint>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class DamageReduction : public pf::Component {
public:
    int32_t layer = 0;  // order against incoming damage, highest first

    // Given the damage that reaches this layer, the damage that passes through it. Called
    // only by the owning unit.
    virtual float OnAbsorbDamage(float damage) = 0;

    static void describe(pf::ClassBuilder<DamageReduction>& c);
};

}  // namespace space
