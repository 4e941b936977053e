#include "flow/MenuButton.h"

#include "platform/Gui.h"
#include "platform/Object.h"

namespace flow {

void MenuButton::onGUI() {
    if (!pf::gui::button(rect(), label)) return;
    if (!missing_.check(*this, "messages", !messages.empty())) return;
    pf::Ref<pf::GameObject> to = target ? target : pf::Ref<pf::GameObject>(&gameObject());
    for (const std::string& m : messages) {
        pf::GameObject* o = to.get();
        if (!o) return;  // an earlier message removed it
        bool handled = false;
        for (auto& c : o->components()) handled = handled || c->classInfo().findMessage(m);
        if (!handled) {
            // Not an error for the engine, but here it is a dead button.
            missing_.once(*this, "handler:" + m, "no component of \"" + o->transform().path() + "\" handles \"" + m + "\"");
            continue;
        }
        o->sendMessage(m);
    }
}

void MenuButton::describe(pf::ClassBuilder<MenuButton>& c) {
    c.field("label", &MenuButton::label);
    c.field("position", &MenuButton::position);
    c.field("size", &MenuButton::size);
    c.field("target", &MenuButton::target);
    c.field("messages", &MenuButton::messages);
}

}  // namespace flow
