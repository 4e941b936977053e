#pragma once
// A snapshot of the water demo's keys and mouse axes, refreshed once a frame for the demo
// scripts to read without asking the input themselves.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"

namespace water {

class und_demo_InputController : public pf::Component {
public:
    // Scene-wide: held this frame. One snapshot per world.
    struct Keys {
        bool inputKeyW = false, inputKeyS = false, inputKeyA = false, inputKeyD = false;
        bool inputKeyQ = false, inputKeyE = false;
        bool inputMouseKey0 = false, inputMouseKey1 = false;
        bool inputKeySHIFTL = false, inputKeySPACE = false, inputKeyF = false, inputKeyESC = false;
        float inputMouseX = 0, inputMouseY = 0, inputMouseWheel = 0;
    };
    static Keys& keys(pf::World& w) { return w.shared<Keys>(); }

    void update() override;
    static void describe(pf::ClassBuilder<und_demo_InputController>& c);
};

}  // namespace water
