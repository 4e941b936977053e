#pragma once
// Callbacks run over and over on the engine's background worker until each says it is
// finished; the worker pauses sleepMilliseconds after every pass. A pass walks the callbacks
// from the last registered to the first under the worker's lock, which Add and Remove take
// too, so a callback never sees the list change under it.
//
//   struct Scan { bool step(std::any& param); };          // true: call me again
//   auto scan = std::make_shared<Scan>();
//   space::WorkerThread::Add(world, {scan, &Scan::step}, std::any(region));
//   ...
//   space::WorkerThread::Remove(world, {scan, &Scan::step});
//
// A callback holds its target, so the target lives as long as the registration. Callbacks run
// on the worker's thread with the lock held: they must not touch the world and must not Add or
// Remove; results go back to the main thread through the worker's post(). A callback that
// throws is logged and dropped; the others go on.
//
// The service lives on a hidden object "_WorkerThread" of each world, made on first use and
// kept across level loads; it stops when the application quits.
#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/Component.h"
#include "platform/Worker.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class WorkerThread : public pf::Component {
public:
    // An object's method taking the entry's parameter; true: call again, false: finished. Two
    // are equal when they call the same method on the same object.
    class CallbackFunction {
    public:
        template <class T>
        CallbackFunction(std::shared_ptr<T> target, bool (T::*method)(std::any&))
            : target_(target), id_(target.get()), type_(&typeid(T)) {
            call_ = [target = target.get(), method](std::any& p) { return (target->*method)(p); };
            static_assert(sizeof(method) <= sizeof(Method));
            std::memcpy(method_.data(), &method, sizeof(method));
        }
        bool operator()(std::any& param) const { return call_(param); }
        bool operator==(const CallbackFunction& o) const {
            return id_ == o.id_ && *type_ == *o.type_ && method_ == o.method_;
        }

    private:
        using Method = std::array<unsigned char, 2 * sizeof(void*)>;
        std::shared_ptr<void> target_;  // kept alive while registered
        const void* id_;
        const std::type_info* type_;
        Method method_{};
        std::function<bool(std::any&)> call_;
    };

    struct Entry {
        CallbackFunction fnct;
        std::any param;
    };

    std::vector<Entry> mActive;  // in order of registration; only under the worker's lock
    int sleepMilliseconds = 10;  // pause after each pass

    // The world's live service, or null.
    static WorkerThread* mInstance(pf::World& world);
    // Main thread: starts the service if needed, then adds the pair under the lock (waiting for
    // a running pass to end).
    static void Add(pf::World& world, CallbackFunction fn, std::any param = {});
    // Main thread: removes the first entry with this callback, if any, under the lock.
    static void Remove(pf::World& world, const CallbackFunction& fn);

    void update() override;
    void onApplicationQuit() override;
    void onDestroy() override;

    static void describe(pf::ClassBuilder<WorkerThread>& c);

private:
    bool pass();  // on the worker's thread, under the lock
    void stop();
    pf::Worker::JobId mJob = 0;
    int mPauseSet = -1;      // the pause last given to the worker
    bool mForgotten = false; // set on quit: the next Add makes a new service
};

}  // namespace space
