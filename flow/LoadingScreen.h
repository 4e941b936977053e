#pragma once
// What the player sees while a level loads: the park picture, the level's name and a progress
// bar that fills over the wait of the scene change on the same object (autolevel or level).
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class LoadingScreen : public pf::Component {
public:
    std::string title;  // the level's name as players know it
    std::string tip;    // a line of advice under the bar

    void onGUI() override;
    // 0 at the start of the wait, 1 when the level is being loaded.
    float progress() const;

    static void describe(pf::ClassBuilder<LoadingScreen>& c);
};

}  // namespace flow
