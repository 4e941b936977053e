/*
 * Steers a drone by feeding turning and forward inputs to its Spaceship each frame. start() caches
 * the ship, guns and path sampler; update() then looks for a target at intervals. With a target it
 * chases and fires; without one it flies towards the point waypoint() gives.
 */
#include "space/arena/DronePilot.h"

#include <algorithm>
#include <cmath>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/GameFaction.h"
#include "space/HeatSource.h"
#include "space/Networking.h"
#include "space/SampleOverTime.h"
#include "space/Spaceship.h"
#include "space/Weapon.h"
#include "space/arena/Steering.h"
#include "space/core/Tools.h"

namespace space::arena {

void DronePilot::start() {
    if (!networking::isMine(this)) {
        // Peers that don't own the drone drop this component, so only one peer steers and fires.
        world().destroy(this);
        return;
    }
    mShip = getComponent<Spaceship>();
    for (auto* w : gameObject().getComponentsInChildren<Weapon>()) mGuns.emplace_back(w);
    if (pf::GameObject* p = path.get()) mPath = p->getComponent<SampleOverTime>();
    // Drones set out round their circle from where they stand.
    const pf::Vec3 from = transform().position() - centre;
    mPhase = std::atan2(from.z, from.x);
}

void DronePilot::pickTarget() {
    const GameFaction* mine = Tools::FindInParents<GameFaction>(&transform());
    const pf::Vec3 here = transform().position();
    HeatSource* best = nullptr;
    // Starting from engageRange makes it the limit as well as the distance to beat; with nothing
    // nearer, target is cleared.
    float bestDistance = engageRange;
    for (const auto& r : HeatSource::mList(world())) {
        HeatSource* h = r.get();
        if (!h || h->destroyRequested() || &h->transform() == &transform()) continue;
        const GameFaction* theirs = Tools::FindInParents<GameFaction>(&h->transform());
        // Heat sources without a faction are never targets, while a drone without one takes on any
        // faction.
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
        // No thrust while the target is over 60 degrees off the nose or nearer than 25 m, so the
        // drone turns before it closes and doesn't press on into its prey.
        ship->setMoveInput({0, 0, off > 60 || d < 25 ? 0.f : attack});
        if (pf::distance(me.position(), aim) < fireRange && angleOff(me, aim) < fireCone)
            for (auto& w : mGuns)
                if (Weapon* gun = w.get()) gun->Fire();
        return;
    }
    const pf::Vec3 goal = waypoint(now);
    ship->setTurningInput(turnTowards(me, goal, gain));
    float forward = cruise;
    // Behind the path's object it eases off as it closes, so it follows rather than overtakes.
    if (mPath) forward = std::clamp(pf::distance(me.position(), goal) / std::max(1.f, pathLead), 0.1f, attack);
    ship->setMoveInput({0, 0, forward});
}

pf::Vec3 DronePilot::waypoint(float now) {
    if (SampleOverTime* p = mPath.get()) {
        // A finished path is built again here, which is what makes the patrol repeat.
        if (p->mPos.isValid() && now >= p->mPos.endTime()) p->build();
        return p->transform().position();
    }
    // A point a little ahead on the circle, so the drone keeps going round.
    const float a = mPhase + now * 2 * pf::kPi / std::max(1.f, orbitPeriod) + 0.4f;
    // The sin(2a) term makes the drone rise and dip twice a lap, by up to a quarter of the radius.
    return centre + pf::Vec3(std::cos(a), 0.25f * std::sin(2 * a), std::sin(a)) * orbitRadius;
}

void DronePilot::describe(pf::ClassBuilder<DronePilot>& c) {
    c.field("centre", &DronePilot::centre);
    c.field("path", &DronePilot::path);
    c.field("pathLead", &DronePilot::pathLead);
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
