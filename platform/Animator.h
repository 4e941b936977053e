#pragma once
// A small, data-driven state machine over named parameters that drives the clip player on the
// same object: each state names a clip, transitions fire on parameter conditions.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Animation.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace pf {

class ClipPlayer;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

template <>
inline constexpr std::array enumNames<AnimatorParameterType> = {"Float", "Int", "Bool", "Trigger"};
template <>
inline constexpr std::array enumNames<AnimatorConditionMode> = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};

// {"name": "AnimPar", "type": "Int", "default": 0}
struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Int;
    float defaultValue = 0;  // bools and triggers: non-zero is true
};

// {"parameter": "AnimPar", "mode": "Equals", "threshold": 1}; If / IfNot test bools and triggers.
struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

// {"name": "Jump", "clip": "jump", "speed": 1}; without a clip the state only keeps time.
struct AnimatorStateInfo {
    std::string name;
    std::string clip;
    float speed = 1;
};

// {"from": "Idle", "to": "Jump", "duration": 0.25, "exitTime": -1, "conditions": [...]}
// "from" "" or "Any" means any state. exitTime >= 0: only once the current state's normalized
// time has reached it. Every condition must hold; a transition without conditions needs an
// exit time.
struct AnimatorTransition {
    std::string from;
    std::string to;
    float duration = 0.25f;  // cross-fade seconds
    float exitTime = -1;
    std::vector<AnimatorCondition> conditions;
};

template <>
struct FieldCodec<AnimatorParameter> {
    static constexpr const char* name = "AnimatorParameter";
    static void read(AnimatorParameter& v, const Json& j, ReadContext& ctx);
    static void write(const AnimatorParameter& v, Json& out);
};
template <>
struct FieldCodec<AnimatorCondition> {
    static constexpr const char* name = "AnimatorCondition";
    static void read(AnimatorCondition& v, const Json& j, ReadContext& ctx);
    static void write(const AnimatorCondition& v, Json& out);
};
template <>
struct FieldCodec<AnimatorStateInfo> {
    static constexpr const char* name = "AnimatorState";
    static void read(AnimatorStateInfo& v, const Json& j, ReadContext& ctx);
    static void write(const AnimatorStateInfo& v, Json& out);
};
template <>
struct FieldCodec<AnimatorTransition> {
    static constexpr const char* name = "AnimatorTransition";
    static void read(AnimatorTransition& v, const Json& j, ReadContext& ctx);
    static void write(const AnimatorTransition& v, Json& out);
};

class Animator : public Component {
public:
    // ---- fields ----
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorStateInfo> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // "" = the first state
    float speed = 1;           // multiplies every state's speed

    void awake() override;

    // ---- parameters ----
    // Setting a name that was never declared declares it with the setter's type; setting a
    // declared one of another type logs a warning and changes nothing. Reading an unknown
    // name logs a warning and gives 0 / false.
    void setInteger(std::string_view name, int v);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float v);
    float getFloat(std::string_view name) const;
    void setBool(std::string_view name, bool v);
    bool getBool(std::string_view name) const;
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool hasParameter(std::string_view name) const;

    // ---- state machine ----
    const std::string& currentState() const { return current_; }
    float stateTime() const { return stateTime_; }
    float normalizedTime() const;
    // Switches to a state now (cross-fading its clip over fade seconds); false if unknown.
    bool play(std::string_view state, float fade = 0);

    // Called by the Animation service once per frame before the clip players.
    void evaluate(float dt);

    static void describe(ClassBuilder<Animator>& c);

private:
    struct Param {
        AnimatorParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    Param* param(std::string_view name, AnimatorParameterType type, const char* op);
    void ensureParams() const;
    bool holds(const AnimatorCondition& c) const;
    const AnimatorStateInfo* findState(std::string_view name) const;
    void enter(const AnimatorStateInfo& s, float fade);
    float clipLength() const;

    mutable std::map<std::string, Param, std::less<>> params_;
    mutable bool paramsBuilt_ = false;
    std::string current_;
    float stateTime_ = 0;
};

}  // namespace pf
