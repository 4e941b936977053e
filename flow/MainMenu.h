#pragma once
// The main menu's buttons: start the game, open the level selection, quit.
#include <string>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class MainMenu : public pf::Component {
public:
    std::string startLevel;   // first game scene
    std::string levelSelect;  // level-selection scene

    void start() override;

    void NewGame();
    void LevelSelect();
    void QuitGame();

    static void describe(pf::ClassBuilder<MainMenu>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
