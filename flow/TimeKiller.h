#pragma once
// Removes its object a while after it is enabled (spawned effects).
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class TimeKiller : public pf::Component {
public:
    float lifeTime = 1;  // seconds of game time

    void onEnable() override;
    static void describe(pf::ClassBuilder<TimeKiller>& c);
};

}  // namespace flow
