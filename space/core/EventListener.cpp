#include "space/core/EventListener.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

namespace {
// The world's listener list. A world-wide service rather than a process static, so that
// worlds in one process never hear each other's events.
struct ListenerRegistry : pf::WorldSystem {
    std::vector<pf::Ref<EventListener>> list;
};

ListenerRegistry& registry(pf::World& w) {
    if (auto* r = w.system<ListenerRegistry>()) return *r;
    auto r = std::make_unique<ListenerRegistry>();
    ListenerRegistry& out = *r;
    w.addSystem(std::move(r));
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}
}  // namespace

const std::vector<pf::Ref<EventListener>>& EventListener::mList(pf::World& world) { return registry(world).list; }

void EventListener::Trigger(pf::World& world, std::string_view name) {
    // A listener may add or remove listeners while it answers; walk a copy.
    std::vector<pf::Ref<EventListener>> snapshot = mList(world);
    for (auto& r : snapshot)
        if (EventListener* l = r.get(); l && !l->destroyRequested() && equalsIgnoringCase(l->eventName, name))
            l->Trigger();
}

void EventListener::awake() { registry(world()).list.emplace_back(this); }

void EventListener::onDestroy() {
    // Only looked up: the world may be tearing down, and a listener that never woke made no
    // entry.
    if (auto* r = world().system<ListenerRegistry>())
        std::erase_if(r->list, [this](const pf::Ref<EventListener>& e) { return !e || e.get() == this; });
}

void EventListener::describe(pf::ClassBuilder<EventListener>& c) { c.field("eventName", &EventListener::eventName); }

}  // namespace space
