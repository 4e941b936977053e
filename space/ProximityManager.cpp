/*
 * Turns collider events into body events by counting how many colliders of each body are inside.
 * Enter and exit listeners are told only when a count starts or ends, and update listeners get the
 * whole list each physics step. Callbacks may register or remove listeners, so the loops recheck
 * their index after each call.
 */
#include "space/ProximityManager.h"

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/Rigidbody.h"
#include "space/core/Tools.h"

namespace space {

ProximityManager& ProximityManager::of(pf::Component& mb) {
    if (auto* m = mb.getComponent<ProximityManager>()) return *m;
    return *mb.gameObject().addComponent<ProximityManager>();
}

pf::Rigidbody* ProximityManager::bodyOf(pf::Collider& c) {
    pf::Rigidbody* rb = Tools::FindInParents<pf::Rigidbody>(&c.transform());
    // Only the nearest body upward is considered; if it is kinematic, the search does not go on to
    // one above it.
    return rb && !rb->isKinematic ? rb : nullptr;
}

void ProximityManager::notify(std::vector<TriggerListener>& list, pf::Rigidbody* rb) {
    // Walking backwards means that erasing an entry does not shift those still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;  // a listener removed others
        if (!list[i].mb) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            continue;
        }
        // The callback may register more listeners: call a copy.
        const TriggerCallback cb = list[i].callback;
        if (!cb(rb) && i < list.size()) list.erase(list.begin() + std::ptrdiff_t(i));
    }
}

void ProximityManager::onTriggerEnter(pf::Collider& other) {
    pf::Rigidbody* rb = bodyOf(other);
    if (!rb) return;
    for (Entry& e : mList)
        if (e.rb.get() == rb) {
            ++e.counter;
            return;
        }
    // Listed before the listeners run, so they already find the body inside. Three colliders of
    // one ship count 1, 2, 3 and notify once.
    mList.push_back({rb, 1});
    notify(mOnEnter, rb);
}

void ProximityManager::onTriggerExit(pf::Collider& other) {
    pf::Rigidbody* rb = bodyOf(other);
    if (!rb) return;
    for (size_t i = 0; i < mList.size(); ++i) {
        if (mList[i].rb.get() != rb) continue;
        if (--mList[i].counter > 0) return;
        mList.erase(mList.begin() + std::ptrdiff_t(i));
        notify(mOnExit, rb);
        // The listeners may have changed the list, so the loop must not continue after them.
        return;
    }
}

void ProximityManager::fixedUpdate() {
    // Drops bodies that no longer exist, whatever their count, before the update listeners receive
    // the list.
    for (size_t i = mList.size(); i-- > 0;)
        if (!mList[i].rb) mList.erase(mList.begin() + std::ptrdiff_t(i));
    for (size_t i = mOnUpdate.size(); i-- > 0;) {
        if (i >= mOnUpdate.size()) continue;
        if (!mOnUpdate[i].mb) {
            mOnUpdate.erase(mOnUpdate.begin() + std::ptrdiff_t(i));
            continue;
        }
        const UpdateCallback cb = mOnUpdate[i].callback;
        if (!cb(mList) && i < mOnUpdate.size()) mOnUpdate.erase(mOnUpdate.begin() + std::ptrdiff_t(i));
    }
}

}  // namespace space
