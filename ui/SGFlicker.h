#pragma once
// Makes the widget on its object flicker: every `interval` seconds, while enabled, its alpha
// takes a random value in alphaRange (x to y, both included).
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace ui {

class SGWidget;

class SGFlicker : public pf::Component {
public:
    float interval = 0.01f;
    pf::Vec2 alphaRange{0.9f, 1};
    pf::Ref<SGWidget> mWidget;

    void start() override;
    static void describe(pf::ClassBuilder<SGFlicker>& c);

private:
    pf::Routine flicker();
};

}  // namespace ui
