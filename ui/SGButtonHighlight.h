#pragma once
// Colour feedback of a button: the widget on the same object fades towards `pressed` while
// pressed, `highlighted` while hovered and its own colour otherwise.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace ui {

class SGWidget;

class SGButtonHighlight : public pf::Component {
public:
    pf::Color highlighted{0.5f, 1, 0.5f, 1};
    pf::Color pressed{1, 0.5f, 0.5f, 1};
    pf::Color mNormal{1, 1, 1, 1};  // the widget's colour at start
    bool mHover = false;
    bool mPressed = false;
    pf::Ref<SGWidget> mWidget;

    void OnHover(bool isOver) { mHover = isOver; }
    void OnPress(bool isPressed) { mPressed = isPressed; }

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<SGButtonHighlight>& c);
};

}  // namespace ui
