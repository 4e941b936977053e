#pragma once
// Shows one interstitial a fixed time after its scene started.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class Box : public pf::Component {
public:
    static constexpr double kShowAfter = 100;  // seconds of game time

    void start() override;
    static void describe(pf::ClassBuilder<Box>&) {}

private:
    pf::Routine showLater();
};

}  // namespace flow
