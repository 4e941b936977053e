#pragma once
// Copying a described field from a built object to its clone (templates clone their compiled
// form): plain values by assignment, handles re-pointed at the clone's own objects, anything
// else through the field's codec (written, then read back with the clone's lookups).
// Included by platform/ClassInfo.h after the codecs.
#include <string>
#include <type_traits>
#include <vector>

namespace pf {

class CloneContext : public ReadContext {
public:
    // The clone of an object or component of the original; the entity itself when it lies
    // outside the original (the clone then reports it).
    virtual Entity* cloneOf(Entity* e) = 0;
};

namespace detail {
template <class T>
struct CopiesPlainly
    : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
                         std::is_same_v<T, Quat> || std::is_same_v<T, Color> || std::is_same_v<T, Rect> ||
                         std::is_same_v<T, AnimationCurve>> {};
template <class T>
struct CopiesPlainly<std::vector<T>> : CopiesPlainly<T> {};

template <class T>
struct HandleTarget {
    using type = void;
};
template <class T>
struct HandleTarget<Ref<T>> {
    using type = T;
};
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};
}  // namespace detail

template <class M>
void cloneField(M& dst, const M& src, CloneContext& ctx) {
    if constexpr (detail::CopiesPlainly<M>::value) {
        dst = src;
    } else if constexpr (!std::is_void_v<typename detail::HandleTarget<M>::type>) {
        using T = typename detail::HandleTarget<M>::type;
        dst = M(static_cast<T*>(ctx.cloneOf(src.get())));
    } else if constexpr (detail::IsList<M>::value) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) cloneField(dst[i], src[i], ctx);
    } else {
        detail::copyThroughJson([](const void* s, Json& out) { FieldCodec<M>::write(*static_cast<const M*>(s), out); },
                                [](void* d, const Json& j, ReadContext& c) { FieldCodec<M>::read(*static_cast<M*>(d), j, c); },
                                &dst, &src, ctx);
    }
}

}  // namespace pf
