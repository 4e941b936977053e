#pragma once
// Lengthens the trail renderer on its object with the speed of the body above it: the trail
// lasts speed / 50 seconds, up to one. Without a rigid body above it removes itself.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class Rigidbody;
class TrailRenderer;
}  // namespace pf

namespace space {

class TrailController : public pf::Component {
public:
    static constexpr float kFullSpeed = 50;  // metres per second for a one-second trail

    pf::Ref<pf::Rigidbody> mRb;
    pf::Ref<pf::TrailRenderer> mRen;

    void start() override;
    void update() override;
};

}  // namespace space
