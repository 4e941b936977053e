#pragma once
// Moves on to another scene by itself after a wait, then shows an interstitial (splash and
// intro scenes).
#include <string>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class autolevel : public pf::Component {
public:
    std::string levelSelect;  // scene to load
    float startWait = 0;      // seconds of game time

    void start() override;
    static void describe(pf::ClassBuilder<autolevel>& c);

private:
    pf::Routine change();
    MissingRefs missing_;
};

}  // namespace flow
