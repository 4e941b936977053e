#pragma once
// Named events: every listener whose eventName matches (ignoring case) hears Trigger(name).
//
//   class OpenHatch : public space::EventListener {
//       void Trigger() override { ... }  // eventName "NearMiss" set in the level
//   };
//   space::EventListener::Trigger(world(), "nearmiss");
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class EventListener : public pf::Component {
public:
    std::string eventName;  // the event this listener answers to

    // Called when a matching event is raised.
    virtual void Trigger() = 0;

    // Calls Trigger() on every listener of the world whose eventName equals name under
    // ordinal comparison ignoring case, in creation order.
    static void Trigger(pf::World& world, std::string_view name);
    // The world's listeners, in creation order (each world keeps its own).
    static const std::vector<pf::Ref<EventListener>>& mList(pf::World& world);

    void awake() override;
    void onDestroy() override;

    static void describe(pf::ClassBuilder<EventListener>& c);
};

}  // namespace space
