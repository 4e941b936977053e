#pragma once
// Per-class description of a component: its name, base, public fields (name, type,
// default) and message handlers. One description serves scene files, templates,
// debugging and the network.
//
//   class Patrol : public pf::Component {
//   public:
//       float speed = 2;
//       std::vector<pf::Ref<pf::GameObject>> waypoints;
//       void update() override;
//       void Stop();
//       static void describe(pf::ClassBuilder<Patrol>& c) {
//           c.field("speed", &Patrol::speed);
//           c.field("waypoints", &Patrol::waypoints);
//           c.message("Stop", &Patrol::Stop);
//       }
//   };
//
// Registration: the one way. Each room has <room>/Classes.h declaring <room>::registerClasses()
// and <room>/Classes.cpp listing every component class of the room, after the rooms it builds
// on:
//
//   void flow::registerClasses() {
//       pf::registerClasses();                          // the engine's own classes
//       pf::registerClass<Patrol>("Patrol");
//       pf::registerClass<Sub>("Sub", "Patrol");         // a subclass that extends a registered base
//   }
//
// The executable, each test program (its main.cpp) and each benchmark call the registerClasses()
// of the rooms they run before loading anything; every World registers the engine's own when it
// is made. Calling it again changes nothing. A class a test defines for itself is registered by
// that test (pf::registerClass in its fixture). Nothing registers itself from a static
// initialiser (the link drops a library nobody calls into): PF_COMPONENT stops the build, and a
// class with describe() missing from its room's list fails tests_layout.
#include <functional>
#include <map>
#include <memory>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Curve.h"
#include "platform/EnumNames.h"
#include "platform/Message.h"
#include "platform/Object.h"
#include "platform/Value.h"

namespace pf {

using Json = nlohmann::json;

// Thrown while reading a field; the loader adds file, object and component.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader may ask of the file being loaded.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // An object by path ("Hero/Camera"): within the file first, then the world.
    virtual GameObject* findObject(std::string_view path) = 0;
    // The world being loaded into, for lookups by name (materials, textures, meshes);
    // null means World::current().
    virtual World* world() { return nullptr; }
};

// Phase bits: which lifecycle entry points a class overrides.
enum Phase : uint32_t {
    PhaseUpdate = 1u << 0,
    PhaseFixedUpdate = 1u << 1,
    PhaseLateUpdate = 1u << 2,
    PhaseGUI = 1u << 3,
    // Contact callbacks: physics builds and sends only what some component listens to.
    PhaseTriggerEnter = 1u << 4,
    PhaseTriggerStay = 1u << 5,
    PhaseTriggerExit = 1u << 6,
    PhaseCollisionEnter = 1u << 7,
    PhaseCollisionStay = 1u << 8,
    PhaseCollisionExit = 1u << 9,
    PhaseContacts = PhaseTriggerEnter | PhaseTriggerStay | PhaseTriggerExit | PhaseCollisionEnter |
                    PhaseCollisionStay | PhaseCollisionExit,
    PhaseCollisions = PhaseCollisionEnter | PhaseCollisionStay | PhaseCollisionExit,
};

class CloneContext;

// What a field is for, so tools and the network can tell: configuration a level designer
// sets, run-time state, and state that peers keep in step. Flags combine.
enum FieldUsage : uint32_t {
    UsageConfig = 1u << 0,
    UsageState = 1u << 1,
    UsageNetwork = 1u << 2,
};

struct FieldInfo {
    std::string name;
    uint32_t usage = UsageConfig;
    std::string type;  // readable type name ("float", "Vec3", "Ref<GameObject>", ...)
    std::function<void(Component&, const Json&, ReadContext&)> read;
    // Sets `out` to the field's value (writeField() returns it).
    std::function<void(const Component&, Json& out)> write;
    // From an original component to its clone (platform/detail/FieldClone.h).
    std::function<void(Component& to, const Component& from, CloneContext&)> copy;
    // The value a new component has (null when the class cannot be made).
    std::shared_ptr<const Json> defaultJson;
    const Json& defaultValue() const;
};

// The field's value in `c` (callers include platform/JsonValue.h to use it).
Json writeField(const FieldInfo& f, const Component& c);

struct ClassInfo {
    std::string name;
    std::string baseName;  // "" for none; resolved by name so registration order does not matter
    int executionRank = 0;
    uint32_t phases = 0;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract bases
    std::vector<FieldInfo> fields;
    std::map<std::string, MessageInfo, std::less<>> messages;

    const ClassInfo* base() const;
    bool isA(const ClassInfo& other) const;
    bool isA(std::string_view className) const;
    const FieldInfo* findField(std::string_view n) const;
    const MessageInfo* findMessage(std::string_view n) const;
    // Every field, base classes first.
    std::vector<const FieldInfo*> allFields() const;
    // Every field with any of the usage flags, base classes first.
    std::vector<const FieldInfo*> fieldsWith(uint32_t usage) const;
};

namespace classes {
const ClassInfo* find(std::string_view name);
ClassInfo& add(std::string name, const std::type_info& type);
const ClassInfo* find(const std::type_info& type);
// Generic description for a component type that was never registered.
const ClassInfo& unregistered();
std::vector<const ClassInfo*> all();
}  // namespace classes

// ---- field codecs --------------------------------------------------------------------
// Each codec reads a field from JSON and writes it into `out` (which it replaces). The JSON work
// lives in ClassInfo.cpp so that this header needs only the forward declaration of pf::Json.
template <class T, class = void>
struct FieldCodec;

std::string jsonKind(const Json& j);
// A number from a data file, refused (FieldError) when not finite or beyond kMaxDataMagnitude.
double checkedNumber(double d);

namespace detail {
// "expected an integer" unless a whole number in [min, max].
int64_t readInteger(const Json& j, int64_t min, int64_t max);
void writeInteger(int64_t v, Json& out);
void writeUnsigned(uint64_t v, Json& out);
double readNumber(const Json& j);
void writeNumber(double v, Json& out);
// Enumerations: a name from `names` (its index is the value) or a number in [min, max].
int64_t readEnum(const Json& j, std::span<const char* const> names, int64_t min, uint64_t max);
void writeEnum(std::string_view name, int64_t value, Json& out);
// A path to an object in the file or world, or null (returned as nullptr).
GameObject* readObjectPath(const Json& j, ReadContext& ctx);
[[noreturn]] void throwNoComponentAt(const Json& j);
void writeObjectPath(const GameObject* o, Json& out);
// Lists: the size ("expected a list" when not one), an item, errors named by item.
size_t readListSize(const Json& j);
const Json& listItem(const Json& j, size_t i);
[[noreturn]] void rethrowForItem(size_t i, const FieldError& e);
// Makes `out` an empty list; appendItem() adds a null item and returns it to be written.
void beginList(Json& out);
Json& appendItem(Json& list);
// Writes `value` through `write` into a new document.
std::shared_ptr<const Json> writeToNew(void (*write)(const void* value, Json& out), const void* value);
// Copies `src` into `dst` by writing it out and reading it back.
void copyThroughJson(void (*write)(const void* src, Json& out), void (*read)(void* dst, const Json& j, ReadContext&),
                     void* dst, const void* src, ReadContext& ctx);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static constexpr const char* name = "bool";
    static void read(bool& v, const Json& j, ReadContext&);
    static void write(const bool& v, Json& out);
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* name = "int";
    static void read(T& v, const Json& j, ReadContext&) {
        // A whole float is taken too, when it fits.
        v = T(detail::readInteger(j, int64_t(std::numeric_limits<T>::min()), int64_t(std::numeric_limits<T>::max())));
    }
    static void write(const T& v, Json& out) {
        if constexpr (std::is_signed_v<T>) detail::writeInteger(int64_t(v), out);
        else detail::writeUnsigned(uint64_t(v), out);
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* name = "float";
    static void read(T& v, const Json& j, ReadContext&) { v = T(detail::readNumber(j)); }
    static void write(const T& v, Json& out) { detail::writeNumber(double(v), out); }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* name = "string";
    static void read(std::string& v, const Json& j, ReadContext&);
    static void write(const std::string& v, Json& out);
};

// Vectors, quaternions (as Euler degrees [x,y,z] or [x,y,z,w]) and colours (RGBA in 0..1).
void readFloats(const Json& j, float* out, size_t n, size_t minN, const char* what);

template <>
struct FieldCodec<Vec2> {
    static constexpr const char* name = "Vec2";
    static void read(Vec2& v, const Json& j, ReadContext&);
    static void write(const Vec2& v, Json& out);
};
template <>
struct FieldCodec<Vec3> {
    static constexpr const char* name = "Vec3";
    static void read(Vec3& v, const Json& j, ReadContext&);
    static void write(const Vec3& v, Json& out);
};
template <>
struct FieldCodec<Vec4> {
    static constexpr const char* name = "Vec4";
    static void read(Vec4& v, const Json& j, ReadContext&);
    static void write(const Vec4& v, Json& out);
};
template <>
struct FieldCodec<Quat> {
    static constexpr const char* name = "Quat";
    static void read(Quat& v, const Json& j, ReadContext&);
    static void write(const Quat& v, Json& out);
};
template <>
struct FieldCodec<Color> {
    static constexpr const char* name = "Color";
    static void read(Color& v, const Json& j, ReadContext&);
    static void write(const Color& v, Json& out);
};
// Rectangles as [x, y, width, height].
template <>
struct FieldCodec<Rect> {
    static constexpr const char* name = "Rect";
    static void read(Rect& v, const Json& j, ReadContext&);
    static void write(const Rect& v, Json& out);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* name = "enum";
    static void read(E& v, const Json& j, ReadContext&) {
        using U = std::underlying_type_t<E>;
        std::span<const char* const> names;
        if constexpr (enumNames<E>.size() > 0) names = enumNames<E>;
        v = E(U(detail::readEnum(j, names, int64_t(std::numeric_limits<U>::min()),
                                 uint64_t(std::numeric_limits<U>::max()))));
    }
    static void write(const E& v, Json& out) {
        std::string_view n;
        if constexpr (enumNames<E>.size() > 0) n = enumName(v);
        detail::writeEnum(n, int64_t(v), out);
    }
};

template <>
struct FieldCodec<Ref<GameObject>> {
    static constexpr const char* name = "Ref<GameObject>";
    static void read(Ref<GameObject>& v, const Json& j, ReadContext& ctx);
    static void write(const Ref<GameObject>& v, Json& out);
};

// A component reference: "path" (first component of the type there) or null.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr const char* name = "Ref<Component>";
    static void read(Ref<T>& v, const Json& j, ReadContext& ctx) {
        GameObject* o = detail::readObjectPath(j, ctx);
        if (!o) {
            v = nullptr;
            return;
        }
        T* c = o->getComponent<T>();
        if (!c) detail::throwNoComponentAt(j);
        v = c;
    }
    static void write(const Ref<T>& v, Json& out) {
        T* c = v.get();
        detail::writeObjectPath(c ? &c->gameObject() : nullptr, out);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* name = "list";
    static void read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        std::vector<T> out(detail::readListSize(j));
        for (size_t i = 0; i < out.size(); ++i) {
            try {
                FieldCodec<T>::read(out[i], detail::listItem(j, i), ctx);
            } catch (const FieldError& e) {
                detail::rethrowForItem(i, e);
            }
        }
        v = std::move(out);
    }
    static void write(const std::vector<T>& v, Json& out) {
        detail::beginList(out);
        for (auto& x : v) FieldCodec<T>::write(x, detail::appendItem(out));
    }
};

template <>
struct FieldCodec<AnimationCurve> {
    static constexpr const char* name = "AnimationCurve";
    // [[time, value], ...] with smooth tangents, or [[time, value, in, out], ...]
    static void read(AnimationCurve& v, const Json& j, ReadContext&);
    static void write(const AnimationCurve& v, Json& out);
};

}  // namespace pf
#include "platform/detail/FieldClone.h"
namespace pf {

// ---- class builder -------------------------------------------------------------------
template <class T>
class ClassBuilder {
public:
    ClassBuilder(ClassInfo& info, const T* probe) : info_(info), probe_(probe) {}

    template <class M, class Owner>
    ClassBuilder& field(std::string name, M Owner::*member, uint32_t usage = UsageConfig) {
        static_assert(std::is_base_of_v<Owner, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.usage = usage;
        f.type = FieldCodec<M>::name;
        f.read = [member](Component& c, const Json& j, ReadContext& ctx) {
            FieldCodec<M>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c, Json& out) { FieldCodec<M>::write(static_cast<const T&>(c).*member, out); };
        f.copy = [member](Component& to, const Component& from, CloneContext& ctx) {
            cloneField(static_cast<T&>(to).*member, static_cast<const T&>(from).*member, ctx);
        };
        if (probe_)
            f.defaultJson = detail::writeToNew(
                [](const void* v, Json& out) { FieldCodec<M>::write(*static_cast<const M*>(v), out); }, &(probe_->*member));
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A handler with any number of typed arguments (see platform/Message.h).
    template <class Owner, class... A>
    ClassBuilder& message(std::string name, void (Owner::*fn)(A...)) {
        static_assert(std::is_base_of_v<Owner, T>);
        MessageInfo m = detail::bindMessage<T>(name, fn);
        info_.messages[std::move(name)] = std::move(m);
        return *this;
    }
    // A handler the network may call, from the callers the rule allows.
    template <class Owner, class... A>
    ClassBuilder& remote(std::string name, void (Owner::*fn)(A...), CallerRule from = CallerRule::Anyone) {
        static_assert(std::is_base_of_v<Owner, T>);
        MessageInfo m = detail::bindMessage<T>(name, fn);
        m.remote = true;
        m.from = from;
        info_.messages[std::move(name)] = std::move(m);
        return *this;
    }
    // As above, and the network calls it only when check(args...) holds for the call.
    template <class Owner, class... A, class CheckOwner, class... B>
    ClassBuilder& remote(std::string name, void (Owner::*fn)(A...), CallerRule from,
                         bool (CheckOwner::*check)(B...) const) {
        static_assert(std::is_base_of_v<CheckOwner, T>);
        remote(name, fn, from);
        info_.messages[name].check = detail::bindCheck<T>(check);
        return *this;
    }

    ClassBuilder& executionRank(int rank) {
        info_.executionRank = rank;
        return *this;
    }

private:
    ClassInfo& info_;
    const T* probe_;
};

template <class T>
uint32_t phasesOf() {
    uint32_t p = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) p |= PhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) p |= PhaseFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) p |= PhaseLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onGUI), void (Component::*)()>) p |= PhaseGUI;
    using OnTrigger = void (Component::*)(Collider&);
    using OnCollision = void (Component::*)(const Collision&);
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), OnTrigger>) p |= PhaseTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), OnTrigger>) p |= PhaseTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), OnTrigger>) p |= PhaseTriggerExit;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), OnCollision>) p |= PhaseCollisionEnter;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionStay), OnCollision>) p |= PhaseCollisionStay;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionExit), OnCollision>) p |= PhaseCollisionExit;
    return p;
}

// Registers T under a name (and the name of its registered base). Registering the same type
// under the same name again returns the first registration untouched.
template <class T>
const ClassInfo& registerClass(std::string name, std::string baseName = {}) {
    if (const ClassInfo* known = classes::find(typeid(T)); known && known->name == name) return *known;
    ClassInfo& info = classes::add(std::move(name), typeid(T));
    info.baseName = std::move(baseName);
    info.phases = phasesOf<T>();
    // The defaults come from a probe made the way scenes make components.
    std::unique_ptr<Component> probe;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        probe = info.create();
    }
    if constexpr (requires(ClassBuilder<T>& b) { T::describe(b); }) {
        ClassBuilder<T> b(info, static_cast<const T*>(probe.get()));
        T::describe(b);
    }
    return info;
}

}  // namespace pf

// Self-registering components are gone: these stop the build with what to do instead.
#define PF_COMPONENT(T) \
    static_assert(false, "PF_COMPONENT is gone: add pf::registerClass<" #T ">(\"" #T "\") to your room's registerClasses() in <room>/Classes.cpp");
#define PF_COMPONENT_BASE(T, B) \
    static_assert(false, "PF_COMPONENT_BASE is gone: add pf::registerClass<" #T ">(\"" #T "\", \"" #B "\") to your room's registerClasses() in <room>/Classes.cpp");
