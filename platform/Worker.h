#pragma once
// The world's background worker: jobs added from the main thread run over and over on one
// background thread until each says it is finished. A pass calls every job once, from the last
// added to the first, under a lock that adding and removing also take, so a job never sees the
// list change under it; after each pass the worker pauses (10 ms by default).
//
//   pf::Worker& worker = world.worker();
//   auto id = worker.add([scan] { return scan->step(); });        // true: call me again
//   worker.post([this, r] { apply(r); }, owner);                   // from a job, see below
//   worker.remove(id);
//
// Results go back to the main thread with post(): they run in the frame's "worker results"
// phase (after input and the network, before components start and the physics steps), and are
// dropped when their owner (a handle made on the main thread) was destroyed meanwhile.
//
// A job that throws is logged and dropped; the others go on. Jobs run on the worker's thread with
// the lock held: they must not touch the world (objects, components, services), and adding or
// removing jobs from inside a job is refused (logged). The thread starts with the first job and
// stops when the application quits or the world goes away; a later add starts it again.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Ref.h"

namespace pf {

class Component;
class GameObject;
class World;

class Worker {
public:
    using Job = std::function<bool()>;  // true: call again in the next pass
    using JobId = uint64_t;             // 0 is never a job
    using Lock = std::unique_lock<std::recursive_mutex>;

    // Name of the frame phase in which posted results run.
    static constexpr const char* kResultsPhase = "worker results";
    static constexpr int kDefaultPauseMs = 10;

    explicit Worker(World& w);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Main thread. Starts the thread if needed, then adds the job under the lock (waiting for a
    // running pass to end). 0 (and logged) for an empty job or a call from inside a job.
    JobId add(Job job);
    // Main thread. Removes the job under the lock; false when there is no such job (never added,
    // finished or removed already).
    bool remove(JobId id);
    bool contains(JobId id) const;
    size_t jobCount() const;

    // The lock passes hold, for callers that keep their own data next to their jobs; adding and
    // removing may be called while holding it.
    Lock lock() const;

    // Any thread. `result` runs on the main thread in the next results phase, unless the owner
    // is destroyed by then (a null handle means no owner).
    void post(std::function<void()> result, Ref<Component> owner = {});
    void post(std::function<void()> result, Ref<GameObject> owner);
    // Main thread: runs the posted results (World::frame calls it).
    void deliverResults();

    // Pause after each pass, in milliseconds (0: none).
    void setPause(int milliseconds);
    int pause() const;

    // Joins the thread and drops every job; posted results are dropped too.
    void stop();
    bool running() const;
    // Whole passes since the thread started (empty ones included).
    uint64_t passes() const;
    // Main thread: waits until the worker has finished `n` more whole passes; returns at once
    // when the thread is not running. For loaders and tests that need a result now.
    void waitForPasses(uint64_t n = 1);
    // Whether the caller is the worker's thread (inside a job).
    bool onWorkerThread() const;

private:
    struct State;
    static void loop(std::shared_ptr<State> s);
    static void runPass(State& s);
    World& world_;
    std::shared_ptr<State> s_;
};

}  // namespace pf
