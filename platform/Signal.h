#pragma once
// Typed multicast signals that components talk through.
#include <functional>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {

// A multicast callback list. Subscribers are called once each, in subscription order, on the
// raiser's thread; a subscriber whose component has been destroyed is skipped. Callbacks added
// while the signal is being raised are first called on the next raise.
template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    // A callback tied to a component: it stops being called once the component is gone.
    void subscribe(Component* owner, Fn fn) {
        subs_.push_back({Ref<Component>(owner), owner != nullptr, std::move(fn)});
    }
    template <class C>
    void subscribe(C* owner, void (C::*op)(Args...)) {
        subscribe(owner, Fn([owner, op](Args... a) { (owner->*op)(a...); }));
    }
    // A free callback (tests, tools).
    void subscribe(Fn fn) { subs_.push_back({{}, false, std::move(fn)}); }

    void unsubscribe(const Component* owner) {
        std::erase_if(subs_, [owner](const Sub& s) { return s.owned && s.owner.get() == owner; });
    }
    void clear() { subs_.clear(); }

    // Live subscribers.
    size_t count() const {
        size_t n = 0;
        for (auto& s : subs_)
            if (alive(s)) ++n;
        return n;
    }
    bool empty() const { return count() == 0; }

    void raise(Args... args) const {
        const size_t n = subs_.size();
        for (size_t i = 0; i < n && i < subs_.size(); ++i) {
            if (!alive(subs_[i])) continue;
            Fn fn = subs_[i].fn;  // a subscriber may change the list
            fn(args...);
        }
    }
    void operator()(Args... args) const { raise(args...); }

private:
    struct Sub {
        Ref<Component> owner;
        bool owned = false;
        Fn fn;
    };
    static bool alive(const Sub& s) { return !s.owned || bool(s.owner); }
    std::vector<Sub> subs_;
};

}  // namespace pf
