#pragma once
// Raises the named event "Near Miss" when something passes through a volume round the
// player's ship at speed (at least minVelocity km/h throughout) without hitting it. Kept only
// on the peer that owns the ship.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Collider;
class Rigidbody;
struct Collision;
}  // namespace pf

namespace space {

class ProximityNearMiss : public pf::Component {
public:
    static constexpr const char* kEvent = "Near Miss";

    float minVelocity = 100;  // km/h
    float mTriggerStart = 0;  // game time the current pass began; 0 for none
    pf::Ref<pf::Rigidbody> mRb;
    std::vector<pf::Ref<pf::Collider>> mCols;  // inside the volume

    void OnSpaceshipCollision(std::shared_ptr<const pf::Collision> collision);

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<ProximityNearMiss>& c);
};

}  // namespace space
