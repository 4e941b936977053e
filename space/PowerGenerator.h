#pragma once
// A ship's energy: a reserve that refills every frame and that shields, weapons and braking
// drain. How full it is sets how well it works (the effectiveness curve), and so how strong
// shields, steering and dampening are.
//
//   float uncovered = generator->DrainPower(2);   // 0: fully paid
//   bar.fill = generator->powerPercent();
//
// The owner tells the other peers the new reserve after each drain ("SetPowerLevel"); it
// counts only from the generator's owner (or the server), and only within 0..maxReserve.
#include "platform/Component.h"
#include "platform/Curve.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
namespace net {
class NetworkView;
}
}  // namespace pf

namespace space {

class PowerGenerator : public pf::Component {
public:
    float powerOutput = 20;     // refill per second
    float currentReserve = 100;
    float maxReserve = 100;
    // Fill level 0..1 to effectiveness; by default 3p^2 - 2p^3.
    pf::AnimationCurve effectivenessCurve = pf::AnimationCurve::easeInOut(0, 0, 1, 1);

    pf::Ref<pf::net::NetworkView> mView;  // the view on the same object
    float mDrained = 0;  // energy taken from the reserve in all (what shields, shots and brakes used)

    float powerPercent() const;
    float effectiveness() const;

    // Takes the amount from the reserve (never below 0) and gives the part of the request that
    // was not covered, weighted by effectiveness: a fully effective generator reports only the
    // shortfall, one at zero effectiveness the whole request.
    float DrainPower(float amount);

    // Remote, owner or server only: the owner's reserve.
    void SetPowerLevel(float reserve);

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<PowerGenerator>& c);
};

}  // namespace space
