/*
 * Runs repeating jobs on one background thread and carries their results back to the main thread.
 * loop alternates passes with pauses; runPass calls the jobs under jobsMutex and drops the
 * finished ones. Results travel separately: post queues them and deliverResults takes the queue
 * and runs it. Separate mutexes guard the job list, the thread control and the results, so a job
 * can post in the middle of a pass, and the pass counter can be read while jobs run.
 */
#include "platform/Worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/WorldState.h"

namespace pf {

// Held through a shared_ptr by the Worker and by loop. jobsMutex guards jobs and nextId, control
// guards the fields from stopping to wanted, and resultsMutex guards results. jobsMutex is
// recursive so that a thread already holding it through lock(), or a job in a pass, can call
// methods that take it again.
struct Worker::State {
    // The pass lock: held for a whole pass, and by add and remove.
    mutable std::recursive_mutex jobsMutex;
    struct Entry {
        JobId id;
        Job job;
    };
    std::vector<Entry> jobs;
    // Copy of jobs.size() that can be read without waiting for a pass. During a pass it still
    // includes jobs that have just finished.
    std::atomic<size_t> jobCount{0};
    JobId nextId = 1;

    std::thread thread;
    // A default id matches no running thread, so onWorkerThread() is false before the start and
    // after stop().
    std::atomic<std::thread::id> threadId{};

    // Thread control and pass counting.
    mutable std::mutex control;
    std::condition_variable cv;
    bool stopping = false;
    bool inPass = false;
    int pauseMs = kDefaultPauseMs;
    uint64_t passes = 0;
    uint64_t wanted = 0;  // passes someone waits for: the worker skips its pause until then

    std::mutex resultsMutex;
    struct Result {
        std::function<void()> run;
        Ref<Component> component;
        Ref<GameObject> object;
        // Tells a result posted without an owner from one whose owner has gone, since get() gives
        // null in both cases.
        bool owned;
    };
    std::vector<Result> results;
};

namespace {

// Rethrows the exception being handled to get at its text. Call it only inside a catch block: with
// no current exception, the bare throw ends the program.
std::string failure() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

void Worker::loop(std::shared_ptr<State> sp) {
    State& s = *sp;
    s.threadId.store(std::this_thread::get_id());
    std::unique_lock l(s.control);
    // Tested between passes, so a stop request lets the running pass finish.
    while (!s.stopping) {
        s.inPass = true;
        l.unlock();
        // The count is read outside the lock: it only decides whether a pass is tried.
        if (s.jobCount.load() > 0) runPass(s);
        l.lock();
        s.inPass = false;
        ++s.passes;
        s.cv.notify_all();
        // setPause also wakes this wait, but the predicate stays false, so the current pause runs
        // its old length and the new one applies after the next pass.
        if (s.pauseMs > 0)
            s.cv.wait_for(l, std::chrono::milliseconds(s.pauseMs), [&] { return s.stopping || s.passes < s.wanted; });
    }
}

void Worker::runPass(State& s) {
    std::lock_guard lock(s.jobsMutex);
    // Going backwards, an erase shifts only entries already called: dropping index 2 leaves 1 and
    // 0 in place.
    for (size_t i = s.jobs.size(); i-- > 0;) {
        // Starting from false sends a job that throws down the same removal path as a finished
        // one.
        bool again = false;
        try {
            again = s.jobs[i].job();
        } catch (...) {
            log::error("Worker: job " + std::to_string(s.jobs[i].id) + " failed (" + failure() + "); it is dropped");
        }
        if (!again) s.jobs.erase(s.jobs.begin() + long(i));
    }
    s.jobCount.store(s.jobs.size());
}

Worker::Worker(World& w) : world_(w), s_(std::make_shared<State>()) {}

Worker::~Worker() { stop(); }

bool Worker::onWorkerThread() const { return std::this_thread::get_id() == s_->threadId.load(); }

Worker::JobId Worker::add(Job job) {
    // Tested before the main-thread check, which a call from a job would not pass.
    if (onWorkerThread()) {
        log::error("Worker: a job cannot add jobs while the pass runs; refused");
        return 0;
    }
    PF_REQUIRE_MAIN_THREAD(world_, "Worker::add");
    if (!job) {
        log::error("Worker: an empty job was not added");
        return 0;
    }
    if (!running()) {
        // stop() leaves stopping set, and loop would exit at once if it were not cleared before
        // the thread starts.
        std::lock_guard l(s_->control);
        s_->stopping = false;
        s_->passes = 0;
        s_->wanted = 0;
        s_->thread = std::thread(loop, s_);
    }
    std::lock_guard lock(s_->jobsMutex);
    // The counter carries on across stop(), so an old id does not come to name a newer job.
    JobId id = s_->nextId++;
    s_->jobs.push_back({id, std::move(job)});
    s_->jobCount.store(s_->jobs.size());
    return id;
}

bool Worker::remove(JobId id) {
    if (onWorkerThread()) {
        log::error("Worker: a job cannot remove jobs while the pass runs; refused");
        return false;
    }
    PF_REQUIRE_MAIN_THREAD(world_, "Worker::remove");
    // Waits for a running pass to end, so once remove returns the job is not running and will not
    // be called again.
    std::lock_guard lock(s_->jobsMutex);
    auto it = std::find_if(s_->jobs.begin(), s_->jobs.end(), [id](const State::Entry& e) { return e.id == id; });
    if (it == s_->jobs.end()) return false;
    s_->jobs.erase(it);
    s_->jobCount.store(s_->jobs.size());
    return true;
}

bool Worker::contains(JobId id) const {
    std::lock_guard lock(s_->jobsMutex);
    return std::any_of(s_->jobs.begin(), s_->jobs.end(), [id](const State::Entry& e) { return e.id == id; });
}

size_t Worker::jobCount() const { return s_->jobCount.load(); }

Worker::Lock Worker::lock() const { return Lock(s_->jobsMutex); }

void Worker::post(std::function<void()> result, Ref<Component> owner) {
    if (!result) return;
    bool owned = bool(owner.key());
    std::lock_guard l(s_->resultsMutex);
    s_->results.push_back({std::move(result), owner, nullptr, owned});
}

void Worker::post(std::function<void()> result, Ref<GameObject> owner) {
    if (!result) return;
    bool owned = bool(owner.key());
    std::lock_guard l(s_->resultsMutex);
    s_->results.push_back({std::move(result), nullptr, owner, owned});
}

void Worker::deliverResults() {
    std::vector<State::Result> batch;
    {
        std::lock_guard l(s_->resultsMutex);
        if (s_->results.empty()) return;
        // Taking the queue by swap lets the results run without the lock, so one that calls post
        // does not deadlock.
        batch.swap(s_->results);
    }
    // Results posted while these run wait for the next frame.
    for (auto& r : batch) {
        if (r.owned && !r.component.get() && !r.object.get()) continue;  // the owner is gone
        try {
            r.run();
        } catch (...) {
            log::error(std::string("Worker: a result failed in the ") + kResultsPhase + " phase (" + failure() + ")");
        }
    }
}

void Worker::setPause(int milliseconds) {
    std::lock_guard l(s_->control);
    s_->pauseMs = std::max(0, milliseconds);
    s_->cv.notify_all();
}

int Worker::pause() const {
    std::lock_guard l(s_->control);
    return s_->pauseMs;
}

// Must not be called from a job, since a thread cannot join itself, nor while holding lock(),
// which a pass may be waiting for. Jobs are cleared after the join, when no pass can be using
// them.
void Worker::stop() {
    if (s_->thread.joinable()) {
        {
            // Released before the join, because loop has to take control again to see the flag.
            std::lock_guard l(s_->control);
            s_->stopping = true;
            s_->cv.notify_all();
        }
        s_->thread.join();
        s_->threadId.store(std::thread::id());
    }
    {
        std::lock_guard lock(s_->jobsMutex);
        s_->jobs.clear();
        s_->jobCount.store(0);
    }
    std::lock_guard l(s_->resultsMutex);
    s_->results.clear();
}

bool Worker::running() const { return s_->thread.joinable(); }

uint64_t Worker::passes() const {
    std::lock_guard l(s_->control);
    return s_->passes;
}

void Worker::waitForPasses(uint64_t n) {
    if (!running() || onWorkerThread()) return;
    std::unique_lock l(s_->control);
    // A pass already under way began before this call, so it does not count.
    uint64_t target = s_->passes + n + (s_->inPass ? 1 : 0);
    // With 5 passes done and a sixth running, n = 1 gives a target of 7. The maximum keeps a
    // further target set by another waiter.
    s_->wanted = std::max(s_->wanted, target);
    s_->cv.notify_all();
    s_->cv.wait(l, [&] { return s_->passes >= target || s_->stopping; });
}

}  // namespace pf
