/*
 * Switches blur and glow on while the object's trigger sphere touches colliders on the water
 * layer. The trigger callbacks only keep the list of touched colliders and start Switch, which
 * decides a frame later from what the list holds then. Deciding from the list and not from the
 * event keeps the effects steady when one volume is left as another is entered.
 */
#include "hero/UnderWaterFX.h"

#include <algorithm>

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/ScreenEffects.h"
#include "platform/World.h"

namespace hero {

void UnderWaterFX::start() {
    bE = getComponent<pf::BlurEffect>();
    gE = getComponent<pf::GlowEffect>();
    sC = getComponent<pf::SphereCollider>();
    const std::string where = "UnderWaterFX on \"" + gameObject().name + "\": ";
    if (pf::BlurEffect* b = bE.get()) b->setEnabled(false);
    else pf::log::error(where + "no blur effect on the object; nothing to blur under water");
    if (pf::GlowEffect* g = gE.get()) {
        g->setEnabled(false);
        g->glowIntensity = 0;
    } else {
        pf::log::error(where + "no glow effect on the object; no glow under water");
    }
    if (pf::SphereCollider* s = sC.get()) {
        s->radius = sphereRadius;
        s->isTrigger = true;
    } else {
        pf::log::error(where + "no sphere collider on the object; the camera cannot sense the water");
    }
    // Kinematic, so that physics forces do not move the object while its trigger still reports
    // contacts.
    if (auto* body = getComponent<pf::Rigidbody>()) body->isKinematic = true;
    else pf::log::error(where + "no rigid body on the object; the camera cannot sense the water");
    gameObject().setLayer(waterLayer);
}

void UnderWaterFX::onTriggerEnter(pf::Collider& other) {
    if (other.gameObject().layer() != waterLayer) return;
    auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.collider.get() == &other; });
    // Contacts are counted per collider: after two enters, the first exit leaves 1 and the entry
    // stays.
    if (it != inside_.end()) ++it->contacts;
    else inside_.push_back({pf::Ref<pf::Collider>(&other), 1});
    startRoutine(Switch());
}

void UnderWaterFX::onTriggerExit(pf::Collider& other) {
    if (other.gameObject().layer() != waterLayer) return;
    auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.collider.get() == &other; });
    // An exit for a collider that prune has already removed changes nothing and starts no switch.
    if (it == inside_.end()) return;
    if (--it->contacts <= 0) inside_.erase(it);
    startRoutine(Switch());
}

void UnderWaterFX::prune() {
    std::erase_if(inside_, [](const Inside& i) {
        const pf::Collider* c = i.collider.get();
        return !c || c->destroyRequested() || !c->isActiveAndEnabled();
    });
}

// Applies the same test as prune without changing the list, because a dead entry can stay in it
// until the next Switch runs.
bool UnderWaterFX::underWater() const {
    return std::any_of(inside_.begin(), inside_.end(), [](const Inside& i) {
        const pf::Collider* c = i.collider.get();
        return c && !c->destroyRequested() && c->isActiveAndEnabled();
    });
}

// Several of these may run in one frame; the enabled checks make the later ones do nothing.
// Without a blur effect the glow is not switched either, as the blur's state stands for both.
pf::Routine UnderWaterFX::Switch() {
    co_await pf::nextFrame();
    prune();
    pf::BlurEffect* b = bE.get();
    pf::GlowEffect* g = gE.get();
    if (!b) co_return;
    if (!inside_.empty()) {
        if (!b->enabled()) {
            b->setEnabled(true);
            if (g && !g->enabled()) g->setEnabled(true);
        }
    } else if (b->enabled()) {
        b->setEnabled(false);
        if (g && g->enabled()) g->setEnabled(false);
    }
}

void UnderWaterFX::describe(pf::ClassBuilder<UnderWaterFX>&) {}

}  // namespace hero
