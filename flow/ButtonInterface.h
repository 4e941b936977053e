#pragma once
// The showcase's on-screen image buttons: lays out four button lists, lets at most one button
// react per frame to the pointer, and on a press plays an animation on the current creature,
// switches creature (with its default colour and weapon), or picks a colour or a weapon. Each
// button's payload is the StringHold on its object.
#include <string>
#include <vector>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/ClipPlayer.h"
#include "platform/Component.h"
#include "platform/Gui.h"
#include "platform/Math.h"

namespace flow {

class CamControl;

class ButtonInterface : public pf::Component {
public:
    static constexpr float kHoverGrowth = 0.01f;          // of the screen
    static constexpr float kCreatureHoverGrowth = 0.02f;
    static constexpr float kPressedScale = -0.01f;

    std::vector<pf::Ref<pf::GuiTexture>> actionButtons;
    pf::Vec2 actionButtonsOffset{0, 0};  // pixels between buttons
    std::vector<pf::Ref<pf::GuiTexture>> monsterButtons;
    pf::Vec2 monsterBtttonsOffset{0, 0};
    std::vector<pf::Ref<pf::GuiTexture>> colorButtons;
    pf::Vec2 colorButtonsOffset{0, 0};
    std::vector<pf::Ref<pf::GuiTexture>> weaponButtons;
    pf::Vec2 weaponButtonsOffset{0, 0};
    std::vector<pf::Ref<pf::ClipPlayer>> animationComponent;  // the creatures, in creature order
    std::string startAnimation;
    int monIndex = 0;
    std::string colIndex;
    std::string wpIndex;
    std::string animationName;
    pf::Ref<CamControl> camControl;
    bool disableOtherClicks = false;  // the pointer is captured this frame

    bool CanIClick() const { return !disableOtherClicks; }

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<ButtonInterface>& c);

private:
    enum class Kind { Action, Creature, Colour, Weapon };
    void handle(std::vector<pf::Ref<pf::GuiTexture>>& buttons, Kind kind, const pf::Vec2& pointer, bool held,
                bool& reacted);
    void fire(Kind kind, const std::string& payload);
    void showOnly(int creature);
    pf::ClipPlayer* creature(int index);
    MissingRefs missing_;
};

}  // namespace flow
