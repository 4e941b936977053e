#pragma once
// Enumerations by name: the names scene files, the network and logs use for enum values.
//
//   enum class Mode { Walk, Swim };
//   template <> inline constexpr std::array pf::enumNames<Mode> = {"Walk", "Swim"};  // index = value
//
//   pf::enumFromName<Mode>("Swim")  -> Mode::Swim;  an unknown name -> none
//   pf::enumName(Mode::Walk)        -> "Walk";      a value without a name -> ""
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace pf {

template <class E>
inline constexpr std::array<const char*, 0> enumNames{};

// Position of a name in a list of names (the value it stands for), or none.
constexpr std::optional<size_t> indexOfName(std::span<const char* const> names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return i;
    return std::nullopt;
}

template <class E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    static_assert(enumNames<E>.size() > 0, "give the enumeration its names: specialise pf::enumNames");
    if (auto i = indexOfName(enumNames<E>, name)) return E(std::underlying_type_t<E>(*i));
    return std::nullopt;
}

template <class E>
constexpr std::string_view enumName(E value) {
    static_assert(enumNames<E>.size() > 0, "give the enumeration its names: specialise pf::enumNames");
    using U = std::underlying_type_t<E>;
    const U i = static_cast<U>(value);
    if constexpr (std::is_signed_v<U>)
        if (i < 0) return {};
    if (size_t(i) >= enumNames<E>.size()) return {};
    return enumNames<E>[size_t(i)];
}

}  // namespace pf
