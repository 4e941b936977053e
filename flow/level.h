#pragma once
// Moves on to another scene by itself after a wait.
#include <string>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class level : public pf::Component {
public:
    std::string levelSelect;  // scene to load
    float startWait = 0;      // seconds of game time

    void start() override;
    static void describe(pf::ClassBuilder<level>& c);

private:
    pf::Routine change();
    MissingRefs missing_;
};

}  // namespace flow
