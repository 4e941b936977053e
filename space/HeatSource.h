#pragma once
// Something a heat-seeking missile can lock on to (a ship's engines). Every world keeps its
// own list of sources, in creation order.
//
//   if (space::HeatSource* h = space::HeatSource::Find(world(), pos, fwd, 150, 60)) aimAt(h);
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class HeatSource : public pf::Component {
public:
    pf::Transform* mTrans = nullptr;  // its transform, cached at start

    // The world's sources, in creation order.
    static const std::vector<pf::Ref<HeatSource>>& mList(pf::World& w);

    // The best source in the cone of half-angle maxAngle (degrees) round dir, within
    // maxRange metres of pos: the nearest and most centred wins (score (range - distance) /
    // range x (1 - angle / maxAngle); a later source needs a strictly higher score, and a
    // score of 0 never wins). Sources closer than 0.01 m, or exactly at maxAngle, are skipped.
    static HeatSource* Find(pf::World& w, const pf::Vec3& pos, const pf::Vec3& dir, float maxRange, float maxAngle);

    void awake() override;
    void start() override;
    void onDestroy() override;
};

}  // namespace space
