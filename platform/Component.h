#pragma once
// Base of every behaviour attached to a scene object.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Value.h"

namespace pf {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ClassInfo;
namespace detail {
class WorldState;
}  // namespace detail

class Component : public Entity {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *object_; }
    inline Transform& transform() const;  // defined in platform/Object.h
    const std::string& name() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    // Position in creation order, among every component of the world.
    uint64_t creationOrder() const { return sequence_; }

    // Registered class description; components added without registration get a generic one.
    const ClassInfo& classInfo() const;

    // Lifecycle. Override what the behaviour needs; the world only calls overridden phases.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    virtual void onGUI() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}

    // Resumable routines owned by this component's object: they stop when the object is
    // destroyed or deactivated.
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Scheduled calls of a message handler of this component, in game time.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float period);
    void cancelInvoke(std::string_view method = {});
    bool isInvoking(std::string_view method = {}) const;

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

private:
    friend class World;
    friend class GameObject;
    friend class detail::WorldState;
    // What every frame phase reads first stays near the start of the object.
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and onDisable not yet
    bool queuedForStart_ = false;
    // Whether teardown must look for its routines and scheduled calls.
    bool ownsRoutines_ = false;
    bool ownsInvokes_ = false;
    const ClassInfo* class_ = nullptr;
    uint64_t sequence_ = 0;  // creation order, for stable phase order
};

}  // namespace pf

#include "platform/Object.h"

namespace pf {
template <class T>
T* Component::getComponent() const { return object_->getComponent<T>(); }
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const { return object_->getComponentInParent<T>(); }
}  // namespace pf
