/*
 * Turns incoming damage into a power demand on a generator and shows the shield through its
 * material's alpha. OnAbsorbDamage records the hit time, which update reads to fade the flash.
 */
#include "space/DamageShield.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "space/PowerGenerator.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"

namespace space {

float DamageShield::OnAbsorbDamage(float damage) {
    mHitTime = float(world().time.time);
    PowerGenerator* g = generator.get();
    if (!g) return damage;
    // The result of DrainPower is converted back into damage and passes through. Ten damage at 2
    // power each asks for 20; a result of 6 lets 3 through. The test above it also rules out
    // division by zero.
    if (powerPerDamage > 0) return g->DrainPower(powerPerDamage * damage) / powerPerDamage;
    return damage;
}

void DamageShield::start() {
    if (!generator) generator = Tools::FindInParents<PowerGenerator>(&transform());
    mRen = getComponent<pf::Renderer>();
    if (pf::Renderer* r = mRen.get()) mMat = r->material();
    mShip = Tools::FindInParents<Spaceship>(&transform());
}

void DamageShield::update() {
    pf::Renderer* r = mRen.get();
    PowerGenerator* g = generator.get();
    if (!g) {
        mAlpha = 0;
        if (r) r->setEnabled(false);
        return;
    }
    const float now = float(world().time.time);
    const Spaceship* ship = mShip.get();
    const float brake = ship ? std::max(0.f, -ship->movement().z) : 0.f;
    const float flash = 1 - pf::clamp01((now - mHitTime) * 2);
    // With brake 0.8, a hit 0.25 s ago (flash 0.5) and effectiveness 0.5, alpha is 0.4.
    mAlpha = std::max(brake, flash) * g->effectiveness();
    if (mMat) {
        pf::Color c = mMat->color();
        c.a = mAlpha;
        mMat->setColor(c);
    }
    if (r) r->setEnabled(mAlpha > 0.001f);
}

void DamageShield::describe(pf::ClassBuilder<DamageShield>& c) {
    c.field("powerPerDamage", &DamageShield::powerPerDamage);
    c.field("generator", &DamageShield::generator);
}

}  // namespace space
