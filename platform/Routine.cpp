/*
 * Records in a coroutine's promise what it waits for, so that code resuming routines can test the
 * wait without knowing the coroutine's body.
 */
#include "platform/Routine.h"

#include <exception>

#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

void Routine::promise_type::unhandled_exception() {
    // The exception ends here: the coroutine goes on to its final suspend and counts as done, so
    // an awaiting parent carries on and only this flag tells.
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        log::error("Routine failed");
    }
}

bool Routine::await_suspend(Handle parent) {
    Handle child = h_;
    auto& pp = parent.promise();
    // Must precede resume(), since the child's own waits read the time through this pointer. A
    // child that finishes without waiting lets the parent continue at once.
    child.promise().world = pp.world;
    child.resume();
    if (child.done()) return false;
    pp.wait = WaitKind::Routine;
    pp.child = child;
    return true;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    const Time& t = p.world->time;
    p.wait = kind;
    p.frame = t.frameCount;
    p.predicate = std::move(predicate);
    if (kind == WaitKind::GameTime) p.until = t.time + seconds;
    if (kind == WaitKind::UnscaledTime) p.until = t.unscaledTime + seconds;
}

WaitAwaiter wait(double seconds) { return {WaitKind::GameTime, seconds, {}}; }
WaitAwaiter waitUnscaled(double seconds) { return {WaitKind::UnscaledTime, seconds, {}}; }
WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0, {}}; }
WaitAwaiter waitUntil(std::function<bool()> predicate) { return {WaitKind::Predicate, 0, std::move(predicate)}; }

}  // namespace pf
