#pragma once
// Debug keys: "0" loads build index 0, otherwise "9" loads build index 1. Off in release
// builds so that players cannot jump between levels.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class ReloadLvl : public pf::Component {
public:
#ifdef NDEBUG
    static inline bool keysEnabled = false;
#else
    static inline bool keysEnabled = true;
#endif

    void update() override;
    static void describe(pf::ClassBuilder<ReloadLvl>&) {}
};

}  // namespace flow
