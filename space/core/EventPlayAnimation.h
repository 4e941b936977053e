#pragma once
// An event listener that starts the object's default clip when its event is raised.
#include "space/core/EventListener.h"

namespace space {

class EventPlayAnimation : public EventListener {
public:
    using EventListener::Trigger;  // the static fan-out stays reachable through this class
    // Plays the default clip of the object's clip player unless it is already playing.
    void Trigger() override;
};

}  // namespace space
