#pragma once
// Keeps a vehicle's race: laps round the road (passing its nodes in order, the start node
// closing each lap), the best lap time, the top speed and how long the tyres were skidding.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/SplineMesh.h"
#include "vehicles/VehicleTypes.h"

namespace vehicles {

class LapCounter : public pf::Component {
public:
    // Skidding: a car's mean tyre slip speed, or any vehicle's sideways speed, at least this
    // (m/s); the car's skid sound starts there.
    static constexpr float kSkidSpeed = 2.5f;
    // Nodes a vehicle may skip between two looks (a fast car on a road of short spans).
    static constexpr int kMaxSkip = 3;

    pf::Ref<pf::SplineMesh> road;  // none: the spline of the object named "Road"
    int laps = 0;
    float lapTime = 0;       // seconds into the current lap
    float lastLapTime = -1;  // -1: none finished
    float bestLapTime = -1;
    float topSpeed = 0;      // m/s
    float skidTime = 0;      // seconds
    int nextNode = -1;       // the node to pass next; -1 until the vehicle has been placed

    void start() override;
    void fixedUpdate() override;
    static void describe(pf::ClassBuilder<LapCounter>& c);

private:
    bool started_ = false;  // the start node has been passed once
    Complaints complaints_;
};

}  // namespace vehicles
