#pragma once
// Messages by name: a component declares its handlers in describe() with any number of
// typed arguments, and every component of an object that has a handler of that name receives
// the message. A handler may also be declared remote, so that the network may call it.
//
//   void Unit::SetHealthRPC(float current, float max);
//   void Unit::ApplyDamageRPC(float damage, const pf::MessageSource& from);   // sees the sender
//   static void describe(pf::ClassBuilder<Unit>& c) {
//       c.message("Hit", &Unit::Hit);                                          // local only
//       c.remote("SetHealthRPC", &Unit::SetHealthRPC, pf::CallerRule::OwnerOrServer);
//       c.remote("ApplyDamageRPC", &Unit::ApplyDamageRPC);
//       // with a check of the values and the sender, run before the call is relayed or executed
//       c.remote("SetShieldRPC", &Unit::SetShieldRPC, pf::CallerRule::Anyone, &Unit::shieldInRange);
//   }
//   object->sendMessage("SetHealthRPC", {pf::Value(5.f), pf::Value(10.f)});
#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Value.h"

namespace pf {

// Who may call a remote handler over the network. The server may always call.
enum class CallerRule : uint8_t {
    Anyone,         // any peer (the default)
    OwnerOrServer,  // only the owner of the view the call arrives through
    Server,         // only the server
};

struct MessageInfo {
    std::string name;
    std::vector<ValueType> args;  // declared argument kinds, in order
    bool remote = false;          // the network may call it
    CallerRule from = CallerRule::Anyone;
    // Calls the handler; false (and an error logged) when the values do not fit its
    // arguments. A handler without arguments ignores any values given locally.
    std::function<bool(Component&, std::span<const Value>, const MessageSource&)> invoke;
    // Optional: whether a call from the network may go ahead (values in bounds, a sender the
    // receiver knows). The server asks before it relays, so a refused call reaches no peer.
    std::function<bool(const Component&, std::span<const Value>, const MessageSource&)> check;

    // Zero or one argument (the older form): a none value means no argument.
    void call(Component& c, const Value& v) const;
    // Whether the values fit the declared arguments exactly in count and kind (ints pass
    // as floats); the network checks this before calling.
    bool accepts(std::span<const Value> values) const;
};

// A value from a C++ argument: doubles become floats, text becomes a string, objects and
// components become handles.
template <class A>
Value makeValue(A&& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, Value>) return a;
    else if constexpr (std::is_same_v<D, bool>) return Value(a);
    else if constexpr (std::is_integral_v<D>) return Value(int(a));
    else if constexpr (std::is_floating_point_v<D>) return Value(float(a));
    else if constexpr (std::is_convertible_v<A, std::string_view>) return Value(std::string(std::string_view(a)));
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<GameObject, std::remove_pointer_t<D>>)
        return Value(Ref<GameObject>(a));
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>)
        return Value(Ref<Component>(a));
    else return Value(std::forward<A>(a));
}

void reportMessageArgumentMismatch(Component& c, const std::string& name, const Value& v);
void reportMessageArgumentsMismatch(Component& c, const std::string& name, std::span<const Value> v, size_t expected);

namespace detail {

template <class A>
constexpr ValueType argTypeOf() {
    if constexpr (std::is_same_v<A, bool>) return ValueType::Bool;
    else if constexpr (std::is_integral_v<A>) return ValueType::Int;
    else if constexpr (std::is_floating_point_v<A>) return ValueType::Float;
    else if constexpr (std::is_same_v<A, std::string>) return ValueType::String;
    else if constexpr (std::is_same_v<A, Vec2>) return ValueType::Vec2;
    else if constexpr (std::is_same_v<A, Vec3>) return ValueType::Vec3;
    else if constexpr (std::is_same_v<A, Quat>) return ValueType::Quat;
    else if constexpr (std::is_same_v<A, Color>) return ValueType::Color;
    else if constexpr (std::is_same_v<A, GameObject*> || std::is_same_v<A, Ref<GameObject>>) return ValueType::Object;
    else if constexpr (std::is_same_v<A, ViewId>) return ValueType::ViewId;
    else if constexpr (std::is_same_v<A, PlayerHandle>) return ValueType::Player;
    else if constexpr (std::is_same_v<A, std::shared_ptr<const Collision>>) return ValueType::Collision;
    else if constexpr (std::is_same_v<A, Value>) return ValueType::Any;
    else return ValueType::Component;  // component pointers and handles
}

template <class A, class V>
struct InVariant : std::false_type {};
template <class A, class... X>
struct InVariant<A, std::variant<X...>> : std::bool_constant<(std::is_same_v<A, X> || ...)> {};

template <class All>
constexpr bool lastIsSource() {
    if constexpr (std::tuple_size_v<All> == 0) return false;
    else return std::is_same_v<std::tuple_element_t<std::tuple_size_v<All> - 1, All>, MessageSource>;
}

template <class A>
bool fromValue(const Value& v, A& out) {
    if constexpr (std::is_same_v<A, Value>) {
        out = v;
        return true;
    } else {
        if constexpr (InVariant<A, Value>::value)
            if (auto* p = std::get_if<A>(&v)) {
                out = *p;
                return true;
            }
        if constexpr (std::is_floating_point_v<A>) {
            if (auto* f = std::get_if<float>(&v)) {
                out = A(*f);
                return true;
            }
            if (auto* i = std::get_if<int>(&v)) {
                out = A(*i);
                return true;
            }
        }
        if constexpr (std::is_integral_v<A> && !std::is_same_v<A, bool> && !std::is_same_v<A, int>) {
            if (auto* i = std::get_if<int>(&v)) {
                out = A(*i);
                return true;
            }
        }
        if constexpr (std::is_pointer_v<A> && std::is_base_of_v<Component, std::remove_pointer_t<A>>) {
            if (auto* r = std::get_if<Ref<Component>>(&v)) {
                out = dynamic_cast<A>(r->get());
                return out != nullptr || !*r;
            }
        }
        if constexpr (std::is_same_v<A, GameObject*>) {
            if (auto* r = std::get_if<Ref<GameObject>>(&v)) {
                out = r->get();
                return true;
            }
        }
        return false;
    }
}

template <class All, size_t... I>
auto frontTypes(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I, All>...>;

template <class Tuple, size_t... I>
bool fromValues(std::span<const Value> v, Tuple& t, size_t& bad, std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && (fromValue(v[I], std::get<I>(t)) || ((bad = I), false))), ...);
    return ok;
}

template <class Tuple, size_t... I>
std::vector<ValueType> argTypes(std::index_sequence<I...>) {
    return {argTypeOf<std::tuple_element_t<I, Tuple>>()...};
}

// Builds the description of a handler void (Owner::*)(A...) of class T; a last parameter of
// type const MessageSource& receives the source.
template <class T, class Owner, class... A>
MessageInfo bindMessage(std::string name, void (Owner::*fn)(A...)) {
    using All = std::tuple<std::remove_cvref_t<A>...>;
    constexpr size_t total = sizeof...(A);
    constexpr bool withSource = lastIsSource<All>();
    constexpr size_t n = total - (withSource ? 1 : 0);
    using Args = decltype(frontTypes<All>(std::make_index_sequence<n>{}));
    MessageInfo m;
    m.name = name;
    m.args = argTypes<Args>(std::make_index_sequence<n>{});
    m.invoke = [fn, name](Component& c, std::span<const Value> v, const MessageSource& src) -> bool {
        Args args{};
        if constexpr (n > 0) {
            if (v.size() != n) {
                reportMessageArgumentsMismatch(c, name, v, n);
                return false;
            }
            size_t bad = 0;
            if (!fromValues(v, args, bad, std::make_index_sequence<n>{})) {
                if constexpr (n == 1) reportMessageArgumentMismatch(c, name, v[0]);
                else reportMessageArgumentsMismatch(c, name, v, n);
                return false;
            }
        }
        T& self = static_cast<T&>(c);
        std::apply(
            [&](auto&... a) {
                if constexpr (withSource) (self.*fn)(a..., src);
                else (self.*fn)(a...);
            },
            args);
        return true;
    };
    return m;
}

// The check of a remote handler: bool (Owner::*)(A...) const with the handler's arguments (a
// last const MessageSource& sees the sender); false when the values do not convert.
template <class T, class Owner, class... A>
std::function<bool(const Component&, std::span<const Value>, const MessageSource&)> bindCheck(bool (Owner::*fn)(A...) const) {
    using All = std::tuple<std::remove_cvref_t<A>...>;
    constexpr size_t total = sizeof...(A);
    constexpr bool withSource = lastIsSource<All>();
    constexpr size_t n = total - (withSource ? 1 : 0);
    using Args = decltype(frontTypes<All>(std::make_index_sequence<n>{}));
    return [fn](const Component& c, std::span<const Value> v, const MessageSource& src) -> bool {
        Args args{};
        if constexpr (n > 0) {
            size_t bad = 0;
            if (v.size() != n || !fromValues(v, args, bad, std::make_index_sequence<n>{})) return false;
        }
        const T& self = static_cast<const T&>(c);
        return std::apply(
            [&](auto&... a) {
                if constexpr (withSource) return (self.*fn)(a..., src);
                else return (self.*fn)(a...);
            },
            args);
    };
}

}  // namespace detail

}  // namespace pf
