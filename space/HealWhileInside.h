#pragma once
// A healing volume: every half second, units of its faction inside (every unit, without a
// faction) get rate / 2 health back. Each unit is healed by its own peer only, so a unit
// heals once a tick however many peers see it inside.
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "space/ProximityManager.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class GameFaction;

class HealWhileInside : public pf::Component {
public:
    static constexpr float kTick = 0.5f;  // seconds between heals

    float rate = 15;  // health per second
    float mNextUpdate = 0;
    pf::Ref<GameFaction> mFaction;  // served faction; none serves everybody

    void start() override;
    bool heal(const std::vector<ProximityManager::Entry>& inside);
    static void describe(pf::ClassBuilder<HealWhileInside>& c);
};

}  // namespace space
