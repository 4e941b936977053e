/*
 * Reads and writes animation clips as JSON and steps the registered animators and clip players.
 * Clip data passes through fromJson, which checks it strictly and builds the clip by setCurve and
 * addEvent; toJson writes the same layout back. Clips registered by name sit in the library, where
 * the clip codec looks up data that gives only a name, so they must be registered before such data
 * is read. advance drives the frame: animators choose their states first, then each active player
 * steps, delivers its events and poses.
 */
#include "platform/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/Animator.h"
#include "platform/ClipPlayer.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

// ---- curve properties -------------------------------------------------------------------

namespace {
struct PropName {
    CurveProperty p;
    const char* full;
    const char* shortName;
};
// A property without a row here can't be parsed and is written as "?", so a new CurveProperty
// value needs one.
constexpr PropName kProps[] = {
    {CurveProperty::PositionX, "localPosition.x", "position.x"},
    {CurveProperty::PositionY, "localPosition.y", "position.y"},
    {CurveProperty::PositionZ, "localPosition.z", "position.z"},
    {CurveProperty::RotationX, "localRotation.x", "rotation.x"},
    {CurveProperty::RotationY, "localRotation.y", "rotation.y"},
    {CurveProperty::RotationZ, "localRotation.z", "rotation.z"},
    {CurveProperty::RotationW, "localRotation.w", "rotation.w"},
    {CurveProperty::EulerX, "localEulerAngles.x", "euler.x"},
    {CurveProperty::EulerY, "localEulerAngles.y", "euler.y"},
    {CurveProperty::EulerZ, "localEulerAngles.z", "euler.z"},
    {CurveProperty::ScaleX, "localScale.x", "scale.x"},
    {CurveProperty::ScaleY, "localScale.y", "scale.y"},
    {CurveProperty::ScaleZ, "localScale.z", "scale.z"},
};

// The codecs used for clips take a context that can look up game objects. A clip is read without a
// scene, so the lookup answers null.
class NoObjects : public ReadContext {
public:
    GameObject* findObject(std::string_view) override { return nullptr; }
};

// The JSON type alone picks the Value type, so 3 becomes an int while 3.0 becomes a float.
Value valueFromJson(const Json& j, const std::string& where) {
    switch (j.type()) {
        case Json::value_t::null: return {};
        case Json::value_t::boolean: return j.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            auto x = j.get<int64_t>();
            if (x < INT32_MIN || x > INT32_MAX) throw FieldError(where + ": integer out of range");
            return int(x);
        }
        case Json::value_t::number_float: {
            double d = j.get<double>();
            if (!std::isfinite(d)) throw FieldError(where + ": number is not finite");
            return float(d);
        }
        case Json::value_t::string: return j.get<std::string>();
        case Json::value_t::array: {
            float f[3] = {0, 0, 0};
            try {
                readFloats(j, f, 3, 2, "[x, y] or [x, y, z]");
            } catch (const FieldError& e) {
                throw FieldError(where + ": " + e.what());
            }
            // The element count decides the type, so [1, 2] stays a Vec2 and doesn't become (1, 2,
            // 0).
            if (j.size() == 2) return Vec2(f[0], f[1]);
            return Vec3(f[0], f[1], f[2]);
        }
        default: throw FieldError(where + ": expected none, a bool, number, string or vector, got " + jsonKind(j));
    }
}

// An argument of none matches no branch and ends as JSON null, which valueFromJson reads back as
// none.
Json valueToJson(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* v2 = std::get_if<Vec2>(&v)) return Json::array({v2->x, v2->y});
    if (auto* v3 = std::get_if<Vec3>(&v)) return Json::array({v3->x, v3->y, v3->z});
    return nullptr;
}

// Makes a misspelled key an error instead of ignoring it. The caller must have checked that j is
// an object, because key() has no meaning for the elements of an array.
void checkKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : allowed) ok = ok || it.key() == k;
        if (!ok) throw FieldError(where + ": unknown key \"" + it.key() + "\"");
    }
}

float readNumber(const Json& j, const std::string& where) {
    if (!j.is_number()) throw FieldError(where + ": expected a number, got " + jsonKind(j));
    double d = j.get<double>();
    if (!std::isfinite(d)) throw FieldError(where + ": number is not finite");
    return float(d);
}
}  // namespace

const char* curvePropertyName(CurveProperty p) {
    for (auto& n : kProps)
        if (n.p == p) return n.full;
    return "?";
}

// Leaves `out` untouched when no name matches, so the caller must test the result before using it.
bool parseCurveProperty(std::string_view s, CurveProperty& out) {
    for (auto& n : kProps)
        if (s == n.full || s == n.shortName) {
            out = n.p;
            return true;
        }
    return false;
}

// ---- clips --------------------------------------------------------------------------------

void AnimationClip::setCurve(std::string path, CurveProperty property, AnimationCurve curve) {
    for (auto& c : curves)
        if (c.path == path && c.property == property) {
            // The new curve takes over the old slot, so the list order stays as it was. When clip
            // data lists the same pair twice, the later entry wins.
            c.curve = std::move(curve);
            return;
        }
    curves.push_back({std::move(path), property, std::move(curve)});
}

void AnimationClip::addEvent(float time, std::string function, Value argument) {
    AnimationEvent e{time, std::move(function), std::move(argument)};
    // upper_bound finds the first event later than `time`, so events with equal times keep the
    // order in which they were added: with A at 0.5, a new B at 0.5 goes after A. The search works
    // only while the list is already sorted.
    auto at = std::upper_bound(events.begin(), events.end(), time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, std::move(e));
}

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const Json& j) {
    if (!j.is_object()) throw FieldError("expected a clip object {\"name\": ...}, got " + jsonKind(j));
    auto c = std::make_shared<AnimationClip>();
    // contains has to come first, because operator[] on a const object must not be called with a
    // missing key.
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw FieldError("clip: \"name\" must be a non-empty string");
    c->name = j["name"].get<std::string>();
    // The name is read before the rest so that later errors can say which clip they belong to.
    const std::string where = "clip \"" + c->name + "\"";
    checkKeys(j, {"name", "length", "wrapMode", "frameRate", "events", "curves"}, where);

    if (j.contains("wrapMode")) {
        NoObjects ctx;
        try {
            FieldCodec<AnimationWrapMode>::read(c->wrapMode, j["wrapMode"], ctx);
        } catch (const FieldError& e) {
            throw FieldError(where + ": wrapMode: " + e.what());
        }
    }
    if (j.contains("frameRate")) {
        c->frameRate = readNumber(j["frameRate"], where + ": frameRate");
        if (c->frameRate <= 0) throw FieldError(where + ": frameRate must be positive");
    }
    // Grows to the latest curve end or event time and is used when "length" is missing. It starts
    // at 0, so a clip with no curves or events gets length 0.
    float extent = 0;
    if (j.contains("curves")) {
        const Json& cs = j["curves"];
        if (!cs.is_array()) throw FieldError(where + ": curves: expected a list, got " + jsonKind(cs));
        for (size_t i = 0; i < cs.size(); ++i) {
            const Json& cj = cs[i];
            std::string w = where + ": curve " + std::to_string(i);
            if (!cj.is_object()) throw FieldError(w + ": expected an object, got " + jsonKind(cj));
            checkKeys(cj, {"path", "property", "keys"}, w);
            std::string path;
            if (cj.contains("path")) {
                if (!cj["path"].is_string()) throw FieldError(w + ": path must be a string");
                path = cj["path"].get<std::string>();
            }
            if (!cj.contains("property") || !cj["property"].is_string())
                throw FieldError(w + ": \"property\" must be a string such as \"localPosition.x\"");
            // Not set yet; the check below throws before an unset value could be used.
            CurveProperty prop;
            if (!parseCurveProperty(cj["property"].get<std::string>(), prop))
                throw FieldError(w + ": unknown property \"" + cj["property"].get<std::string>() + "\"");
            if (!cj.contains("keys")) throw FieldError(w + ": \"keys\" is missing");
            AnimationCurve curve;
            NoObjects ctx;
            try {
                FieldCodec<AnimationCurve>::read(curve, cj["keys"], ctx);
            } catch (const FieldError& e) {
                throw FieldError(w + ": " + e.what());
            }
            // Must come before the move below, which gives the curve's contents away.
            extent = std::max(extent, curve.endTime());
            c->setCurve(std::move(path), prop, std::move(curve));
        }
    }
    if (j.contains("events")) {
        const Json& es = j["events"];
        if (!es.is_array()) throw FieldError(where + ": events: expected a list, got " + jsonKind(es));
        for (size_t i = 0; i < es.size(); ++i) {
            const Json& ej = es[i];
            std::string w = where + ": event " + std::to_string(i);
            if (!ej.is_object()) throw FieldError(w + ": expected an object, got " + jsonKind(ej));
            checkKeys(ej, {"time", "function", "argument"}, w);
            if (!ej.contains("time")) throw FieldError(w + ": \"time\" is missing");
            float t = readNumber(ej["time"], w + ": time");
            if (!ej.contains("function") || !ej["function"].is_string() || ej["function"].get<std::string>().empty())
                throw FieldError(w + ": \"function\" must be a non-empty string");
            // A missing argument and an explicit null both give none.
            Value arg = ej.contains("argument") ? valueFromJson(ej["argument"], w + ": argument") : Value{};
            extent = std::max(extent, t);
            c->addEvent(t, ej["function"].get<std::string>(), std::move(arg));
        }
    }
    // A given length wins even when it is shorter than the last key: keys up to 1.5 with a length
    // of 1 give a clip of length 1, and without it 1.5.
    if (j.contains("length")) {
        c->length = readNumber(j["length"], where + ": length");
        if (c->length < 0) throw FieldError(where + ": length must not be negative");
    } else {
        c->length = extent;
    }
    return c;
}

// The length is written even when it equals the last key or event time, so reading the result back
// doesn't have to derive it. Empty lists and arguments of none are left out, which fromJson takes
// as the same thing.
Json AnimationClip::toJson() const {
    Json j;
    j["name"] = name;
    j["length"] = length;
    FieldCodec<AnimationWrapMode>::write(wrapMode, j["wrapMode"]);
    j["frameRate"] = frameRate;
    if (!events.empty()) {
        Json es = Json::array();
        for (auto& e : events) {
            Json ej{{"time", e.time}, {"function", e.function}};
            if (!std::holds_alternative<std::monostate>(e.argument)) ej["argument"] = valueToJson(e.argument);
            es.push_back(std::move(ej));
        }
        j["events"] = std::move(es);
    }
    if (!curves.empty()) {
        Json cs = Json::array();
        for (auto& c : curves) {
            Json cj{{"path", c.path}, {"property", curvePropertyName(c.property)}};
            FieldCodec<AnimationCurve>::write(c.curve, cj["keys"]);
            cs.push_back(std::move(cj));
        }
        j["curves"] = std::move(cs);
    }
    return j;
}

// v is assigned only after the lookup or parse has succeeded, so a FieldError leaves the earlier
// clip in place.
void FieldCodec<AnimationClipPtr>::read(AnimationClipPtr& v, const Json& j, ReadContext&) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (j.is_string()) {
        // The name is resolved against the world that is current at this moment, and v then shares
        // the library's own clip. Without a current world the name counts as not found.
        World* w = World::current();
        AnimationClipPtr c = w ? w->animation().findClip(j.get<std::string>()) : nullptr;
        if (!c) throw FieldError("no animation clip named \"" + j.get<std::string>() + "\"");
        v = std::move(c);
        return;
    }
    if (!j.is_object()) throw FieldError("expected a clip object or a clip name, got " + jsonKind(j));
    // An inline clip isn't added to the library, so other data can't refer to it by name.
    v = AnimationClip::fromJson(j);
}

// Writes the whole clip even if it was read by name, so the reference to the library isn't kept in
// the output.
void FieldCodec<AnimationClipPtr>::write(const AnimationClipPtr& v, Json& out) {
    if (!v) out = nullptr;
    else out = v->toJson();
}

// ---- the service ----------------------------------------------------------------------------

Animation::Animation(World& w) : world_(w) {}
// Defaulted here, where ClipPlayer and Animator are complete types; the header only
// forward-declares them.
Animation::~Animation() = default;

AnimationClipPtr Animation::registerClip(AnimationClip clip) {
    return registerClip(std::make_shared<AnimationClip>(std::move(clip)));
}

// The library holds the same object as the caller, so later changes to the clip show through
// findClip. A null or nameless clip is logged and gives null.
AnimationClipPtr Animation::registerClip(AnimationClipPtr clip) {
    if (!clip || clip->name.empty()) {
        log::error("Animation: a clip needs a name to be registered");
        return nullptr;
    }
    for (auto& c : library_)
        if (c->name == clip->name) {
            c = clip;
            return clip;
        }
    library_.push_back(clip);
    return clip;
}

AnimationClipPtr Animation::findClip(std::string_view name) const {
    for (auto& c : library_)
        if (c->name == name) return c;
    return nullptr;
}

// Null is ignored, but duplicates aren't detected: a player added twice would be stepped twice per
// frame.
void Animation::add(ClipPlayer* p) {
    if (p) players_.emplace_back(p);
}
void Animation::add(Animator* a) {
    if (a) animators_.emplace_back(a);
}

void Animation::advance(double dt) {
    (void)world_;
    // A NaN or infinite step counts as 0, so animators still test their transitions but no time
    // goes by.
    float fdt = std::isfinite(dt) ? float(dt) : 0.f;
    // Objects that are gone or marked for destruction are dropped for good. Disabled ones stay
    // listed and are just skipped below, so they carry on once enabled again.
    std::erase_if(animators_, [](const Ref<Animator>& r) { return !r || r->destroyRequested(); });
    std::erase_if(players_, [](const Ref<ClipPlayer>& r) { return !r || r->destroyRequested(); });

    // Handlers may add players or animators while we walk: walk snapshots.
    std::vector<Ref<Animator>> animators = animators_;
    for (auto& r : animators)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->evaluate(fdt);

    // Copied only after the animators have run, so a player added during their evaluation is
    // already stepped in this call. One added by an event handler below waits for the next.
    std::vector<Ref<ClipPlayer>> players = players_;
    std::vector<ClipPlayer::FiredEvent> events;
    for (auto& r : players) {
        ClipPlayer* p = r.get();
        if (!p || !p->isActiveAndEnabled()) continue;
        // The buffer is reused from player to player and must be emptied, or one player would
        // deliver the events of another.
        events.clear();
        p->step(fdt, events);
        if (!events.empty()) p->deliver(events);
        // An event handler may have switched the player off or removed it.
        p = r.get();
        if (p && p->isActiveAndEnabled() && !p->destroyRequested()) p->pose();
    }
}

}  // namespace pf
