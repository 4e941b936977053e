#pragma once
// Which rigid bodies are inside a trigger volume (bodies, not colliders: a ship of three
// colliders enters once and leaves when its last collider has left), with listeners for a
// body entering, leaving, and every physics step. Added on demand to the object of the first
// component that registers; that object carries the trigger collider.
//
//   space::ProximityManager::AddOnUpdate(this, &GravityWell::pull);    // bool pull(const std::vector<Entry>&)
//   space::ProximityManager::AddOnEnter(this, &Gate::entered);         // bool entered(pf::Rigidbody*)
//
// A listener that answers false, or whose component is gone, is dropped. Lists are walked
// from the last registered to the first. Kinematic bodies and colliders without a body are
// ignored.
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "space/core/BoundMethod.h"

namespace pf {
class Rigidbody;
}

namespace space {

class ProximityManager : public pf::Component {
public:
    struct Entry {
        pf::Ref<pf::Rigidbody> rb;
        int32_t counter = 0;  // how many of its colliders are inside
    };
    using TriggerCallback = BoundMethod<pf::Rigidbody*>;
    using UpdateCallback = BoundMethod<const std::vector<Entry>&>;
    struct TriggerListener {
        pf::Ref<pf::Component> mb;
        TriggerCallback callback;
    };
    struct UpdateListener {
        pf::Ref<pf::Component> mb;
        UpdateCallback callback;
    };

    std::vector<Entry> mList;
    std::vector<TriggerListener> mOnEnter, mOnExit;
    std::vector<UpdateListener> mOnUpdate;

    const std::vector<Entry>& rigidbodiesInside() const { return mList; }

    template <class T>
    static void AddOnEnter(T* mb, bool (T::*fn)(pf::Rigidbody*)) {
        if (mb) add(of(*mb).mOnEnter, TriggerListener{mb, TriggerCallback(mb, fn)});
    }
    template <class T>
    static void AddOnExit(T* mb, bool (T::*fn)(pf::Rigidbody*)) {
        if (mb) add(of(*mb).mOnExit, TriggerListener{mb, TriggerCallback(mb, fn)});
    }
    template <class T>
    static void AddOnUpdate(T* mb, bool (T::*fn)(const std::vector<Entry>&)) {
        if (mb) add(of(*mb).mOnUpdate, UpdateListener{mb, UpdateCallback(mb, fn)});
    }

    void fixedUpdate() override;
    void onTriggerEnter(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;

private:
    // The manager on mb's object, added when there is none.
    static ProximityManager& of(pf::Component& mb);
    template <class L>
    static void add(std::vector<L>& list, L l) {
        for (const L& e : list)
            if (e.mb == l.mb && e.callback == l.callback) return;
        list.push_back(std::move(l));
    }
    static pf::Rigidbody* bodyOf(pf::Collider& c);
    void notify(std::vector<TriggerListener>& list, pf::Rigidbody* rb);
};

}  // namespace space
