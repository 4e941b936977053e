#pragma once
// Debug keys: "0" loads build index 0, otherwise "9" loads build index 1. Off in release
// builds so that players cannot jump between levels.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"

namespace flow {

class ReloadLvl : public pf::Component {
public:
    // Per world, so a test or tool may switch the keys in one world only.
    struct Keys {
#ifdef NDEBUG
        bool keysEnabled = false;
#else
        bool keysEnabled = true;
#endif
    };
    static bool& keysEnabled(pf::World& w) { return w.shared<Keys>().keysEnabled; }

    void update() override;
    static void describe(pf::ClassBuilder<ReloadLvl>&) {}
};

}  // namespace flow
