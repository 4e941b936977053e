#pragma once
// A patrol mover: walks from waypoint to waypoint in list order at a fixed speed, forever.
#include <vector>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class Petrol : public pf::Component {
public:
    std::vector<pf::Ref<pf::GameObject>> petrolPoints;  // waypoints
    float moveSpeed = 0;                                // units per second
    int currentPoint = 0;

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<Petrol>& c);

private:
    // At least one waypoint and none of them gone.
    bool ready();
    MissingRefs missing_;
};

}  // namespace flow
