#pragma once
// What the state-driven components share: the last state received through "OnState", the
// state in which their active value applies, and the rate at which they approach it.
#include "platform/Component.h"

namespace ui {

class SGStateBase : public pf::Component {
public:
    int currentState = 0;
    int activeState = 0;
    float animationSpeed = 10;  // per second

    void OnState(int state) { currentState = state; }

protected:
    bool isActiveState() const { return currentState == activeState; }
    // This frame's approach factor, clamp(frame time x animationSpeed, 0, 1).
    float approach() const;
    // The shared fields and the message, for a derived class's describe().
    template <class Builder>
    static void describeState(Builder& c) {
        c.field("currentState", &SGStateBase::currentState);
        c.field("activeState", &SGStateBase::activeState);
        c.field("animationSpeed", &SGStateBase::animationSpeed);
        c.message("OnState", &SGStateBase::OnState);
    }
};

}  // namespace ui
