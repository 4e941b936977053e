/*
 * Moves an object round a closed list of waypoints. start() puts it on the first one; update()
 * then switches to the next waypoint on arrival and steps towards it. Both first ask ready(), so a
 * single unset waypoint stops the whole patrol.
 */
#include "flow/Petrol.h"

#include "platform/Math.h"
#include "platform/World.h"

namespace flow {

bool Petrol::ready() {
    if (!missing_.check(*this, "petrolPoints", !petrolPoints.empty())) return false;
    // Waypoints are checked on each update, since one may be destroyed during play; each index is
    // logged once.
    for (size_t i = 0; i < petrolPoints.size(); ++i)
        if (!petrolPoints[i]) {
            missing_.once(*this, "petrolPoints:" + std::to_string(i),
                          "waypoint " + std::to_string(i) + " of petrolPoints is not set; it does nothing");
            return false;
        }
    return true;
}

void Petrol::start() {
    if (!ready()) return;
    transform().setPosition(petrolPoints[0]->transform().position());
    // Overrides a currentPoint set in the level data.
    currentPoint = 0;
}

void Petrol::update() {
    if (!ready()) return;
    const int n = int(petrolPoints.size());
    if (currentPoint < 0 || currentPoint >= n) currentPoint = 0;  // set out of range from outside
    pf::Transform& t = transform();
    if (pf::approx(t.position(), petrolPoints[size_t(currentPoint)]->transform().position())) {
        ++currentPoint;
        if (currentPoint >= n) currentPoint = 0;
    }
    // Read after the switch, so the arrival frame already moves towards the next waypoint.
    pf::Vec3 target = petrolPoints[size_t(currentPoint)]->transform().position();
    t.setPosition(pf::moveTowards(t.position(), target, moveSpeed * world().time.dt()));
}

void Petrol::describe(pf::ClassBuilder<Petrol>& c) {
    c.field("petrolPoints", &Petrol::petrolPoints);
    c.field("moveSpeed", &Petrol::moveSpeed);
    c.field("currentPoint", &Petrol::currentPoint);
}

}  // namespace flow
