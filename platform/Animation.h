#pragma once
// Animation clips (length, wrap mode, bone curves, events) and the service that advances every
// clip player and animator once per frame, after routines and before the after-frame phase.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Curve.h"
#include "platform/Ref.h"
#include "platform/Value.h"

namespace pf {
class World;
class ClipPlayer;
class Animator;

// How time beyond the ends of a clip is treated. Default defers to the player's mode, and
// Once when that is Default too.
enum class AnimationWrapMode { Default, Once, Loop, PingPong, ClampForever };
enum class AnimationBlendMode { Blend, Additive };

template <>
inline constexpr std::array enumNames<AnimationWrapMode> = {"Default", "Once", "Loop", "PingPong", "ClampForever"};
template <>
inline constexpr std::array enumNames<AnimationBlendMode> = {"Blend", "Additive"};

// The local transform value a curve drives. Rotation may be given as quaternion components or
// as Euler degrees (not both on one bone in one clip).
enum class CurveProperty {
    PositionX, PositionY, PositionZ,
    RotationX, RotationY, RotationZ, RotationW,
    EulerX, EulerY, EulerZ,
    ScaleX, ScaleY, ScaleZ,
};
// "localPosition.x", "localRotation.w", "localEulerAngles.y", "localScale.z" (short forms
// "position.x", "rotation.w", "euler.y", "scale.z" are read too).
const char* curvePropertyName(CurveProperty p);
bool parseCurveProperty(std::string_view s, CurveProperty& out);

struct ClipCurve {
    std::string path;  // bone path relative to the player's object ("" = the object itself)
    CurveProperty property = CurveProperty::PositionX;
    AnimationCurve curve;
};

// Calls the message `function` on the player's object, with `argument` when it is not none.
struct AnimationEvent {
    float time = 0;
    std::string function;
    Value argument;
};

struct AnimationClip {
    std::string name;
    float length = 0;
    float frameRate = 30;
    AnimationWrapMode wrapMode = AnimationWrapMode::Default;
    std::vector<ClipCurve> curves;
    std::vector<AnimationEvent> events;  // kept sorted by time

    AnimationClip() = default;
    AnimationClip(std::string n, float len, AnimationWrapMode w = AnimationWrapMode::Default)
        : name(std::move(n)), length(len), wrapMode(w) {}

    // Replaces the curve of (path, property) if there is one.
    void setCurve(std::string path, CurveProperty property, AnimationCurve curve);
    void addEvent(float time, std::string function, Value argument = {});
    bool hasCurves() const { return !curves.empty(); }

    // {"name": "Walk", "length": 1.0, "wrapMode": "Loop", "frameRate": 30,
    //  "events": [{"time": 0.5, "function": "Step", "argument": 1}],
    //  "curves": [{"path": "Hips/Leg", "property": "localPosition.y", "keys": [[0, 0], [1, 0.2]]}]}
    // Without "length", the last key or event time. Throws FieldError naming the clip and key.
    static std::shared_ptr<AnimationClip> fromJson(const Json& j);
    Json toJson() const;
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

// A clip in data: an inline clip object, or the name of a clip registered with the
// Animation service of the current world.
template <>
struct FieldCodec<AnimationClipPtr> {
    static constexpr const char* name = "AnimationClip";
    static void read(AnimationClipPtr& v, const Json& j, ReadContext& ctx);
    static void write(const AnimationClipPtr& v, Json& out);
};

class Animation {
public:
    explicit Animation(World& w);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Animators first (their transitions start cross-fades), then every clip player: time,
    // wrap and fades, then events, then posing. dt is the scaled frame time.
    void advance(double dt);

    // Shared clips by name, for data that lists clips by name. A later registration replaces
    // an earlier one of the same name (players that hold the old clip keep it).
    AnimationClipPtr registerClip(AnimationClip clip);
    AnimationClipPtr registerClip(AnimationClipPtr clip);
    AnimationClipPtr findClip(std::string_view name) const;

    // Players and animators register themselves when they wake.
    void add(ClipPlayer* p);
    void add(Animator* a);

private:
    World& world_;
    std::vector<Ref<ClipPlayer>> players_;
    std::vector<Ref<Animator>> animators_;
    std::vector<AnimationClipPtr> library_;
};

}  // namespace pf
