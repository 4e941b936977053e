/*
 * Runs a state machine that picks which clip a ClipPlayer component plays. The codecs at the top
 * read and write parameters, conditions, states and transitions as JSON. The setters change values
 * in a parameter table, which the transition conditions test. Once awake has registered the
 * animator, the animation service calls evaluate each frame while it is active; that moves the
 * state clock and takes at most one transition. play and evaluate both go through enter, which
 * records the new state and cross-fades to its clip.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/ClipPlayer.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

// ---- data ------------------------------------------------------------------------------------

namespace {
// `what` carries its article, so the message reads "expected a state object".
void requireObject(const Json& j, const char* what, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) throw FieldError(std::string("expected ") + what + " object, got " + jsonKind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : allowed) ok = ok || it.key() == k;
        if (!ok) throw FieldError(std::string(what) + ": unknown key \"" + it.key() + "\"");
    }
}

// An absent optional key leaves `out` as it is, so the default of the struct being filled applies.
// Codec errors get the key in front, so a bad speed is reported as "speed: ...".
template <class T>
void readKey(const Json& j, const char* key, T& out, ReadContext& ctx, bool required = false) {
    if (!j.contains(key)) {
        if (required) throw FieldError(std::string("\"") + key + "\" is missing");
        return;
    }
    try {
        FieldCodec<T>::read(out, j[key], ctx);
    } catch (const FieldError& e) {
        throw FieldError(std::string(key) + ": " + e.what());
    }
}

// Both forms stand for every state, so a state that is itself named "Any" can't be singled out as
// a source.
bool isAny(const std::string& from) { return from.empty() || from == "Any"; }
}  // namespace

void FieldCodec<AnimatorParameter>::read(AnimatorParameter& v, const Json& j, ReadContext& ctx) {
    requireObject(j, "a parameter", {"name", "type", "default"});
    // Filled locally and moved at the end, so a throw leaves v unchanged. The other read functions
    // here do the same.
    AnimatorParameter p;
    readKey(j, "name", p.name, ctx, true);
    readKey(j, "type", p.type, ctx);
    if (j.contains("default")) {
        const Json& d = j["default"];
        // The default is kept as a number, so true becomes 1 and false 0, whatever the parameter's
        // type.
        if (d.is_boolean()) p.defaultValue = d.get<bool>() ? 1.f : 0.f;
        else readKey(j, "default", p.defaultValue, ctx);
    }
    if (p.name.empty()) throw FieldError("a parameter needs a name");
    v = std::move(p);
}
void FieldCodec<AnimatorParameter>::write(const AnimatorParameter& v, Json& out) {
    Json d;
    // The form follows the type: a default of 1 is written as true for a Bool or Trigger. For an
    // Int a fraction is cut off, so 2.7 gives 2.
    if (v.type == AnimatorParameterType::Bool || v.type == AnimatorParameterType::Trigger) d = v.defaultValue != 0;
    else if (v.type == AnimatorParameterType::Int) d = int(v.defaultValue);
    else d = v.defaultValue;
    out = {{"name", v.name}, {"type", nullptr}, {"default", d}};
    FieldCodec<AnimatorParameterType>::write(v.type, out["type"]);
}

void FieldCodec<AnimatorCondition>::read(AnimatorCondition& v, const Json& j, ReadContext& ctx) {
    requireObject(j, "a condition", {"parameter", "mode", "threshold"});
    AnimatorCondition c;
    readKey(j, "parameter", c.parameter, ctx, true);
    readKey(j, "mode", c.mode, ctx);
    readKey(j, "threshold", c.threshold, ctx);
    v = std::move(c);
}
void FieldCodec<AnimatorCondition>::write(const AnimatorCondition& v, Json& out) {
    out = {{"parameter", v.parameter}, {"mode", nullptr}, {"threshold", v.threshold}};
    FieldCodec<AnimatorConditionMode>::write(v.mode, out["mode"]);
}

void FieldCodec<AnimatorStateInfo>::read(AnimatorStateInfo& v, const Json& j, ReadContext& ctx) {
    requireObject(j, "a state", {"name", "clip", "speed"});
    AnimatorStateInfo s;
    readKey(j, "name", s.name, ctx, true);
    // Only a name at this point. Whether the player has such a clip shows when the state is
    // entered.
    readKey(j, "clip", s.clip, ctx);
    readKey(j, "speed", s.speed, ctx);
    if (s.name.empty()) throw FieldError("a state needs a name");
    v = std::move(s);
}
void FieldCodec<AnimatorStateInfo>::write(const AnimatorStateInfo& v, Json& out) {
    out = {{"name", v.name}, {"clip", v.clip}, {"speed", v.speed}};
}

void FieldCodec<AnimatorTransition>::read(AnimatorTransition& v, const Json& j, ReadContext& ctx) {
    requireObject(j, "a transition", {"from", "to", "duration", "exitTime", "conditions"});
    AnimatorTransition t;
    readKey(j, "from", t.from, ctx);
    // Not checked against the list of states, which this codec doesn't see; evaluate logs an
    // unknown target when the transition would fire.
    readKey(j, "to", t.to, ctx, true);
    readKey(j, "duration", t.duration, ctx);
    readKey(j, "exitTime", t.exitTime, ctx);
    readKey(j, "conditions", t.conditions, ctx);
    if (t.duration < 0) throw FieldError("duration must not be negative");
    v = std::move(t);
}
void FieldCodec<AnimatorTransition>::write(const AnimatorTransition& v, Json& out) {
    out = {{"from", v.from}, {"to", v.to}, {"duration", v.duration}, {"exitTime", v.exitTime}, {"conditions", nullptr}};
    FieldCodec<std::vector<AnimatorCondition>>::write(v.conditions, out["conditions"]);
}

// ---- Animator ----------------------------------------------------------------------------------

void Animator::describe(ClassBuilder<Animator>& c) {
    // Only the authored data is described; the current state, its clock and the parameter table
    // aren't listed.
    c.field("parameters", &Animator::parameters);
    c.field("states", &Animator::states);
    c.field("transitions", &Animator::transitions);
    c.field("defaultState", &Animator::defaultState);
    c.field("speed", &Animator::speed);
}

void Animator::awake() {
    world().animation().add(this);
    ensureParams();
}

// Declared parameters join the table whenever they appear (data may arrive after awake);
// values already set are kept.
void Animator::ensureParams() const {
    paramsBuilt_ = true;
    for (auto& p : parameters) {
        // This also settles duplicate declarations: the first one of a name wins.
        if (params_.count(p.name)) continue;
        // All three forms are filled from the one default, so 2.5 gives f 2.5, i 2 and b true. The
        // type decides which of them is read later.
        Param v{p.type};
        v.f = p.defaultValue;
        v.i = int(p.defaultValue);
        v.b = p.defaultValue != 0;
        params_.emplace(p.name, v);
    }
}

// Searches the declared list as well, because it doesn't merge that list into the table first as
// the setters and getters do.
bool Animator::hasParameter(std::string_view name) const {
    if (params_.count(name)) return true;
    return std::any_of(parameters.begin(), parameters.end(), [&](auto& p) { return p.name == name; });
}

// Null means an unknown name, without a message, or a wrong type, with a warning.
Animator::Param* Animator::param(std::string_view name, AnimatorParameterType type, const char* op) {
    ensureParams();
    auto it = params_.find(name);
    if (it == params_.end()) return nullptr;
    // setBool may set a Trigger, since both use b. The reverse isn't accepted: setTrigger on a
    // Bool warns and changes nothing.
    bool ok = it->second.type == type ||
              (type == AnimatorParameterType::Bool && it->second.type == AnimatorParameterType::Trigger);
    if (!ok) {
        log::warning("Animator on '" + gameObject().name + "': parameter '" + std::string(name) + "' is not of the type " +
                     op + " expects");
        return nullptr;
    }
    return &it->second;
}

// Generates the typed setters. Setting an unknown name declares it with the setter's type, both in
// the table and in `parameters`. A known name must have a matching type, or param warns and the
// value stays as it was.
#define PF_ANIMATOR_SET(Fn, Type, member, valueExpr)                                   \
    void Animator::Fn(std::string_view name, decltype(Param::member) v) {             \
        ensureParams();                                                               \
        if (!params_.count(name)) {                                                   \
            Param p{AnimatorParameterType::Type};                                     \
            p.member = v;                                                             \
            params_.emplace(std::string(name), p);                                    \
            parameters.push_back({std::string(name), AnimatorParameterType::Type, valueExpr}); \
            return;                                                                   \
        }                                                                             \
        if (Param* p = param(name, AnimatorParameterType::Type, #Fn)) p->member = v;  \
    }

// The last argument is the value as the default kept in `parameters`. For a large integer only
// that copy is rounded to float; the table holds the exact int.
PF_ANIMATOR_SET(setInteger, Int, i, float(v))
PF_ANIMATOR_SET(setFloat, Float, f, v)
PF_ANIMATOR_SET(setBool, Bool, b, v ? 1.f : 0.f)
#undef PF_ANIMATOR_SET

int Animator::getInteger(std::string_view name) const {
    // Types aren't converted: a Float parameter read here warns and gives 0. Unlike the setters,
    // the getters don't declare a missing name.
    ensureParams();
    auto it = params_.find(name);
    if (it == params_.end() || it->second.type != AnimatorParameterType::Int) {
        log::warning("Animator on '" + gameObject().name + "': no integer parameter '" + std::string(name) + "'");
        return 0;
    }
    return it->second.i;
}

float Animator::getFloat(std::string_view name) const {
    ensureParams();
    auto it = params_.find(name);
    if (it == params_.end() || it->second.type != AnimatorParameterType::Float) {
        log::warning("Animator on '" + gameObject().name + "': no float parameter '" + std::string(name) + "'");
        return 0;
    }
    return it->second.f;
}

bool Animator::getBool(std::string_view name) const {
    ensureParams();
    auto it = params_.find(name);
    // Reading a trigger doesn't lower it; a taken transition, resetTrigger or setBool with false
    // does.
    if (it == params_.end() ||
        (it->second.type != AnimatorParameterType::Bool && it->second.type != AnimatorParameterType::Trigger)) {
        log::warning("Animator on '" + gameObject().name + "': no bool parameter '" + std::string(name) + "'");
        return false;
    }
    return it->second.b;
}

void Animator::setTrigger(std::string_view name) {
    ensureParams();
    if (!params_.count(name)) {
        Param p{AnimatorParameterType::Trigger};
        p.b = true;
        params_.emplace(std::string(name), p);
        // The declared default is 0 although the trigger is now raised, so writing out
        // `parameters` doesn't record a pending trigger.
        parameters.push_back({std::string(name), AnimatorParameterType::Trigger, 0});
        return;
    }
    if (Param* p = param(name, AnimatorParameterType::Trigger, "setTrigger")) p->b = true;
}

void Animator::resetTrigger(std::string_view name) {
    if (Param* p = param(name, AnimatorParameterType::Trigger, "resetTrigger")) p->b = false;
}

bool Animator::holds(const AnimatorCondition& c) const {
    auto it = params_.find(c.parameter);
    // A missing parameter fails every mode, even IfNot and NotEqual.
    if (it == params_.end()) return false;
    const Param& p = it->second;
    float value = p.type == AnimatorParameterType::Int     ? float(p.i)
                  : p.type == AnimatorParameterType::Float ? p.f
                                                           : (p.b ? 1.f : 0.f);
    switch (c.mode) {
        case AnimatorConditionMode::If: return value != 0;
        case AnimatorConditionMode::IfNot: return value == 0;
        case AnimatorConditionMode::Greater: return value > c.threshold;
        case AnimatorConditionMode::Less: return value < c.threshold;
        case AnimatorConditionMode::Equals:
            // An Int is compared with the rounded threshold, but Greater and Less use it
            // unrounded. With a threshold of 2.6, a value of 3 therefore satisfies both Equals and
            // Greater.
            return p.type == AnimatorParameterType::Int ? p.i == int(std::lround(c.threshold)) : value == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return p.type == AnimatorParameterType::Int ? p.i != int(std::lround(c.threshold)) : value != c.threshold;
    }
    return false;
}

// The pointer leads into `states`, so it must not be kept across changes to that list.
const AnimatorStateInfo* Animator::findState(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Gives 0 when there is no current state, clip or player, or when the player lacks the clip.
float Animator::clipLength() const {
    const AnimatorStateInfo* s = findState(current_);
    if (!s || s->clip.empty()) return 0;
    auto* p = getComponent<ClipPlayer>();
    AnimationState* st = p ? p->state(s->clip) : nullptr;
    return st ? st->length() : 0.f;
}

float Animator::normalizedTime() const {
    float len = clipLength();
    // The result isn't wrapped: 5 s into a 2 s clip gives 2.5. Without a length it is plain
    // seconds, so an exitTime can still be reached in a state that has no clip.
    return len > 0 ? stateTime_ / len : stateTime_;
}

void Animator::enter(const AnimatorStateInfo& s, float fade) {
    // The state changes before the clip is looked up, so transitions go on working when there is
    // no clip or player. The player is then left as it was.
    current_ = s.name;
    stateTime_ = 0;
    if (s.clip.empty()) return;
    auto* p = getComponent<ClipPlayer>();
    if (!p) return;
    AnimationState* st = p->state(s.clip);
    if (!st) {
        log::error("Animator on '" + gameObject().name + "': state '" + s.name + "' names clip '" + s.clip +
                   "', which the clip player does not have");
        return;
    }
    st->speed = s.speed * speed;
    st->time = 0;  // entering a state starts its motion over
    p->crossFade(s.clip, fade);
}

// Conditions aren't tested, and naming the current state starts it over. True means that the state
// exists, not that a clip was started.
bool Animator::play(std::string_view state, float fade) {
    const AnimatorStateInfo* s = findState(state);
    if (!s) {
        log::error("Animator on '" + gameObject().name + "': no state '" + std::string(state) + "'");
        return false;
    }
    enter(*s, fade);
    return true;
}

void Animator::evaluate(float dt) {
    ensureParams();
    if (states.empty()) return;
    // True on the first call, and again if the current state has disappeared from `states`.
    if (current_.empty() || !findState(current_)) {
        const AnimatorStateInfo* s = defaultState.empty() ? &states.front() : findState(defaultState);
        if (!s) {
            log::error("Animator on '" + gameObject().name + "': no default state '" + defaultState + "'");
            s = &states.front();
            // Storing the fallback keeps the same wrong default from being logged again.
            defaultState = s->name;
        }
        // No time is added on entry, but the transitions below are already tested in this same
        // call.
        enter(*s, 0);
    } else {
        const AnimatorStateInfo* cur = findState(current_);
        // For example, dt 0.02 with animator speed 1.5 and state speed 2 adds 0.06 s.
        stateTime_ += dt * speed * (cur ? cur->speed : 1.f);
    }

    // Any-state transitions first, then those of the current state, each in list order.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& t : transitions) {
            bool any = isAny(t.from);
            if ((pass == 0) != any) continue;
            if (!any && t.from != current_) continue;
            if (any && t.to == current_) continue;  // would restart the state every frame
            if (t.conditions.empty() && t.exitTime < 0) continue;
            // With exitTime 0.75 and a 2 s clip, the transition is open from 1.5 s onwards, not
            // just at that moment. A negative value turns the test off.
            if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
            // all_of is true for an empty list, so an exit time alone is enough.
            if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](auto& c) { return holds(c); })) continue;
            const AnimatorStateInfo* target = findState(t.to);
            if (!target) {
                log::error("Animator on '" + gameObject().name + "': transition to unknown state '" + t.to + "'");
                // The search goes on with the next transition, and the triggers stay raised
                // because they are lowered only below.
                continue;
            }
            // A taken transition uses up the triggers its conditions name. Until then they stay
            // raised, so one set before the exit time waits for it.
            for (auto& c : t.conditions)
                if (auto it = params_.find(c.parameter);
                    it != params_.end() && it->second.type == AnimatorParameterType::Trigger)
                    it->second.b = false;
            enter(*target, t.duration);
            // Stopping here limits a call to one transition: a chain from A through B to C needs
            // at least two.
            return;
        }
    }
}

}  // namespace pf
