/*
 * Follows a vehicle's progress through one marker, nextNode, compared in each physics step with
 * the road node nearest to the vehicle. Reaching it or a few nodes past it moves the marker on,
 * and crossing node 0 on the way closes a lap. Top speed, skid time and lap time are updated
 * first, so they keep counting when the progress check returns early.
 */
#include "vehicles/LapCounter.h"

#include <cmath>

#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "vehicles/CarController.h"

namespace vehicles {

void LapCounter::start() {
    if (!road) road = findRoad(*this);
}

void LapCounter::fixedUpdate() {
    if (!road) road = findRoad(*this);
    auto* body = getComponent<pf::Rigidbody>();
    if (!complaints_.need(*this, "road", bool(road)) || !complaints_.need(*this, "rigidbody", body != nullptr)) return;
    const float dt = world().time.dt();
    const pf::Vec3 v = body->velocity();
    topSpeed = std::max(topSpeed, pf::magnitude(v));
    const auto* car = getComponent<CarController>();
    const float slip = car ? std::fabs(car->slipVelo()) : std::fabs(pf::dot(v, transform().right()));
    if (slip >= kSkidSpeed) skidTime += dt;
    if (started_) lapTime += dt;

    const auto nodes = road->nodeList();
    const int n = int(nodes.size());
    pf::GameObject* here = closestNode(*road, transform().position());
    if (!here || n < 2) return;
    const int at = road->indexOf(here);
    if (nextNode < 0 || nextNode >= n) {
        // Placed on the grid: the node it stands at counts as passed, the start node included.
        nextNode = (at + 1) % n;
        if (at == 0) started_ = true;
        return;
    }
    // Steps past the expected node, counted round the loop. With 10 nodes and nextNode 9, standing
    // at node 1 gives 2, which is accepted; standing at node 8 gives 9, which is refused.
    const int ahead = (at - nextNode + n) % n;
    if (ahead > kMaxSkip) return;  // behind, or cutting across
    // Walks the skipped nodes too, so jumping from 9 to 1 still finds node 0 and counts the lap.
    for (int k = 0; k <= ahead; ++k) {
        if ((nextNode + k) % n != 0) continue;
        // Passed the start node: a lap ends (after the first pass, which starts the clock).
        if (started_) {
            ++laps;
            lastLapTime = lapTime;
            if (bestLapTime < 0 || lapTime < bestLapTime) bestLapTime = lapTime;
        }
        started_ = true;
        lapTime = 0;
    }
    nextNode = (at + 1) % n;
}

void LapCounter::describe(pf::ClassBuilder<LapCounter>& c) {
    c.field("road", &LapCounter::road);
    c.field("laps", &LapCounter::laps);
    c.field("lapTime", &LapCounter::lapTime);
    c.field("lastLapTime", &LapCounter::lastLapTime);
    c.field("bestLapTime", &LapCounter::bestLapTime);
    c.field("topSpeed", &LapCounter::topSpeed);
    c.field("skidTime", &LapCounter::skidTime);
    c.field("nextNode", &LapCounter::nextNode);
}

}  // namespace vehicles
