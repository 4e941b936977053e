#pragma once
// A callback bound to a component's method that answers whether to stay registered. Two
// callbacks are equal when they call the same method on the same object, so a registry can
// tell a repeated registration from a new one.
//
//   space::BoundMethod<pf::Rigidbody*> cb(this, &HealZone::entered);   // bool entered(pf::Rigidbody*)
//   bool keep = cb(body);
#include <array>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "platform/Component.h"

namespace space {

template <class... A>
class BoundMethod {
public:
    template <class T>
        requires std::is_base_of_v<pf::Component, T>
    BoundMethod(T* target, bool (T::*method)(A...)) : target_(target), type_(&typeid(T)) {
        static_assert(sizeof(method) <= sizeof(Method));
        std::memcpy(method_.data(), &method, sizeof(method));
        call_ = [](void* t, const Method& m, A... a) {
            bool (T::*fn)(A...);
            std::memcpy(&fn, m.data(), sizeof(fn));
            return (static_cast<T*>(t)->*fn)(a...);
        };
    }

    bool operator()(A... a) const { return call_(target_, method_, a...); }
    bool operator==(const BoundMethod& o) const {
        return target_ == o.target_ && *type_ == *o.type_ && method_ == o.method_;
    }

private:
    // Room for a pointer to member function (two words on every ABI we build for).
    using Method = std::array<unsigned char, 2 * sizeof(void*)>;
    void* target_;
    const std::type_info* type_;
    Method method_{};
    bool (*call_)(void*, const Method&, A...);
};

}  // namespace space
