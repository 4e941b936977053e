#pragma once
// The pause menu: Escape or the pause button nearly stops the game and shows the menu; the
// menu resumes, leaves for the level selection or the main menu, mutes and sets the volume.
// Loading a scene does not reset the time scale: the scenes that follow reset it themselves.
#include <string>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class pause : public pf::Component {
public:
    std::string levelSelect;  // level-selection scene
    std::string mainMenu;     // menu scene
    bool isPaused = false;
    bool CanMute = false;     // true: the next Mute pauses all audio
    pf::Ref<pf::GameObject> pausecanvas;  // the pause menu

    void update() override;

    void Resume();
    void LevelSelect();
    void Quit();
    void pasue();  // the pause button
    void Mute();
    void VolumeControl(float volume);

    static void describe(pf::ClassBuilder<pause>& c);

private:
    // Shows or hides the menu and sets the time scale for the current state.
    bool apply();
    MissingRefs missing_;
};

}  // namespace flow
