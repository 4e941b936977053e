// Awake, enable, start, disable and destroy: when each runs and in which order.
#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/WorldState.h"

namespace pf::detail {

namespace {
void sortByExecution(std::vector<Component*>& v) { std::sort(v.begin(), v.end(), runsBefore); }

std::vector<Ref<Component>> handles(const std::vector<Component*>& v) { return {v.begin(), v.end()}; }
}  // namespace

void WorldState::callEnable(Component& c) {
    if (c.enabledCalled_) return;
    c.enabledCalled_ = true;
    const uint32_t slot = c.slot_, gen = c.gen_;
    c.onEnable();
    if (!resolve(slot, gen)) return;  // destroyed at once by its own onEnable
    if (!c.started_ && !c.queuedForStart_) {
        c.queuedForStart_ = true;
        startQueue.emplace_back(&c);
    }
}

void WorldState::callDisable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.onDisable();
}

void WorldState::wake(const std::vector<GameObject*>& objects) {
    std::vector<Component*> comps;
    for (GameObject* o : objects)
        if (o && o->activeInHierarchy_)
            for (auto& c : o->components_) comps.push_back(c.get());
    if (comps.empty()) return;
    // Rank first; within a rank, object by object in the order given (parents first, as made).
    std::stable_sort(comps.begin(), comps.end(),
                     [](const Component* a, const Component* b) { return rankOf(a) < rankOf(b); });
    // Groups of one object and rank, found before any callback can destroy a component.
    std::vector<size_t> ends;
    for (size_t i = 1; i <= comps.size(); ++i)
        if (i == comps.size() || comps[i]->object_ != comps[i - 1]->object_ || rankOf(comps[i]) != rankOf(comps[i - 1]))
            ends.push_back(i);
    auto refs = handles(comps);
    size_t first = 0;
    for (size_t last : ends) {
        // Awake on every component of the object first, then onEnable, as a scene comes to life.
        for (size_t i = first; i < last; ++i)
            if (Component* c = refs[i].get(); c && !c->awoken_ && c->object_->activeInHierarchy_) {
                c->awoken_ = true;
                c->awake();
            }
        for (size_t i = first; i < last; ++i)
            if (Component* c = refs[i].get();
                c && c->awoken_ && c->enabled_ && c->object_->activeInHierarchy_ && !c->destroyRequested())
                callEnable(*c);
        first = last;
    }
}

void WorldState::componentAdded(Component& c) {
    c.sequence_ = ++sequence;
    if (c.classInfo().phases & PhaseCollisions) collisionListeners = true;
    if (loading > 0) return;
    GameObject& o = c.gameObject();
    if (!o.activeInHierarchy_) return;
    c.awoken_ = true;
    const uint32_t slot = c.slot_, gen = c.gen_;
    c.awake();
    // Its awake may have destroyed it, or its object, at once: then `c` and `o` are gone.
    if (!resolve(slot, gen)) return;
    if (c.enabled_ && o.activeInHierarchy_) callEnable(c);
}

void WorldState::activityChanged(const std::vector<GameObject*>& changed, bool nowActive) {
    if (loading > 0) return;
    if (nowActive) {
        wake(changed);
        return;
    }
    std::vector<Component*> comps;
    for (GameObject* o : changed)
        for (auto& c : o->components_) comps.push_back(c.get());
    sortByExecution(comps);
    for (auto& r : handles(comps))
        if (Component* c = r.get()) {
            stopRoutinesOf(c);
            callDisable(*c);
        }
}

void WorldState::componentEnabledChanged(Component& c) {
    if (loading > 0 || !c.gameObject().activeInHierarchy_) return;
    if (c.enabled_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            const uint32_t slot = c.slot_, gen = c.gen_;
            c.awake();
            if (!resolve(slot, gen)) return;
        }
        callEnable(c);
    } else {
        callDisable(c);
    }
}

void WorldState::addToPhases(Component& c) {
    uint32_t p = c.classInfo().phases;
    if (p & PhaseUpdate) updateList.add(&c);
    if (p & PhaseFixedUpdate) fixedList.add(&c);
    if (p & PhaseLateUpdate) lateList.add(&c);
    if (p & PhaseGUI) guiList.add(&c);
}

void WorldState::removeFromPhases(Component& c) {
    updateList.remove(&c);
    fixedList.remove(&c);
    lateList.remove(&c);
    guiList.remove(&c);
}

void WorldState::compactPhases() {
    updateList.compact();
    fixedList.compact();
    lateList.compact();
    guiList.compact();
}

void WorldState::startPending() {
    if (startQueue.empty()) return;
    // Components queued while these start wait for the next frame.
    std::vector<Ref<Component>> batch;
    batch.swap(startQueue);
    std::vector<Component*> comps;
    comps.reserve(batch.size());
    for (auto& r : batch)
        if (Component* c = r.get()) comps.push_back(c);
    sortByExecution(comps);
    for (auto& r : handles(comps)) {
        Component* c = r.get();
        if (!c) continue;
        c->queuedForStart_ = false;
        if (c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
        c->started_ = true;
        c->start();
        if (r.get()) addToPhases(*c);
    }
}

// ---- deletion -------------------------------------------------------------------------

void WorldState::deleteComponent(Component* c) {
    GameObject& o = c->gameObject();
    c->destroyRequested_ = true;
    if (c->ownsRoutines_) stopRoutinesOf(c);
    if (c->ownsInvokes_) cancelInvokesOf(c, {});
    callDisable(*c);
    if (c->awoken_) c->onDestroy();
    removeFromPhases(*c);
    releaseSlot(*c);
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [c](auto& u) { return u.get() == c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void WorldState::deleteObjects(const std::vector<GameObject*>& roots) {
    // Objects already being deleted (by this batch or by one whose callback asked again) are
    // skipped; a teardown that reaches them from above leaves them to the one deleting them.
    const uint32_t batch = ++deleteBatches;
    std::vector<GameObject*> tops, all;
    for (GameObject* r : roots) {
        if (!r || r->destroyRequested_) continue;
        size_t from = all.size();
        r->transform_.descendants(all);
        size_t keep = from;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i]->destroyRequested_) continue;
            all[i]->destroyRequested_ = true;
            all[i]->deleteBatch_ = batch;
            all[keep++] = all[i];
        }
        all.resize(keep);
        tops.push_back(r);
    }
    if (tops.empty()) return;

    // Components see their own teardown while the hierarchy is still whole: every one is
    // disabled, then every one is destroyed, each pass in execution order.
    std::vector<Component*> comps;
    for (GameObject* o : all)
        for (auto& c : o->components_)
            if (!c->destroyRequested_) comps.push_back(c.get());
    sortByExecution(comps);
    for (Component* c : comps) {
        c->destroyRequested_ = true;
        if (c->ownsRoutines_) stopRoutinesOf(c);
        if (c->ownsInvokes_) cancelInvokesOf(c, {});
        callDisable(*c);
    }
    for (Component* c : comps)
        if (c->awoken_) c->onDestroy();
    for (GameObject* o : all) {
        for (auto& c : o->components_) {
            removeFromPhases(*c);
            releaseSlot(*c);
        }
        o->components_.clear();
    }
    // Components added by those callbacks get the whole treatment one by one.
    for (GameObject* o : all)
        while (!o->components_.empty()) deleteComponent(o->components_.back().get());
    // Children this batch does not delete (parented by a callback, or being deleted by an outer
    // teardown) must not keep a dying parent.
    for (GameObject* o : all)
        for (GameObject* ch : std::vector<GameObject*>(o->transform_.children_))
            if (ch->deleteBatch_ != batch) ch->transform_.setParent(nullptr, true);

    for (GameObject* r : tops) r->transform_.setParent(nullptr, true);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GameObject* o = *it;
        releaseSlot(*o);
        removeObject(o);
        delete o;
    }
    if (objectHoles > 64 && objectHoles * 2 > objects.size()) compactObjects();
}

void WorldState::destroyAllForLoad() {
    std::vector<GameObject*> doomed;
    for (GameObject* o : objects)
        if (o && !o->transform_.parent_ && !o->keep_) doomed.push_back(o);
    deleteObjects(doomed);
}

}  // namespace pf::detail
