/*
 * Moves a kart by pushing and turning its body directly, with no wheel model. In each physics step
 * a bot or a player sets the throttle and turn axes, and one shared tail applies them, so both
 * drive under the same rules. The nearest road node is looked up first because the bot starts from
 * it and respawn() returns to it.
 */
#include "vehicles/KartScript.h"

#include <cmath>

#include "platform/AudioSource.h"
#include "platform/Input.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace vehicles {

void KartScript::start() { _roadSpline = findRoad(*this); }

// Closes the road into a loop: after the last node, or for a null node, it gives the start node.
// It uses _roadSpline unchecked, so call it only when there is a road.
pf::GameObject* KartScript::followOn(pf::GameObject* node) const {
    pf::GameObject* next = node ? _roadSpline->rightNeighbour(node) : nullptr;
    return next ? next : _roadSpline->startNode();
}

void KartScript::fixedUpdate() {
    auto* body = getComponent<pf::Rigidbody>();
    if (!complaints_.need(*this, "rigidbody", body != nullptr)) return;
    const float dt = world().time.dt();
    pf::Transform& t = transform();
    const bool haveRoad = bool(_roadSpline);
    _closestNode = haveRoad ? closestNode(*_roadSpline, t.position()) : nullptr;
    const float speed = pf::magnitude(body->velocity());

    if (controlType == ControlType::Bot && complaints_.need(*this, "_roadSpline", haveRoad)) {
        if (!_currentNode) _currentNode = _closestNode;
        if (!_nextNode) _nextNode = followOn(_currentNode.get());
        if (_nextNode && pf::distance(t.position(), _nextNode->transform().position()) < kNodeReach) {
            _currentNode = _nextNode;
            _nextNode = followOn(_currentNode.get());
        }
        if (_currentNode && _nextNode) {
            const pf::Vec3 d = _nextNode->transform().position() - _currentNode->transform().position();
            // The angle is taken to the line from the current node to the next, not to the next
            // node itself, so the bot steers parallel to the road and does not home in on its
            // middle.
            const float alpha = pf::wrapAngle180(pf::eulerAngles(pf::fromToRotation(t.forward(), d)).y);
            const float turnTo = alpha > kAimAngle ? 1.f : alpha < -kAimAngle ? -1.f : 0.f;
            // Both axes ease towards their goal. In a 0.02 s step the turn covers 2% of the gap
            // and the throttle 4%; facing 90 degrees or more off the road lets the throttle fade.
            _turnAxis = pf::lerp(_turnAxis, turnTo, dt);
            _accelerateAxis = pf::lerp(_accelerateAxis, std::fabs(alpha) < 90 ? 1.f : 0.f, 2 * dt);
        }
        _maxSpeed = kBotMaxSpeed;
        // A weave that only acts near standstill, to shake a stuck kart loose.
        if (std::fabs(_accelerateAxis) > 0.7f)
            _turnAxis = pf::lerp(_turnAxis, std::cos(float(world().time.timeSinceLevelLoad) * 1.5f),
                                 std::fabs(_accelerateAxis) - 2 * speed);
    } else if (controlType == ControlType::Player) {
        _accelerateAxis = world().input().getAxis("Vertical");
        _turnAxis = world().input().getAxis("Horizontal");
    }

    // Full throttle in a 0.02 s step is 0.02 * 500 = 10 m/s^2. The limit stops the push, not the
    // kart, so one that is already faster is not slowed here.
    if (speed < _maxSpeed) body->addForce(t.forward() * (_accelerateAxis * dt * kPush), pf::ForceMode::Acceleration);
    t.rotate(pf::vec::up, dt * kTurnRate * _turnAxis, pf::Space::Self);
    if (t.position().y < kFallHeight) respawn();
    // Half the top speed gives a pitch of 4. The check on _maxSpeed avoids dividing by zero.
    if (auto* sound = getComponent<pf::AudioSource>(); sound && _maxSpeed > 0) sound->pitch = speed / _maxSpeed * kPitchPerSpeed;
}

void KartScript::respawn() {
    if (!_closestNode) {
        complaints_.once(*this, "respawn", "fell off with no road node to come back to");
        return;
    }
    // Not null here, since fixedUpdate() has already returned when there is no rigid body.
    auto* body = getComponent<pf::Rigidbody>();
    // Back on the road at rest and upright, facing along it, not still tumbling from the fall.
    const pf::Vec3 along = roadDirection(*_roadSpline, *_closestNode);
    const pf::Vec3 flat = pf::normalize(pf::Vec3(along.x, 0, along.z));
    body->setPosition(_closestNode->transform().position() + pf::vec::up * kRespawnLift);
    body->setRotation(pf::lookRotation(flat == pf::Vec3(0) ? pf::vec::forward : flat, pf::vec::up));
    body->setVelocity({0, 0, 0});
    body->setAngularVelocity({0, 0, 0});
    ++respawns_;
}

void KartScript::describe(pf::ClassBuilder<KartScript>& c) {
    c.field("controlType", &KartScript::controlType);
    c.field("_maxSpeed", &KartScript::_maxSpeed);
    c.field("_roadSpline", &KartScript::_roadSpline);
    c.field("_closestNode", &KartScript::_closestNode);
    c.field("_accelerateAxis", &KartScript::_accelerateAxis);
    c.field("_turnAxis", &KartScript::_turnAxis);
    c.field("_nextNode", &KartScript::_nextNode);
    c.field("_currentNode", &KartScript::_currentNode);
}

}  // namespace vehicles
