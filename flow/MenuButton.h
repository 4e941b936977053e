#pragma once
// A menu button drawn with the immediate-mode GUI: a click (or Return while it has the focus of
// its MenuScreen) sends its messages by name, in order, to the target object (the menu
// components' operations are messages: "NewGame", "Resume", ...). Its position and size are
// pixels of the 1280 x 720 menu canvas, which is scaled to the screen.
#include <string>
#include <vector>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace flow {

class MenuButton : public pf::Component {
public:
    std::string label;
    pf::Vec2 position{0, 0};  // canvas pixels, top-left origin
    pf::Vec2 size{200, 50};
    pf::Ref<pf::GameObject> target;  // none: this object
    std::vector<std::string> messages;
    bool cancel = false;  // Escape presses it (a "Back" button)

    void onGUI() override;
    // Where it is drawn: screen pixels, top-left origin.
    pf::Rect rect() const;
    // Sends the messages, as a click does.
    void activate();
    bool focused() const { return focused_; }
    void setFocused(bool on) { focused_ = on; }

    static void describe(pf::ClassBuilder<MenuButton>& c);

private:
    MissingRefs missing_;
    bool focused_ = false;
};

}  // namespace flow
