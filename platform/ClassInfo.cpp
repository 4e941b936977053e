#include "platform/ClassInfo.h"

#include <cmath>
#include <cstdio>
#include <typeindex>
#include <unordered_map>

#include "platform/DataLimits.h"
#include "platform/Log.h"

namespace pf {

namespace {
struct Registry {
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

const ClassInfo* ClassInfo::base() const { return baseName.empty() ? nullptr : classes::find(baseName); }

bool ClassInfo::isA(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base())
        if (c == &other) return true;
    return false;
}

bool ClassInfo::isA(std::string_view className) const {
    for (const ClassInfo* c = this; c; c = c->base())
        if (c->name == className) return true;
    return false;
}

const FieldInfo* ClassInfo::findField(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base())
        for (auto& f : c->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MessageInfo* ClassInfo::findMessage(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base()) {
        auto it = c->messages.find(n);
        if (it != c->messages.end()) return &it->second;
    }
    return nullptr;
}

std::vector<const FieldInfo*> ClassInfo::allFields() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->base()) chain.push_back(c);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

std::vector<const FieldInfo*> ClassInfo::fieldsWith(uint32_t usage) const {
    std::vector<const FieldInfo*> out;
    for (const FieldInfo* f : allFields())
        if (f->usage & usage) out.push_back(f);
    return out;
}

namespace classes {
const ClassInfo* find(std::string_view name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

ClassInfo& add(std::string name, const std::type_info& type) {
    auto& r = registry();
    auto& slot = r.byName[name];
    if (!slot) slot = std::make_unique<ClassInfo>();
    // A name taken over by another type: the earlier type is unregistered rather than left
    // pointing at a description (and a create()) that is no longer its own.
    std::erase_if(r.byType, [&](const auto& e) {
        if (e.second != slot.get() || e.first == std::type_index(type)) return false;
        log::error("class \"" + name + "\" is registered again for another type; the first one is no longer registered");
        return true;
    });
    *slot = ClassInfo{};
    slot->name = std::move(name);
    r.byType[std::type_index(type)] = slot.get();
    return *slot;
}

const ClassInfo* find(const std::type_info& type) {
    auto& r = registry();
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

const ClassInfo& unregistered() {
    static const ClassInfo info = [] {
        ClassInfo i;
        i.name = "Component";
        i.phases = PhaseUpdate | PhaseFixedUpdate | PhaseLateUpdate | PhaseGUI | PhaseContacts;
        return i;
    }();
    return info;
}

std::vector<const ClassInfo*> all() {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : registry().byName) out.push_back(c.get());
    return out;
}
}  // namespace classes

std::string jsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list of " + std::to_string(j.size());
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "something else";
    }
}

double checkedNumber(double d) {
    if (!std::isfinite(d)) throw FieldError("number is not finite");
    if (std::abs(d) > kMaxDataMagnitude) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", d);
        throw FieldError(std::string("number ") + text + " is out of range (at most " + std::to_string(int64_t(kMaxDataMagnitude)) +
                         " either way)");
    }
    return d;
}

void readFloats(const Json& j, float* out, size_t n, size_t minN, const char* what) {
    if (!j.is_array() || j.size() < minN || j.size() > n)
        throw FieldError(std::string("expected ") + what + ", got " + jsonKind(j));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ", item " + std::to_string(i) + " is not a number");
        out[i] = float(checkedNumber(j[i].get<double>()));
    }
}

void FieldCodec<Quat>::read(Quat& v, const Json& j, ReadContext&) {
    float f[4] = {0, 0, 0, 0};
    readFloats(j, f, 4, 3, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    if (j.size() == 3) {
        v = euler(f[0], f[1], f[2]);
    } else {
        Quat q(f[3], f[0], f[1], f[2]);
        float len = glm::length(q);
        if (len < 1e-6f) throw FieldError("quaternion has zero length");
        v = q / len;
    }
}

Json FieldCodec<Quat>::write(const Quat& v) {
    Vec3 e = eulerAngles(v);
    return Json::array({e.x, e.y, e.z});
}

void FieldCodec<Color>::read(Color& v, const Json& j, ReadContext&) {
    float f[4] = {0, 0, 0, 1};
    readFloats(j, f, 4, 3, "a colour [r, g, b] or [r, g, b, a]");
    v = Color{f[0], f[1], f[2], f[3]};
}

void FieldCodec<Ref<GameObject>>::read(Ref<GameObject>& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) throw FieldError("expected an object path, got " + jsonKind(j));
    GameObject* o = ctx.findObject(j.get<std::string>());
    if (!o) throw FieldError("no object \"" + j.get<std::string>() + "\"");
    v = o;
}

Json FieldCodec<Ref<GameObject>>::write(const Ref<GameObject>& v) {
    GameObject* o = v.get();
    if (!o) return nullptr;
    return o->transform().path();
}

void FieldCodec<AnimationCurve>::read(AnimationCurve& v, const Json& j, ReadContext&) {
    if (!j.is_array()) throw FieldError("expected a list of keys [time, value(, in, out)], got " + jsonKind(j));
    std::vector<Keyframe> keys;
    bool smooth = false;
    for (size_t i = 0; i < j.size(); ++i) {
        float f[4] = {0, 0, 0, 0};
        try {
            readFloats(j[i], f, 4, 2, "[time, value] or [time, value, in, out]");
        } catch (const FieldError& e) {
            throw FieldError("key " + std::to_string(i) + ": " + e.what());
        }
        if (j[i].size() == 3) throw FieldError("key " + std::to_string(i) + ": expected 2 or 4 numbers");
        if (j[i].size() == 2) smooth = true;
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    AnimationCurve c(std::move(keys));
    if (smooth)
        for (size_t i = 0; i < j.size() && i < c.length(); ++i)
            if (j[i].size() == 2) c.smoothTangents(int(i));
    v = std::move(c);
}

Json FieldCodec<AnimationCurve>::write(const AnimationCurve& v) {
    Json a = Json::array();
    for (auto& k : v.keys()) a.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return a;
}

ValueType typeOf(const Value& v) {
    static constexpr ValueType kinds[] = {ValueType::None,   ValueType::Bool,      ValueType::Int,    ValueType::Float,
                                          ValueType::String, ValueType::Vec2,      ValueType::Vec3,   ValueType::Quat,
                                          ValueType::Color,  ValueType::Object,    ValueType::Component,
                                          ValueType::Collision, ValueType::ViewId, ValueType::Player};
    static_assert(std::size(kinds) == std::variant_size_v<Value>);
    return kinds[v.index()];
}

const char* valueTypeName(ValueType t) {
    switch (t) {
        case ValueType::None: return "none";
        case ValueType::Bool: return "bool";
        case ValueType::Int: return "int";
        case ValueType::Float: return "float";
        case ValueType::String: return "string";
        case ValueType::Vec2: return "Vec2";
        case ValueType::Vec3: return "Vec3";
        case ValueType::Quat: return "Quat";
        case ValueType::Color: return "Color";
        case ValueType::Object: return "Ref<GameObject>";
        case ValueType::ViewId: return "ViewId";
        case ValueType::Player: return "PlayerHandle";
        case ValueType::Component: return "Ref<Component>";
        case ValueType::Collision: return "Collision";
        case ValueType::Any: return "any";
    }
    return "unknown";
}

const char* valueTypeName(const Value& v) { return valueTypeName(typeOf(v)); }

void MessageInfo::call(Component& c, const Value& v) const {
    if (args.empty() || (std::holds_alternative<std::monostate>(v) && args.size() != 1)) {
        invoke(c, {}, MessageSource{});
        return;
    }
    invoke(c, std::span<const Value>(&v, 1), MessageSource{});
}

bool MessageInfo::accepts(std::span<const Value> values) const {
    if (values.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        ValueType want = args[i], got = typeOf(values[i]);
        if (want == got || want == ValueType::Any) continue;
        if (want == ValueType::Float && got == ValueType::Int) continue;
        return false;
    }
    return true;
}

void reportMessageArgumentMismatch(Component& c, const std::string& name, const Value& v) {
    log::error("Failed to call function " + name + " of class " + c.classInfo().name +
               ": the argument is " + valueTypeName(v));
}

void reportMessageArgumentsMismatch(Component& c, const std::string& name, std::span<const Value> v, size_t expected) {
    std::string got;
    for (size_t i = 0; i < v.size(); ++i) got += (i ? ", " : "") + std::string(valueTypeName(v[i]));
    log::error("Failed to call function " + name + " of class " + c.classInfo().name + ": it takes " +
               std::to_string(expected) + " arguments, given (" + got + ")");
}

}  // namespace pf
