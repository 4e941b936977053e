#pragma once
// A snapshot of the water demo's keys and mouse axes, refreshed once a frame for the demo
// scripts to read without asking the input themselves.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace water {

class und_demo_InputController : public pf::Component {
public:
    // Class-wide: held this frame.
    static inline bool inputKeyW = false, inputKeyS = false, inputKeyA = false, inputKeyD = false;
    static inline bool inputKeyQ = false, inputKeyE = false;
    static inline bool inputMouseKey0 = false, inputMouseKey1 = false;
    static inline bool inputKeySHIFTL = false, inputKeySPACE = false, inputKeyF = false, inputKeyESC = false;
    static inline float inputMouseX = 0, inputMouseY = 0, inputMouseWheel = 0;

    void update() override;
    static void describe(pf::ClassBuilder<und_demo_InputController>& c);
};

}  // namespace water
