/*
 * Holds the registry of described classes and turns component fields into JSON and back.
 * Descriptions are found by name or by C++ type, and each names its base, so field and message
 * lookups climb from the derived class upwards. The codecs check shape and range and throw
 * FieldError with a readable reason, which gains an item or key index on its way out of a list or
 * curve. Message arguments are matched through the type tag of the value's variant.
 */
#include "platform/ClassInfo.h"

#include <cmath>
#include <cstdio>
#include <typeindex>
#include <unordered_map>

#include "platform/DataLimits.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"

namespace pf {

namespace {
// byName owns the descriptions and byType points into it. Holding them by unique_ptr keeps their
// addresses stable, and std::less<> allows a lookup by string_view without building a string.
struct Registry {
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
};
Registry& registry() {
    // Created on first use, so a class can register from a static initialiser whatever order those
    // run in.
    static Registry r;
    return r;
}
}  // namespace

// Resolved by name on each call, so a base may be registered after its derived classes. An
// unregistered base ends the chain like an empty name does.
const ClassInfo* ClassInfo::base() const { return baseName.empty() ? nullptr : classes::find(baseName); }

// Compares addresses, which works because the registry keeps one description per name. A class
// counts as its own kind.
bool ClassInfo::isA(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base())
        if (c == &other) return true;
    return false;
}

// Matches registered descriptions only: a base that is named but not registered is not found here.
bool ClassInfo::isA(std::string_view className) const {
    for (const ClassInfo* c = this; c; c = c->base())
        if (c->name == className) return true;
    return false;
}

// Searches the derived class first, so its field hides a base field of the same name.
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

// Lists base fields first by walking the chain backwards: for C derived from B derived from A the
// order is A, B, C. A name declared at two levels appears twice, unlike in findField().
std::vector<const FieldInfo*> ClassInfo::allFields() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->base()) chain.push_back(c);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

// One shared bit is enough for a field to match; a usage of 0 matches nothing.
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

// Returns an emptied description for the caller to fill. Adding a name again reuses the same
// object, so pointers to the ClassInfo stay valid, but pointers to its earlier fields and messages
// do not.
ClassInfo& add(std::string name, const std::type_info& type) {
    auto& r = registry();
    auto& slot = r.byName[name];
    if (!slot) slot = std::make_unique<ClassInfo>();
    // A name taken over by another type: the earlier type is unregistered rather than left
    // pointing at a description (and a create()) that is no longer its own.
    std::erase_if(r.byType, [&](const auto& e) {
        // Keeps entries of other classes and the entry of the same type. If \"Door\" was added for
        // one type and now comes for another, only the first type's entry goes.
        if (e.second != slot.get() || e.first == std::type_index(type)) return false;
        log::error("class \"" + name + "\" is registered again for another type; the first one is no longer registered");
        return true;
    });
    *slot = ClassInfo{};
    // The move comes after the last use of name, which the log message above still reads.
    slot->name = std::move(name);
    // A type added under a second name now resolves to the new description, while the old name
    // stays in byName.
    r.byType[std::type_index(type)] = slot.get();
    return *slot;
}

const ClassInfo* find(const std::type_info& type) {
    auto& r = registry();
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

// A stand-alone description that is not entered in the registry. It sets every phase listed here,
// so nothing is left out for want of a description.
const ClassInfo& unregistered() {
    static const ClassInfo info = [] {
        ClassInfo i;
        i.name = "Component";
        i.phases = PhaseUpdate | PhaseFixedUpdate | PhaseLateUpdate | PhaseGUI | PhaseContacts;
        return i;
    }();
    return info;
}

// Comes out sorted by name, the order of the map.
std::vector<const ClassInfo*> all() {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : registry().byName) out.push_back(c.get());
    return out;
}
}  // namespace classes

// Words a JSON value for the end of an error message, as in "expected a string, got a list of 3".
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
    // Has to come before the range test: NaN compares false with any bound and would pass it.
    if (!std::isfinite(d)) throw FieldError("number is not finite");
    if (std::abs(d) > kMaxDataMagnitude) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", d);
        throw FieldError(std::string("number ") + text + " is out of range (at most " + std::to_string(int64_t(kMaxDataMagnitude)) +
                         " either way)");
    }
    return d;
}

// Accepts minN to n items and writes just those present, so callers preset the optional ones with
// defaults. When an item fails, the ones before it have already been written.
void readFloats(const Json& j, float* out, size_t n, size_t minN, const char* what) {
    if (!j.is_array() || j.size() < minN || j.size() > n)
        throw FieldError(std::string("expected ") + what + ", got " + jsonKind(j));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ", item " + std::to_string(i) + " is not a number");
        out[i] = float(checkedNumber(j[i].get<double>()));
    }
}

// Strict on purpose of type: the numbers 0 and 1 are refused, not converted.
void FieldCodec<bool>::read(bool& v, const Json& j, ReadContext&) {
    if (!j.is_boolean()) throw FieldError("expected true or false, got " + jsonKind(j));
    v = j.get<bool>();
}
void FieldCodec<bool>::write(const bool& v, Json& out) { out = v; }

void FieldCodec<std::string>::read(std::string& v, const Json& j, ReadContext&) {
    if (!j.is_string()) throw FieldError("expected a string, got " + jsonKind(j));
    v = j.get<std::string>();
}
void FieldCodec<std::string>::write(const std::string& v, Json& out) { out = v; }

// This and the similar readers below pass the address of the first member, so the members have to
// be consecutive floats in the order of the list.
void FieldCodec<Vec2>::read(Vec2& v, const Json& j, ReadContext&) { readFloats(j, &v.x, 2, 2, "[x, y]"); }
void FieldCodec<Vec2>::write(const Vec2& v, Json& out) { out = Json::array({v.x, v.y}); }
void FieldCodec<Vec3>::read(Vec3& v, const Json& j, ReadContext&) { readFloats(j, &v.x, 3, 3, "[x, y, z]"); }
void FieldCodec<Vec3>::write(const Vec3& v, Json& out) { out = Json::array({v.x, v.y, v.z}); }
void FieldCodec<Vec4>::read(Vec4& v, const Json& j, ReadContext&) { readFloats(j, &v.x, 4, 4, "[x, y, z, w]"); }
void FieldCodec<Vec4>::write(const Vec4& v, Json& out) { out = Json::array({v.x, v.y, v.z, v.w}); }
void FieldCodec<Color>::write(const Color& v, Json& out) { out = Json::array({v.r, v.g, v.b, v.a}); }
void FieldCodec<Rect>::read(Rect& v, const Json& j, ReadContext&) { readFloats(j, &v.x, 4, 4, "[x, y, width, height]"); }
void FieldCodec<Rect>::write(const Rect& v, Json& out) { out = Json::array({v.x, v.y, v.width, v.height}); }

namespace detail {
// Takes a float when it holds a whole number: 3.0 reads as 3, while 3.5 is refused. The caller's
// min and max then narrow the result to the field's own type.
int64_t readInteger(const Json& j, int64_t min, int64_t max) {
    // A cast of a float that does not fit is undefined, hence the bound first.
    if (!(j.is_number_integer() || (j.is_number_float() && std::abs(j.get<double>()) < 9.2e18 &&
                                    j.get<double>() == double(int64_t(j.get<double>())))))
        throw FieldError("expected an integer, got " + jsonKind(j));
    int64_t x = j.is_number_integer() ? j.get<int64_t>() : int64_t(j.get<double>());
    if (x < min || x > max) throw FieldError("integer " + std::to_string(x) + " out of range");
    return x;
}
void writeInteger(int64_t v, Json& out) { out = v; }
// Kept apart from the signed version so that values above the int64 maximum are not written as
// negative.
void writeUnsigned(uint64_t v, Json& out) { out = v; }

// Accepts integers as well as floats, within the shared magnitude limit.
double readNumber(const Json& j) {
    if (!j.is_number()) throw FieldError("expected a number, got " + jsonKind(j));
    return checkedNumber(j.get<double>());
}
void writeNumber(double v, Json& out) { out = v; }

// Takes a name or a number. A number is checked against the range only, so a value without a name
// is still accepted.
int64_t readEnum(const Json& j, std::span<const char* const> names, int64_t min, uint64_t max) {
    if (j.is_number_integer()) {
        int64_t x = j.get<int64_t>();
        if (x < min || uint64_t(x) > max) throw FieldError("value " + std::to_string(x) + " out of range");
        return x;
    }
    if (!j.is_string()) throw FieldError("expected an enum name or number, got " + jsonKind(j));
    const std::string& name = j.get_ref<const std::string&>();
    // The position in names is the value, so names have to be listed in value order from 0: with
    // Skybox, SolidColor, Depth, Nothing, \"Depth\" gives 2.
    if (auto i = indexOfName(names, name)) return int64_t(*i);
    throw FieldError("unknown value \"" + name + "\"");
}
// A value without a name goes out as a number, a form readEnum() also takes.
void writeEnum(std::string_view name, int64_t value, Json& out) {
    if (!name.empty()) out = std::string(name);
    else out = value;
}

// JSON null means no object on purpose, whereas a path that leads nowhere is an error.
GameObject* readObjectPath(const Json& j, ReadContext& ctx) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw FieldError("expected an object path, got " + jsonKind(j));
    GameObject* o = ctx.findObject(j.get<std::string>());
    if (!o) throw FieldError("no object \"" + j.get<std::string>() + "\"");
    return o;
}
// Expects j to be the path string already accepted by the lookup; another JSON type would raise
// the library's own exception here.
void throwNoComponentAt(const Json& j) {
    throw FieldError("object \"" + j.get<std::string>() + "\" has no component of the field's type");
}
void writeObjectPath(const GameObject* o, Json& out) {
    if (!o) out = nullptr;
    else out = o->transform().path();
}

size_t readListSize(const Json& j) {
    if (!j.is_array()) throw FieldError("expected a list, got " + jsonKind(j));
    return j.size();
}
const Json& listItem(const Json& j, size_t i) { return j[i]; }
// Nested lists stack their prefixes, as in "item 2: item 0: expected a number, got null".
void rethrowForItem(size_t i, const FieldError& e) {
    throw FieldError("item " + std::to_string(i) + ": " + e.what());
}
void beginList(Json& out) { out = Json::array(); }
// The reference holds until the next append, which may reallocate the list.
Json& appendItem(Json& list) {
    list.push_back(nullptr);
    return list.back();
}

std::shared_ptr<const Json> writeToNew(void (*write)(const void* value, Json& out), const void* value) {
    auto j = std::make_shared<Json>();
    write(value, *j);
    return j;
}

// Copies a value by writing and reading it back, so the copy passes the same checks as loaded data
// and carries only what the JSON form keeps. The reader may throw.
void copyThroughJson(void (*write)(const void* src, Json& out), void (*read)(void* dst, const Json& j, ReadContext&),
                     void* dst, const void* src, ReadContext& ctx) {
    Json j;
    write(src, j);
    read(dst, j, ctx);
}
}  // namespace detail

// A field without a default shares one static null, so the returned reference is valid either way.
const Json& FieldInfo::defaultValue() const {
    static const Json none;
    return defaultJson ? *defaultJson : none;
}

// A field without a writer yields JSON null.
Json writeField(const FieldInfo& f, const Component& c) {
    Json j;
    if (f.write) f.write(c, j);
    return j;
}

// The item count selects the form: three numbers are Euler degrees, four a quaternion, which is
// normalised, so [0, 0, 0, 2] reads as no rotation.
void FieldCodec<Quat>::read(Quat& v, const Json& j, ReadContext&) {
    float f[4] = {0, 0, 0, 0};
    readFloats(j, f, 4, 3, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    if (j.size() == 3) {
        v = euler(f[0], f[1], f[2]);
    } else {
        // The constructor takes w first, while the JSON form has it last.
        Quat q(f[3], f[0], f[1], f[2]);
        float len = glm::length(q);
        if (len < 1e-6f) throw FieldError("quaternion has zero length");
        v = q / len;
    }
}

// Writes Euler degrees whichever form was read, so a quaternion in the data comes back as three
// numbers.
void FieldCodec<Quat>::write(const Quat& v, Json& out) {
    Vec3 e = eulerAngles(v);
    out = Json::array({e.x, e.y, e.z});
}

void FieldCodec<Color>::read(Color& v, const Json& j, ReadContext&) {
    // The preset alpha of 1 makes a three-number colour opaque.
    float f[4] = {0, 0, 0, 1};
    readFloats(j, f, 4, 3, "a colour [r, g, b] or [r, g, b, a]");
    v = Color{f[0], f[1], f[2], f[3]};
}

void FieldCodec<Ref<GameObject>>::read(Ref<GameObject>& v, const Json& j, ReadContext& ctx) {
    v = detail::readObjectPath(j, ctx);
}

void FieldCodec<Ref<GameObject>>::write(const Ref<GameObject>& v, Json& out) { detail::writeObjectPath(v.get(), out); }

// Builds the curve aside and assigns it at the end, so v keeps its old keys when any key is
// rejected.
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
        // readFloats() lets through 2 to 4 numbers, so a key with just one tangent has to be
        // refused here.
        if (j[i].size() == 3) throw FieldError("key " + std::to_string(i) + ": expected 2 or 4 numbers");
        if (j[i].size() == 2) smooth = true;
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    AnimationCurve c(std::move(keys));
    // Smoothing waits until the curve holds all its keys. Keys given with four numbers are skipped
    // and keep their tangents.
    if (smooth)
        for (size_t i = 0; i < j.size() && i < c.length(); ++i)
            if (j[i].size() == 2) c.smoothTangents(int(i));
    v = std::move(c);
}

// Writes four numbers per key, so smoothed tangents are read back as stored and not computed
// again.
void FieldCodec<AnimationCurve>::write(const AnimationCurve& v, Json& out) {
    Json a = Json::array();
    for (auto& k : v.keys()) a.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    out = std::move(a);
}

ValueType typeOf(const Value& v) {
    // Indexed by the variant's alternative, so the order has to match Value exactly. The assertion
    // below checks the count, not the order.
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

// Passes no values when the message takes none, whatever v holds. An empty v is passed on only to
// a message with exactly one argument, which may want to see it; with two arguments it becomes an
// empty list.
void MessageInfo::call(Component& c, const Value& v) const {
    if (args.empty() || (std::holds_alternative<std::monostate>(v) && args.size() != 1)) {
        invoke(c, {}, MessageSource{});
        return;
    }
    // The span points at v itself, without a copy, so it is good only while v lives.
    invoke(c, std::span<const Value>(&v, 1), MessageSource{});
}

// Needs the exact count. An Int may stand in for a Float but not the reverse: {Float} accepts an
// Int, while {Int} refuses a Float. Any takes every type, None included.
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
    // Joins the type names with commas, so an int and a string show as "int, string"; no values
    // leave the brackets empty.
    for (size_t i = 0; i < v.size(); ++i) got += (i ? ", " : "") + std::string(valueTypeName(v[i]));
    log::error("Failed to call function " + name + " of class " + c.classInfo().name + ": it takes " +
               std::to_string(expected) + " arguments, given (" + got + ")");
}

}  // namespace pf
