// Resumable routines and scheduled calls by name.
#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/WorldState.h"

namespace pf {

namespace {
using detail::kDeadlineEps;

// A wait that spans frames needs a frameCount later than p.frame, so even a zero-length wait gives
// up one frame. kDeadlineEps absorbs float rounding: a deadline of 0.1000000015, from 0.1f, is
// already met when the clock reads 0.1.
bool ready(const Routine::promise_type& p, const Time& t) {
    switch (p.wait) {
        case WaitKind::None: return true;
        case WaitKind::NextFrame: return t.frameCount > p.frame;
        case WaitKind::GameTime: return t.frameCount > p.frame && t.time + kDeadlineEps >= p.until;
        case WaitKind::UnscaledTime: return t.frameCount > p.frame && t.unscaledTime + kDeadlineEps >= p.until;
        // The frame test comes first, so the predicate isn't called in the frame that began the
        // wait; an empty predicate counts as satisfied.
        case WaitKind::Predicate: return t.frameCount > p.frame && (!p.predicate || p.predicate());
        case WaitKind::Routine: return false;
    }
    return true;
}

// Drives one routine (and the child it waits on) by one frame.
void drive(Routine::Handle h, const Time& t) {
    auto& p = h.promise();
    // Works from the innermost routine outwards: the child advances first, and if that finishes
    // it, the parent resumes in the same frame instead of losing one. The return below keeps a
    // parent that has just resumed from being driven again by its new wait.
    if (p.wait == WaitKind::Routine) {
        if (p.child && !p.child.done()) drive(p.child, t);
        if (!p.child || p.child.done()) {
            p.wait = WaitKind::None;
            p.child = {};
            h.resume();
        }
        return;
    }
    if (ready(p, t)) {
        // The old wait is cleared before resuming, because the body sets its next wait and
        // predicate while it runs; clearing afterwards would wipe those out.
        p.wait = WaitKind::None;
        p.predicate = nullptr;
        h.resume();
    }
}
}  // namespace

// ---- routines -------------------------------------------------------------------------

RoutineId World::startRoutine(Routine r, Component* owner) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::startRoutine");
    // Ids count up from 1, so 0 can stand for "nothing was started".
    if (!r.valid()) return 0;
    // Lets deleteComponent skip the search through the routine list for components that never
    // started one.
    if (owner) owner->ownsRoutines_ = true;
    detail::WorldState::RoutineEntry e{s_->nextRoutine++, r.release(), owner,
                                       owner ? Ref<GameObject>(&owner->gameObject()) : nullptr, true};
    return s_->launch(std::move(e));
}

RoutineId World::startRoutine(Routine r, GameObject* host) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::startRoutine");
    if (!r.valid()) return 0;
    detail::WorldState::RoutineEntry e{s_->nextRoutine++, r.release(), nullptr, host, false};
    return s_->launch(std::move(e));
}

void World::stopRoutine(RoutineId id) {
    // Only marks the entry; runRoutines destroys the coroutine frame later. A routine can
    // therefore stop itself while its own frame is still executing.
    for (auto& e : s_->routines)
        if (e.id == id && e.handle) e.stopped = true;
}

void World::stopRoutines(const Component* owner) { s_->stopRoutinesOf(owner); }

bool World::routineRunning(RoutineId id) const {
    for (auto& e : s_->routines)
        if (e.id == id && !e.stopped) return true;
    return false;
}

GameObject& World::routineHost() {
    // Created on first use, and again if the earlier host has been destroyed, since its handle
    // then resolves to null.
    if (GameObject* h = s_->routineHost.get()) return *h;
    GameObject* h = createObject("_RoutineHost");
    h->dontDestroyOnLoad();
    s_->routineHost = h;
    return *h;
}

namespace detail {

RoutineId WorldState::launch(RoutineEntry e) {
    e.handle.promise().world = &world;
    // Id and handle are copied out because the entry is moved into the list, and the first resume
    // may start further routines that reallocate it. The entry is listed before it runs so that
    // its body can already be found by id.
    RoutineId id = e.id;
    Routine::Handle h = e.handle;
    routines.push_back(std::move(e));
    // Runs at once up to its first wait.
    h.resume();
    finishIfDone(id);
    return id;
}

void WorldState::finishIfDone(RoutineId id) {
    // A routine just launched is the last entry unless it launched others meanwhile.
    for (size_t i = routines.size(); i-- > 0;)
        if (routines[i].id == id) {
            if (routines[i].handle && routines[i].handle.done()) {
                // The entry owns the coroutine frame, so destroying the handle and erasing the
                // entry belong together.
                routines[i].handle.destroy();
                routines.erase(routines.begin() + long(i));
            }
            return;
        }
}

void WorldState::stopRoutinesOf(const Component* owner) {
    // Entries whose owner is gone also resolve to null, so a null argument would match them.
    if (!owner) return;
    for (auto& e : routines)
        if (e.hasOwner && e.owner.get() == owner) e.stopped = true;
}

bool WorldState::routineOwnerAlive(const RoutineEntry& e) const {
    if (e.stopped) return false;
    if (e.hasOwner) {
        Component* c = e.owner.get();
        // Deactivating the owner's object ends the routine for good, while merely disabling the
        // component does not. Routines tied to a host object skip the activity test and end only
        // with the host.
        return c && !c->destroyRequested() && c->gameObject().activeInHierarchy();
    }
    GameObject* h = e.host.get();
    return h && !h->destroyRequested();
}

void WorldState::runRoutines() {
    // Routines started meanwhile go to the end and wait for the next frame; entries are only
    // removed below, so indices stay put while this runs.
    const size_t n = routines.size();
    for (size_t i = 0; i < n && i < routines.size(); ++i) {
        RoutineEntry& e = routines[i];
        if (!routineOwnerAlive(e)) {
            e.stopped = true;
            continue;
        }
        // The handle is copied because driving it may start routines and reallocate the list,
        // leaving e dangling.
        Routine::Handle h = e.handle;
        if (!h.done()) drive(h, world.time);
    }
    // Reclaim finished and stopped routines outside the loop: a resumed routine may
    // have started others.
    std::erase_if(routines, [this](RoutineEntry& e) {
        // Ownership is tested again because a routine later in the pass may have destroyed the
        // owner of an earlier one.
        if (!(e.stopped || !routineOwnerAlive(e) || e.handle.done())) return false;
        e.handle.destroy();
        return true;
    });
}

void WorldState::cancelInvokesOf(const Component* c, std::string_view method) {
    // Entries are only marked dead here, so a scheduled method may cancel calls, its own included,
    // while runInvokes walks the list. An empty method name cancels all calls on the component.
    for (auto& e : invokes)
        if (e.target.get() == c && (method.empty() || e.method == method)) e.alive = false;
}

void WorldState::runInvokes() {
    // Calls scheduled during this pass land beyond n and wait for the next one.
    size_t n = invokes.size();
    for (size_t i = 0; i < n; ++i) {
        if (!invokes[i].alive) continue;
        Component* c = invokes[i].target.get();
        if (!c || c->destroyRequested()) {
            invokes[i].alive = false;
            continue;
        }
        if (invokes[i].next > world.time.time + kDeadlineEps) continue;
        // The next time is counted from the previous deadline, not from now, so late frames cause
        // no drift. With period 0.5 and a deadline of 1.0 reached at 1.6, next becomes 1.5 and is
        // due again in the following pass. The entry is updated before the call, so a one-shot no
        // longer counts as invoking inside its own method.
        if (invokes[i].period > 0)
            invokes[i].next += invokes[i].period;
        else
            invokes[i].alive = false;
        std::string method = invokes[i].method;  // the call may grow the list
        if (auto* m = c->classInfo().findMessage(method)) m->call(*c, {});
    }
    std::erase_if(invokes, [](auto& e) { return !e.alive; });
}

}  // namespace detail

// ---- scheduled calls ------------------------------------------------------------------

void World::invoke(Component* c, std::string_view method, double delay, double period) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::invoke");
    if (!c) return;
    // An unknown name is reported when scheduling; runInvokes would otherwise skip it silently at
    // the deadline.
    if (!c->classInfo().findMessage(method)) {
        log::warning("Trying to Invoke method: " + c->classInfo().name + "." + std::string(method) +
                     " couldn't be called.");
        return;
    }
    c->ownsInvokes_ = true;
    // A negative delay counts as zero, and a period of zero or less makes a single call.
    s_->invokes.push_back({c, std::string(method), time.time + std::max(0.0, delay), period, time.frameCount, true});
}

void World::cancelInvoke(const Component* c, std::string_view method) { s_->cancelInvokesOf(c, method); }

bool World::isInvoking(const Component* c, std::string_view method) const {
    for (auto& e : s_->invokes)
        if (e.alive && e.target.get() == c && (method.empty() || e.method == method)) return true;
    return false;
}

}  // namespace pf
