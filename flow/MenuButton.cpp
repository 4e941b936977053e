/*
 * Draws one menu button and, when it is pressed, sends its list of messages to a target object.
 * Clicks arrive through onGUI, while MenuScreen calls activate() for the keyboard and sets the
 * focus flag that changes the button's look. Both ways end in activate(), so they behave alike.
 */
#include "flow/MenuButton.h"

#include "flow/MenuLayout.h"
#include "platform/Gui.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace flow {

pf::Rect MenuButton::rect() const { return canvas(world()).place({position.x, position.y, size.x, size.y}); }

void MenuButton::onGUI() {
    const Canvas c = canvas(world());
    // rect() ignores the focus: at scale 1 a focused 200 x 50 button is drawn 208 x 56, but
    // MenuScreen still tests the pointer against 200 x 50.
    const pf::Rect r = rect();
    // The focused button stands out in warm colours and a little larger.
    const pf::Rect face = focused_ ? pf::Rect{r.x - 4 * c.scale, r.y - 3 * c.scale, r.width + 8 * c.scale, r.height + 6 * c.scale} : r;
    pf::GuiStyle style;
    style.name = "menu button";
    style.fontSize = c.text(focused_ ? 24 : 22);
    style.alignment = pf::TextAnchor::MiddleCenter;
    // These colours are shared GUI state. They are put back before activate(), so message handlers
    // do not run with the button's tint.
    const pf::Color bg = pf::gui::backgroundColor(), fg = pf::gui::contentColor();
    pf::gui::setBackgroundColor(focused_ ? kMenuFocus * 3.f : kMenuButton * 3.f);
    pf::gui::setContentColor(focused_ ? kMenuFocusText : kMenuText);
    const bool clicked = pf::gui::button(face, label, &style);
    pf::gui::setBackgroundColor(bg);
    pf::gui::setContentColor(fg);
    if (clicked) activate();
}

void MenuButton::activate() {
    if (!missing_.check(*this, "messages", !messages.empty())) return;
    pf::Ref<pf::GameObject> to = target ? target : pf::Ref<pf::GameObject>(&gameObject());
    for (const std::string& m : messages) {
        // Resolved again for each message, because the one before may have destroyed the object.
        pf::GameObject* o = to.get();
        if (!o) return;  // an earlier message removed it
        bool handled = false;
        for (auto& comp : o->components()) handled = handled || comp->classInfo().findMessage(m);
        // An unhandled message is logged once and skipped; the later ones in the list are still
        // sent.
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
    c.field("cancel", &MenuButton::cancel);
}

}  // namespace flow
