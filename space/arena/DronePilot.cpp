#include "space/arena/DronePilot.h"

#include <cmath>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/GameFaction.h"
#include "space/HeatSource.h"
#include "space/Networking.h"
#include "space/Spaceship.h"
#include "space/Weapon.h"
#include "space/arena/Steering.h"
#include "space/core/Tools.h"

namespace space::arena {

void DronePilot::start() {
    if (!networking::isMine(this)) {
        world().destroy(this);
        return;
    }
    mShip = getComponent<Spaceship>();
    for (auto* w : gameObject().getComponentsInChildren<Weapon>()) mGuns.emplace_back(w);
    // Drones set out round their circle from where they stand.
    const pf::Vec3 from = transform().position() - centre;
    mPhase = std::atan2(from.z, from.x);
}

void DronePilot::pickTarget() {
    const GameFaction* mine = Tools::FindInParents<GameFaction>(&transform());
    const pf::Vec3 here = transform().position();
    HeatSource* best = nullptr;
    float bestDistance = engageRange;
    for (const auto& r : HeatSource::mList(world())) {
        HeatSource* h = r.get();
        if (!h || h->destroyRequested() || &h->transform() == &transform()) continue;
        const GameFaction* theirs = Tools::FindInParents<GameFaction>(&h->transform());
        if (!theirs || (mine && theirs->factionID == mine->factionID)) continue;
        const float d = pf::distance(here, h->transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = h;
        }
    }
    target = best;
}

void DronePilot::update() {
    Spaceship* ship = mShip.get();
    if (!ship) return;
    const float now = float(world().time.time);
    if (now >= mNextLook) {
        mNextLook = now + retarget;
        pickTarget();
    }
    const pf::Transform& me = transform();
    if (HeatSource* h = target.get()) {
        const pf::Vec3 aim = h->transform().position();
        ship->setTurningInput(turnTowards(me, aim, gain));
        const float off = angleOff(me, aim);
        const float d = pf::distance(me.position(), aim);
        ship->setMoveInput({0, 0, off > 60 || d < 25 ? 0.f : attack});
        if (pf::distance(me.position(), aim) < fireRange && angleOff(me, aim) < fireCone)
            for (auto& w : mGuns)
                if (Weapon* gun = w.get()) gun->Fire();
        return;
    }
    // A point a little ahead on the circle, so the drone keeps going round.
    const float a = mPhase + now * 2 * pf::kPi / std::max(1.f, orbitPeriod) + 0.4f;
    const pf::Vec3 waypoint = centre + pf::Vec3(std::cos(a), 0.25f * std::sin(2 * a), std::sin(a)) * orbitRadius;
    ship->setTurningInput(turnTowards(me, waypoint, gain));
    ship->setMoveInput({0, 0, cruise});
}

void DronePilot::describe(pf::ClassBuilder<DronePilot>& c) {
    c.field("centre", &DronePilot::centre);
    c.field("orbitRadius", &DronePilot::orbitRadius);
    c.field("orbitPeriod", &DronePilot::orbitPeriod);
    c.field("cruise", &DronePilot::cruise);
    c.field("attack", &DronePilot::attack);
    c.field("engageRange", &DronePilot::engageRange);
    c.field("fireRange", &DronePilot::fireRange);
    c.field("fireCone", &DronePilot::fireCone);
    c.field("gain", &DronePilot::gain);
    c.field("retarget", &DronePilot::retarget);
}

}  // namespace space::arena
