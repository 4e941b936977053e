/*
 * Draws a menu's background, titles and key hints, and moves one keyboard focus over the
 * MenuButton components below it. The buttons are collected anew whenever they are needed, so ones
 * that appear, vanish or are disabled need no registration. focus_ is an index into that changing
 * list, and focus() brings it back into range before a key press uses it. update() handles the
 * pointer first, then the arrows, then Return or Escape.
 */
#include "flow/MenuScreen.h"

#include "flow/MenuButton.h"
#include "flow/MenuLayout.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace flow {

namespace {
constexpr int kBehind = 10;  // GUI depth of the screen behind the buttons
}

// The list order sets the order the focus moves in. The pointers are meant for immediate use,
// since a button's messages may remove objects.
std::vector<MenuButton*> MenuScreen::buttons() const {
    std::vector<pf::GameObject*> all;
    const_cast<pf::Transform&>(transform()).descendants(all, false);
    std::vector<MenuButton*> out;
    for (pf::GameObject* o : all)
        if (o->activeInHierarchy())
            if (auto* b = o->getComponent<MenuButton>(); b && b->enabled()) out.push_back(b);
    return out;
}

MenuButton* MenuScreen::focusedButton() const {
    const auto list = buttons();
    // The list may have shrunk since focus_ was set, so the index is checked again.
    return focus_ >= 0 && focus_ < int(list.size()) ? list[size_t(focus_)] : nullptr;
}

void MenuScreen::focus(int index) {
    const auto list = buttons();
    if (list.empty()) return;
    const int n = int(list.size());
    // Wraps at both ends, also for negative values, where % alone would stay negative: with three
    // buttons -1 becomes 2 and 3 becomes 0.
    focus_ = ((index % n) + n) % n;
    for (int i = 0; i < n; ++i) list[size_t(i)]->setFocused(i == focus_);
}

void MenuScreen::onEnable() {
    focus_ = 0;
    // Remembering the pointer here keeps one that merely rests on a button from taking the focus
    // from the first button.
    lastPointer_ = world().input().mousePosition();
}

void MenuScreen::update() {
    const auto list = buttons();
    if (list.empty()) return;
    pf::Input& in = world().input();
    // The pointer takes the focus when it moves onto a button.
    const pf::Vec3 p = in.mousePosition();
    if (p != lastPointer_) {
        lastPointer_ = p;
        // Input counts y from the bottom: on a 720-pixel screen p.y = 700 is 20 from the top.
        const float y = float(in.screenHeight()) - p.y;  // GUI rectangles run from the top
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->rect().contains({p.x, y})) focus_ = int(i);
    }
    using pf::Key;
    if (in.getKeyDown(Key::UpArrow) || in.getKeyDown(Key::W)) focus_ -= 1;
    if (in.getKeyDown(Key::DownArrow) || in.getKeyDown(Key::S)) focus_ += 1;
    // Runs even without a key press, so that buttons which have just appeared get their focus flag
    // right.
    focus(focus_);
    if (in.getKeyDown(Key::Return) || in.getKeyDown(Key::KeypadEnter)) {
        if (MenuButton* b = focusedButton()) b->activate();
    } else if (in.getKeyDown(Key::Escape)) {
        for (MenuButton* b : list)
            if (b->cancel) {
                b->activate();
                // Stops at the first cancel button; its messages may have removed the others in
                // the list.
                break;
            }
    }
}

void MenuScreen::onGUI() {
    const Canvas c = canvas(world());
    const int depth = pf::gui::depth();
    // Drawn at its own depth behind the buttons; the old depth is restored at the end for later
    // GUI code.
    pf::gui::setDepth(kBehind);
    if (backdrop) {
        pf::gui::drawTexture(c.screen(), menuBackdrop(), pf::ScaleMode::ScaleAndCrop, false);
        panel(c.screen(), {0.02f, 0.05f, 0.12f, 0.2f});
    } else {
        panel(c.screen(), kMenuShade);
    }
    if (!title.empty()) {
        const pf::Rect r = c.place({0, 70, kCanvasWidth, 90});
        const float shadow = 3 * c.scale;
        text({r.x + shadow, r.y + shadow, r.width, r.height}, title, c.text(72), pf::TextAnchor::MiddleCenter,
             {0, 0, 0, 0.55f});
        text(r, title, c.text(72), pf::TextAnchor::MiddleCenter, kMenuText);
    }
    if (!subtitle.empty())
        text(c.place({0, 160, kCanvasWidth, 40}), subtitle, c.text(26), pf::TextAnchor::MiddleCenter, kMenuFocus);
    const auto list = buttons();
    if (!list.empty()) {
        std::string keys = hint;
        if (keys.empty()) {
            keys = "Up / Down: choose     Return: select";
            for (const MenuButton* b : list)
                if (b->cancel) keys += "     Escape: back";
        }
        // The band spans the whole screen width, margins included, while its text stays on the
        // canvas.
        panel({0, c.place({0, 652, 0, 0}).y, c.screenWidth, 46 * c.scale}, {0.02f, 0.05f, 0.12f, 0.55f});
        text(c.place({0, 660, kCanvasWidth, 30}), keys, c.text(18), pf::TextAnchor::MiddleCenter,
             {kMenuText.r, kMenuText.g, kMenuText.b, 0.8f});
    }
    pf::gui::setDepth(depth);
}

void MenuScreen::describe(pf::ClassBuilder<MenuScreen>& c) {
    c.field("title", &MenuScreen::title);
    c.field("subtitle", &MenuScreen::subtitle);
    c.field("backdrop", &MenuScreen::backdrop);
    c.field("hint", &MenuScreen::hint);
}

}  // namespace flow
