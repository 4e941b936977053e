#pragma once
// A swimming zone that turns the scene fog on once something tagged "fog" stays in it.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace flow {

class Swimmer : public pf::Component {
public:
    static constexpr pf::Color kFogColor{0.2f, 0.4f, 0.8f, 0.5f};
    static constexpr float kFogDensity = 0.1f;

    void start() override;
    void onTriggerStay(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<Swimmer>&) {}
};

}  // namespace flow
