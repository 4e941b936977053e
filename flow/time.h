#pragma once
// Puts the game back to normal speed when its scene starts (after a pause menu left it).
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class time : public pf::Component {
public:
    void start() override;
    static void describe(pf::ClassBuilder<time>&) {}
};

}  // namespace flow
