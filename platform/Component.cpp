/*
 * Hands a component's enable changes, routines and scheduled calls over to its world, and looks up
 * its class description on first use.
 */
#include "platform/Component.h"

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "platform/detail/WorldState.h"

namespace pf {

const std::string& Component::name() const { return object_->name; }
const std::string& Component::tag() const { return object_->tag; }

void Component::setEnabled(bool e) {
    // Setting the current value again stops here, so the world hears only of real changes, once
    // the flag is updated.
    if (enabled_ == e) return;
    enabled_ = e;
    detail::state(world()).componentEnabledChanged(*this);
}

// object_ starts out null, so an unattached component yields false.
bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

const ClassInfo& Component::classInfo() const {
    if (!class_) {
        // typeid gives the dynamic type, which inside a base constructor is still the base;
        // calling then would cache that result for good.
        const ClassInfo* info = classes::find(typeid(*this));
        const_cast<Component*>(this)->class_ = info ? info : &classes::unregistered();
    }
    return *class_;
}

RoutineId Component::startRoutine(Routine r) { return world().startRoutine(std::move(r), this); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(id); }
void Component::stopAllRoutines() { world().stopRoutines(this); }

// Period 0 sets this apart from invokeRepeating.
void Component::invoke(std::string_view method, float delay) { world().invoke(this, method, delay, 0); }
void Component::invokeRepeating(std::string_view method, float delay, float period) {
    world().invoke(this, method, delay, period);
}
void Component::cancelInvoke(std::string_view method) { world().cancelInvoke(this, method); }
bool Component::isInvoking(std::string_view method) const { return world().isInvoking(this, method); }

}  // namespace pf
