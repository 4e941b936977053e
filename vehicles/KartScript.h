#pragma once
// A kart: a player drives it on the "Vertical" and "Horizontal" axes, a bot along the nodes of
// the road spline. A push along its nose up to its top speed, a turn about its own up axis, a
// respawn on the road when it falls off, and an engine whose pitch follows the speed.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/SplineMesh.h"
#include "vehicles/VehicleTypes.h"

namespace vehicles {

class KartScript : public pf::Component {
public:
    enum class ControlType { Player = 0, Bot = 1 };

    static constexpr float kBotMaxSpeed = 10;
    static constexpr float kNodeReach = 5;         // a bot takes the next node within this
    static constexpr float kAimAngle = 10;         // degrees off the road before a bot steers
    static constexpr float kPush = 500;            // throttle to acceleration, per second
    static constexpr float kTurnRate = 180;        // degrees per second at full turn
    static constexpr float kFallHeight = -15;
    static constexpr float kRespawnLift = 5;
    static constexpr float kPitchPerSpeed = 8;     // engine pitch at top speed

    ControlType controlType = ControlType::Player;
    float _maxSpeed = 8;
    pf::Ref<pf::SplineMesh> _roadSpline;
    pf::Ref<pf::GameObject> _closestNode;
    float _accelerateAxis = 0;
    float _turnAxis = 0;
    pf::Ref<pf::GameObject> _nextNode;
    pf::Ref<pf::GameObject> _currentNode;

    void start() override;
    void fixedUpdate() override;
    // Times the kart was put back on the road.
    int respawns() const { return respawns_; }
    static void describe(pf::ClassBuilder<KartScript>& c);

private:
    void respawn();
    pf::GameObject* followOn(pf::GameObject* node) const;
    int respawns_ = 0;
    Complaints complaints_;
};

}  // namespace vehicles

template <>
inline constexpr std::array pf::enumNames<vehicles::KartScript::ControlType> = {"Player", "Bot"};
