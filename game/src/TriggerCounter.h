#pragma once
// Counts what passes through a trigger volume; the demo world reports it.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace game {

class TriggerCounter : public pf::Component {
public:
    int enters = 0;
    int exits = 0;
    int inside = 0;
    void onTriggerEnter(pf::Collider&) override {
        ++enters;
        ++inside;
    }
    void onTriggerExit(pf::Collider&) override {
        ++exits;
        --inside;
    }
    static void describe(pf::ClassBuilder<TriggerCounter>&) {}
};

}  // namespace game
