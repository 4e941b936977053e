#pragma once
// A shield: absorbs damage by draining the generator (powerPerDamage energy a point), so
// what passes depends on the reserve and its effectiveness. It flashes for half a second when
// hit and shows while its ship brakes; without a generator it passes everything and stays
// invisible.
#include "platform/Material.h"
#include "platform/Ref.h"
#include "space/DamageReduction.h"

namespace pf {
class Renderer;
}

namespace space {

class PowerGenerator;
class Spaceship;

class DamageShield : public DamageReduction {
public:
    float powerPerDamage = 2;
    pf::Ref<PowerGenerator> generator;  // none: the nearest one on or above the shield

    pf::Ref<pf::Renderer> mRen;
    pf::MaterialPtr mMat;  // the renderer's own copy
    pf::Ref<Spaceship> mShip;
    float mHitTime = 0;  // game time of the last absorbed hit

    // The shield's opacity this frame (what the material's alpha is set to).
    float alpha() const { return mAlpha; }

    float OnAbsorbDamage(float damage) override;
    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<DamageShield>& c);

private:
    float mAlpha = 0;
};

}  // namespace space
