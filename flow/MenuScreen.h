#pragma once
// A menu's screen: the park picture (or the game dimmed behind a pause menu), a title and a
// subtitle, and the keyboard focus over the menu buttons below it in the hierarchy: Up / Down
// (or W / S) move it, Return presses the focused button, Escape the button marked as cancel;
// the pointer moves it too.
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace flow {

class MenuButton;

class MenuScreen : public pf::Component {
public:
    std::string title;
    std::string subtitle;
    bool backdrop = true;  // the park picture; off: the game shows through, dimmed
    std::string hint;      // the keys line at the bottom; empty: the usual one

    void onEnable() override;
    void update() override;
    void onGUI() override;

    // The buttons it moves the focus over: active ones below it, in hierarchy order.
    std::vector<MenuButton*> buttons() const;
    MenuButton* focusedButton() const;

    static void describe(pf::ClassBuilder<MenuScreen>& c);

private:
    void focus(int index);
    int focus_ = 0;
    pf::Vec3 lastPointer_{-1, -1, 0};
};

}  // namespace flow
