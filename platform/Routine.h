#pragma once
// Resumable routines as C++20 coroutines.
//
//   pf::Routine HeroMotor::coolDown() {
//       co_await pf::wait(0.7f);        // game time
//       co_await pf::nextFrame();
//       co_await pf::waitUnscaled(1.f);  // ignores the time scale
//       co_await other();                // runs a nested routine to its end
//   }
//
// Starting a routine runs it at once up to its first wait; it is resumed in the routine
// phase of later frames.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace pf {

class World;
using RoutineId = uint64_t;

enum class WaitKind { None, NextFrame, GameTime, UnscaledTime, Routine, Predicate };

class Routine {
public:
    struct promise_type {
        World* world = nullptr;
        WaitKind wait = WaitKind::None;
        double until = 0;
        uint64_t frame = 0;  // frame in which the wait began
        std::coroutine_handle<promise_type> child;  // nested routine being awaited
        std::function<bool()> predicate;
        bool failed = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }

    // Awaiting a routine runs it as a child: it starts at once and the parent resumes
    // when it has finished.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resumes on the first frame whose game time is at least now + seconds (never this frame).
WaitAwaiter wait(double seconds);
WaitAwaiter waitUnscaled(double seconds);
WaitAwaiter nextFrame();
// Resumes on the first frame on which the predicate holds (checked once per frame).
WaitAwaiter waitUntil(std::function<bool()> predicate);

}  // namespace pf
