/*
 * Keeps one repeating job on the world's worker that calls the registered callbacks and drops
 * those that return false or throw. Add() creates the host and the job when needed, update()
 * forwards a changed pause, and stop() takes the job away on quit or destruction. The worker's
 * lock guards the list shared by the two threads.
 */
#include "space/WorkerThread.h"

#include <exception>
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "space/core/HiddenHost.h"

namespace space {

namespace {
constexpr const char* kWorkerHostName = "_WorkerThread";

// Rethrows the exception being handled to read its text, so it may only be called inside a catch
// block; elsewhere the bare throw would end the program.
std::string what() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown exception";
    }
}
}  // namespace

WorkerThread* WorkerThread::mInstance(pf::World& world) {
    return detail::findHiddenHost<WorkerThread>(world, kWorkerHostName, [](const WorkerThread& t) { return !t.mForgotten; });
}

void WorkerThread::Add(pf::World& world, CallbackFunction fn, std::any param) {
    WorkerThread* t = mInstance(world);
    if (!t) t = &detail::makeHiddenHost<WorkerThread>(world, kWorkerHostName);
    pf::Worker& worker = world.worker();
    auto lock = worker.lock();
    t->mActive.push_back({std::move(fn), std::move(param)});
    if (!t->mJob) {
        worker.setPause(t->sleepMilliseconds);
        t->mPauseSet = t->sleepMilliseconds;
        // The job captures a raw pointer to the component, so stop() has to remove it before the
        // component goes away.
        t->mJob = worker.add([t] { return t->pass(); });
    }
}

void WorkerThread::Remove(pf::World& world, const CallbackFunction& fn) {
    WorkerThread* t = mInstance(world);
    if (!t) return;
    auto lock = world.worker().lock();
    for (auto it = t->mActive.begin(); it != t->mActive.end(); ++it)
        if (it->fnct == fn) {
            t->mActive.erase(it);
            return;
        }
}

bool WorkerThread::pass() {
    // Walking backwards lets an entry be erased in place: removing index 2 shifts only the entries
    // after it, which have already had their turn.
    for (size_t i = mActive.size(); i-- > 0;) {
        bool again;
        try {
            again = mActive[i].fnct(mActive[i].param);
        } catch (...) {
            pf::log::error("WorkerThread: a callback failed and was removed: " + what());
            again = false;
        }
        if (!again) mActive.erase(mActive.begin() + long(i));
    }
    // True even with an empty list: mJob stays set, so a later Add() counts on this job still
    // running.
    return true;
}

void WorkerThread::update() {
    // The pause is the worker's; a changed field reaches it from the main thread.
    if (mJob && sleepMilliseconds != mPauseSet) {
        world().worker().setPause(sleepMilliseconds);
        mPauseSet = sleepMilliseconds;
    }
}

void WorkerThread::stop() {
    pf::Worker& worker = world().worker();
    auto lock = worker.lock();
    if (mJob) worker.remove(mJob);
    // Zeroing the id makes a second stop() skip the removal, as happens when destruction follows
    // quit.
    mJob = 0;
    mActive.clear();
}

void WorkerThread::onApplicationQuit() {
    stop();
    mForgotten = true;
}

void WorkerThread::onDestroy() { stop(); }

void WorkerThread::describe(pf::ClassBuilder<WorkerThread>& c) {
    c.field("sleepMilliseconds", &WorkerThread::sleepMilliseconds);
}

}  // namespace space
