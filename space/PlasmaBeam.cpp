/*
 * Drives a bolt's look from its lifetime and resolves its first hit on the owning peer. Start
 * caches the fired object, material and ownership that the later calls use. A hit runs in a fixed
 * order: explosion or push, report to the listeners, damage, then removal.
 */
#include "space/PlasmaBeam.h"

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/MeshRenderer.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/CombatEvents.h"
#include "space/Explosive.h"
#include "space/FiredObject.h"
#include "space/GameUnit.h"
#include "space/Networking.h"
#include "space/core/Tools.h"

namespace space {

void PlasmaBeam::start() {
    mFo = getComponent<FiredObject>();
    mRen = getComponentInChildren<pf::Renderer>();
    if (pf::Renderer* r = mRen.get()) {
        mMat = r->material();
        if (mMat) mMat->setColor(color);
    }
    mIsMine = networking::isMine(this);
}

void PlasmaBeam::update() {
    // Without a fired object the life stays at 0, so the bolt remains opaque at its first size.
    const float t = mFo ? mFo->lifetime() : 0.f;
    if (mMat) {
        pf::Color c = color;
        // Replaces the alpha of the configured color: halfway through its life the bolt is still
        // at 0.75.
        c.a = 1 - t * t;
        mMat->setColor(c);
    }
    transform().setLocalScale(pf::vec::one * sizeCurve.evaluate(t));
}

void PlasmaBeam::onTriggerEnter(pf::Collider& other) {
    if (mSpent || !mIsMine || gameObject().destroyRequested()) return;
    // Set before any effect, because further contacts can arrive before the requested removal
    // takes place.
    mSpent = true;
    pf::Rigidbody* hitBody = Tools::FindInParents<pf::Rigidbody>(&other.transform());
    Explosive* charge = hitBody ? hitBody->getComponent<Explosive>() : nullptr;
    if (charge) {
        charge->Explode();
    } else if (auto* own = getComponent<pf::Rigidbody>(); own && hitBody) {
        // Scenery without a body has nothing to push.
        networking::addForceAtPosition(hitBody, own->velocity() * own->mass * forceOnCollision, transform().position());
    }
    GameUnit* unit = Tools::FindInParents<GameUnit>(&other.transform());
    if (CombatEvents* events = CombatEvents::find(world())) {
        // Listeners hear of hits on scenery too, with no unit and zero damage. They run before
        // ApplyDamage, so they find the unit as it was before this bolt's damage.
        const CombatEvents::Hit hit{mFo ? mFo->mShooter : pf::Ref<GameUnit>(), unit, unit ? damageOnHit : 0.f};
        for (auto& f : events->onHit) f(hit);
    }
    if (unit) unit->ApplyDamage(damageOnHit);
    networking::destroy(&gameObject());
}

void PlasmaBeam::describe(pf::ClassBuilder<PlasmaBeam>& c) {
    c.field("damageOnHit", &PlasmaBeam::damageOnHit);
    c.field("forceOnCollision", &PlasmaBeam::forceOnCollision);
    c.field("color", &PlasmaBeam::color);
    c.field("sizeCurve", &PlasmaBeam::sizeCurve);
}

}  // namespace space
