/*
 * Drives by pressing keys in the shared input, so the vehicle reacts as it would to a player.
 * While driving is on, update() compares the steering and speed with the wish from aim(), and
 * hold() turns the differences into key presses and releases. held_ records the keys pressed here,
 * so that switching off or disabling the component can let them go.
 */
#include "vehicles/RoadDriver.h"

#include <cmath>

#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "vehicles/CarController.h"

namespace vehicles {

namespace {
// Without this band the left and right keys would keep alternating around the wanted value.
constexpr float kSteerBand = 0.06f;  // steering this close to the wish is left alone
}

RoadDriver::Aim RoadDriver::aim() const {
    Aim a;
    pf::SplineMesh* r = road.get();
    if (!r) return a;
    const pf::Transform& t = transform();
    pf::GameObject* node = closestNode(*r, t.position());
    if (!node) return a;
    const pf::Vec3 here = t.position();
    const pf::Vec3 heading = t.forward();
    // The first node at least lookAhead away and in front, along the chain.
    pf::GameObject* target = node;
    const size_t n = r->nodeList().size();
    // The bound ends the walk after about one trip round the loop when no node is both far enough
    // and in front.
    for (size_t i = 0; i <= n; ++i) {
        const pf::Vec3 to = target->transform().position() - here;
        if (pf::magnitude(to) >= lookAhead && pf::dot(to, heading) > 0) break;
        pf::GameObject* next = r->rightNeighbour(target);
        if (!next) next = r->startNode();
        target = next;
    }
    const pf::Vec3 to = target->transform().position() - here;
    a.headingError = pf::signedAngle(pf::Vec3(heading.x, 0, heading.z), pf::Vec3(to.x, 0, to.z), pf::vec::up);
    // Positive is to the right. With a fullSteerAngle of 30, an error of 15 degrees asks for 0.5,
    // and 30 or more for full lock.
    a.steering = std::clamp(a.headingError / fullSteerAngle, -1.f, 1.f);
    // How sharply the road bends over the next stretch sets the speed.
    pf::GameObject* beyond = r->rightNeighbour(target);
    if (!beyond) beyond = r->startNode();
    const pf::Vec3 d1 = roadDirection(*r, *node), d2 = roadDirection(*r, *beyond);
    const float bend = pf::angle(pf::Vec3(d1.x, 0, d1.z), pf::Vec3(d2.x, 0, d2.z));
    // A straight road gives cruiseSpeed and a 90 degree bend cornerSpeed. With 20 and 8, a 45
    // degree bend gives 14.
    a.speed = pf::lerp(cruiseSpeed, cornerSpeed, bend / 90);
    return a;
}

// A car reports the steering it has actually reached, which lags behind the keys; other vehicles
// are judged by the input axis.
float RoadDriver::currentSteering() const {
    if (const auto* car = getComponent<CarController>()) return car->steering;
    return world().input().getAxis("Horizontal");
}

// Acts only on a change, so it can be called every frame with the wanted state. It releases a key
// only if it pressed it, and with no free slot it does not press at all, as the key could not be
// tracked for release.
void RoadDriver::hold(pf::Key k, bool down) {
    if (k == pf::Key::None) return;
    pf::Key* slot = nullptr;
    for (pf::Key& h : held_)
        if (h == k) slot = &h;
    if (down && !slot) {
        for (pf::Key& h : held_)
            if (h == pf::Key::None) {
                h = k;
                world().input().press(k);
                return;
            }
    } else if (!down && slot) {
        *slot = pf::Key::None;
        world().input().release(k);
    }
}

void RoadDriver::releaseAll() {
    for (pf::Key& h : held_)
        if (h != pf::Key::None) {
            world().input().release(h);
            h = pf::Key::None;
        }
}

void RoadDriver::onDisable() { releaseAll(); }

void RoadDriver::update() {
    pf::Input& in = world().input();
    if (in.getKeyDown(toggleKey)) {
        driving = !driving;
        if (!driving) releaseAll();
    }
    if (!driving) return;
    if (!road) road = findRoad(*this);
    if (!complaints_.need(*this, "road", bool(road))) return;
    const Aim a = aim();
    const pf::Key left = pf::keyFromName(leftKey), right = pf::keyFromName(rightKey);
    const float now = currentSteering();
    hold(right, now < a.steering - kSteerBand);
    hold(left, now > a.steering + kSteerBand);
    const auto* body = getComponent<pf::Rigidbody>();
    const float speed = body ? pf::dot(body->velocity(), transform().forward()) : 0.f;
    hold(pf::keyFromName(throttleKey), speed < a.speed);
    // Between the wanted speed and brakeMargin above it neither key is held and the car coasts:
    // with 15 and 2, it brakes only above 17. minBrakeSpeed keeps the brake key up at low speed,
    // because a brake request at a standstill makes an automatic gearbox select reverse.
    hold(pf::keyFromName(brakeKey), speed > a.speed + brakeMargin && speed > minBrakeSpeed);
}

void RoadDriver::describe(pf::ClassBuilder<RoadDriver>& c) {
    c.field("road", &RoadDriver::road);
    c.field("throttleKey", &RoadDriver::throttleKey);
    c.field("brakeKey", &RoadDriver::brakeKey);
    c.field("leftKey", &RoadDriver::leftKey);
    c.field("rightKey", &RoadDriver::rightKey);
    c.field("toggleKey", &RoadDriver::toggleKey);
    c.field("driving", &RoadDriver::driving);
    c.field("lookAhead", &RoadDriver::lookAhead);
    c.field("fullSteerAngle", &RoadDriver::fullSteerAngle);
    c.field("cruiseSpeed", &RoadDriver::cruiseSpeed);
    c.field("cornerSpeed", &RoadDriver::cornerSpeed);
    c.field("brakeMargin", &RoadDriver::brakeMargin);
    c.field("minBrakeSpeed", &RoadDriver::minBrakeSpeed);
}

}  // namespace vehicles
