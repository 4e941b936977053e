#pragma once
// A menu button drawn with the immediate-mode GUI: a click sends its messages by name, in
// order, to the target object (the menu components' operations are messages: "NewGame",
// "Resume", ...).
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
    pf::Vec2 position{0, 0};  // GUI pixels, top-left origin
    pf::Vec2 size{200, 50};
    pf::Ref<pf::GameObject> target;  // none: this object
    std::vector<std::string> messages;

    void onGUI() override;
    pf::Rect rect() const { return {position.x, position.y, size.x, size.y}; }
    static void describe(pf::ClassBuilder<MenuButton>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
