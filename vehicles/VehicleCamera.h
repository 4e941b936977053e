#pragma once
// A camera that follows a vehicle from behind and above, easing after it, looking just over it.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace vehicles {

class VehicleCamera : public pf::Component {
public:
    pf::Ref<pf::GameObject> target;
    float distance = 8;     // m behind
    float height = 3;       // m above
    float lookHeight = 1;   // m above the target's origin it looks at
    float follow = 4;       // how quickly it closes on its place, per second

    void start() override;
    void lateUpdate() override;
    static void describe(pf::ClassBuilder<VehicleCamera>& c);

private:
    pf::Vec3 place() const;
};

}  // namespace vehicles
